/*
 * Lists the legal pages and the support section as cards in a scroll area. The constructor lays
 * out the header, the spinner and an empty list, calls build() for the loading state and spawns
 * loadContent(). That awaits the shared content service, clears m_loading and calls build() again,
 * which now creates the cards. build() starts from an empty list each time, so it can be repeated
 * without doubling cards.
 */
#include "presentation/screens/shared/legal_info_screen.h"

#include "core/services/app_content_service.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/legal_section_card.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

constexpr char16_t kSupportAgentGlyph = 0xF0E2;

} // namespace

LegalInfoScreen::LegalInfoScreen(Session *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"legalInfoScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        u"QWidget#legalInfoScreen, QWidget#legalList { background: %1; }"_s.arg(AppTheme::white().name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header follows the interface language, while the cards follow sectionLanguage(), so the
    // two can differ. Every interface language other than French takes the Arabic title here.
    m_header = new BackHeader(Texts::helpAndTerms.pick(!InterfaceLanguage::isFrench()), {}, this);
    layout->addWidget(m_header);

    m_spinner = new ProgressSpinner(32, 3, AppTheme::accentStrong(), this);
    layout->addSpacing(8);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_list->setObjectName(u"legalList"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(12);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);

    build();
    kit::spawn(loadContent(), "legal content");
}

// A signed-in user's own language wins: with "fr" in the account and "ar" in the interface, the
// cards are French.
QString LegalInfoScreen::sectionLanguage()
{
    if (const AuthController *auth = kit::Registry::instance().find<AuthController>()) {
        if (auth->currentUser())
            return auth->currentUser()->language();
    }
    return InterfaceLanguage::code();
}

QCoro::Task<> LegalInfoScreen::loadContent()
{
    const kit::Guard self(this);
    co_await AppContentService::instance().load();
    // The screen may have been closed during the load, and build() touches its widgets.
    if (!self)
        co_return;
    m_loading = false;
    build();
}

void LegalInfoScreen::build()
{
    m_spinner->setVisible(m_loading);
    // The cards are destroyed only once control returns to the event loop, so the list of pointers
    // is cleared right away to keep cards() from handing out old ones.
    for (LegalSectionCard *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    // takeAt() passes ownership of the layout item to the caller. Deleting the item frees the
    // trailing stretch too but not a card's widget, which is left to deleteLater() above.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    // The cards wait for the content, so the feedback form reads the day's count only once.
    if (m_loading)
        return;

    // One flag picks both titles and bodies; any language other than "ar" gives French.
    const bool arabic = sectionLanguage() == "ar"_L1;
    const AppContentService &content = AppContentService::instance();
    const QList<LegalSectionCard::Section> sections{
        {MaterialIcon::gavel, Texts::termsOfUse.pick(arabic), content.page(u"terms"_s), arabic, false},
        {MaterialIcon::privacyTip, Texts::privacyPolicy.pick(arabic), content.page(u"privacy"_s), arabic,
         false},
        {kSupportAgentGlyph, Texts::support.pick(arabic), content.page(u"support"_s), arabic, true},
    };
    for (const LegalSectionCard::Section &section : sections) {
        auto *card = new LegalSectionCard(section, m_session, m_list);
        m_listLayout->addWidget(card);
        m_cards.append(card);
    }
    // Takes up the spare height so that collapsed cards stay together at the top.
    m_listLayout->addStretch(1);
}
