/*
 * Fills the shared back header with the client's name, a help mark and the rate and chat buttons,
 * then wires the two buttons. Rating is done here, with the session and the customer's id kept for
 * it. Chat is only passed on as chatAsked, so the owner of the bar decides what opens.
 */
#include "presentation/screens/shop/client_top_bar.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/plain_tool_tip.h"

#include "kit/spawn.h"

#include <QToolButton>

namespace {

constexpr char16_t kClientRateGlyph = 0xE838;
constexpr char16_t kClientChatGlyph = 0xE0B7;

QToolButton *clientBarAction(const QString &name, char16_t glyph, const QString &tooltip)
{
    auto *button = new IconButton(glyph, 22, AppTheme::ink(), name);
    button->setToolTip(plainToolTip(tooltip));
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

// The buttons are made inside the base constructor's arguments, before the members exist, so they
// are found again by object name among the header's direct children. The names here and in
// findChild must stay equal: a mismatch leaves m_rate or m_chat null and its connect without a
// sender.
ClientTopBar::ClientTopBar(Session &session, const ShopCustomerModel &client, QWidget *parent)
    : BackHeader(client.name().value_or(QString()),
                 {new HelpMark(QStringLiteral("shop_client_detail"), 20),
                  clientBarAction(QStringLiteral("clientRate"), kClientRateGlyph,
                                  Texts::rateCustomer(AppLocalizations::current())),
                  clientBarAction(QStringLiteral("clientChat"), kClientChatGlyph,
                                  Texts::startConversation(AppLocalizations::current()))},
                 parent),
      m_session(&session), m_customerId(client.customerId()), m_name(client.name().value_or(QString())),
      m_rate(findChild<QToolButton *>(QStringLiteral("clientRate"), Qt::FindDirectChildrenOnly)),
      m_chat(findChild<QToolButton *>(QStringLiteral("clientChat"), Qt::FindDirectChildrenOnly))
{
    connect(m_rate, &QToolButton::clicked, this, [this, name = m_name] {
        // None once signed out: the page is on its way out.
        if (!m_session)
            return;
        const AppLocalizations &l10n = AppLocalizations::current();
        kit::spawn(openRatingDialog(*m_session, this, m_customerId, Texts::ratePrefix(l10n) + name,
                                    QStringLiteral("customer")),
                   "rate client");
    });
    // Signal to signal: the bar does nothing of its own on this click.
    connect(m_chat, &QToolButton::clicked, this, &ClientTopBar::chatAsked);
}
