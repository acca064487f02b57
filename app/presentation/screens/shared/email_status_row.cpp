/*
 * Shows the state of a user's email in one of two forms: a tinted banner with a button when the
 * address is missing or unverified, or a quiet block with the address and a mark when it is
 * verified. Both forms are built once in the constructor, and refresh() then decides from m_user
 * which one is visible and fills in its texts and colours. It runs at construction, after
 * setUser() and on a language change. The button leads to openEmailScreen(), which reads the same
 * m_user to choose the purpose of the screen it opens.
 */
#include "presentation/screens/shared/email_status_row.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/auth/auth_navigation.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kErrorIcon = 0xE000;
constexpr char16_t kUnreadIcon = 0xF18A;
constexpr char16_t kVerifiedIcon = 0xEF76;
constexpr int kGapAfterBanner = 12;

} // namespace

EmailStatusRow::EmailStatusRow(const UserModel &user, QWidget *parent) : QWidget(parent), m_user(user)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The banner, followed by its gap.
    m_banner = new QWidget(this);
    auto *bannerOuter = new QVBoxLayout(m_banner);
    // The gap is a margin inside the banner, not spacing in the outer layout, so it disappears
    // together with the banner.
    bannerOuter->setContentsMargins(0, 0, 0, kGapAfterBanner);
    auto *tile = new QFrame(m_banner);
    tile->setObjectName(u"emailBannerTile"_s);
    bannerOuter->addWidget(tile);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    m_icon = new QLabel(tile);
    m_icon->setTextFormat(Qt::PlainText);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_message = new QLabel(tile);
    // By default QLabel guesses whether its text is rich text. This label can carry the user's
    // address, which has to appear exactly as typed.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(u"emailBannerMessage"_s);
    m_message->setWordWrap(true);
    // The label paints no fill or border of its own, so the tile's tint shows through behind the
    // text.
    m_message->setStyleSheet(AppStyle::text(TextSize::note, AppTheme::ink()) +
                             QStringLiteral(" background: transparent; border: none;"));
    row->addWidget(m_message, 1);
    m_action = new QPushButton(tile);
    m_action->setObjectName(u"emailBannerAction"_s);
    m_action->setProperty("variant", "text");
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, &EmailStatusRow::openEmailScreen);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    outer->addWidget(m_banner);

    // The verified form.
    m_verified = new QWidget(this);
    auto *verified = new QVBoxLayout(m_verified);
    verified->setContentsMargins(0, 0, 0, 0);
    verified->setSpacing(2);
    m_caption = new QLabel(m_verified);
    m_caption->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_caption, TextSize::small, TextTone::inkFaint);
    verified->addWidget(m_caption);
    m_address = new QLabel(m_verified);
    m_address->setTextFormat(Qt::PlainText);
    m_address->setObjectName(u"emailAddress"_s);
    AppStyle::setText(m_address, TextSize::label, TextTone::ink);
    // Lets the user select the address with the mouse to copy it.
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At the start edge; the address itself reads left to right in both languages.
    m_address->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    verified->addWidget(m_address);
    auto *markRow = new QHBoxLayout;
    markRow->setSpacing(4);
    auto *markIcon = new QLabel(m_verified);
    markIcon->setTextFormat(Qt::PlainText);
    markIcon->setPixmap(MaterialIcon::pixmap(kVerifiedIcon, 14, AppTheme::success()));
    markRow->addWidget(markIcon);
    m_verifiedMark = new QLabel(m_verified);
    m_verifiedMark->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_verifiedMark, TextSize::small, TextWeight::medium, TextTone::success);
    markRow->addWidget(m_verifiedMark);
    markRow->addStretch(1);
    verified->addLayout(markRow);
    outer->addWidget(m_verified);

    // The switch is complete (the kit's language set) only once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { refresh(); });
    // The texts, the banner's colours and the choice of form are not set above, so this first call
    // has to come after both forms are built.
    refresh();
}

void EmailStatusRow::setUser(const UserModel &user)
{
    m_user = user;
    refresh();
}

// Everything is worked out again from m_user and the current language, so repeated calls give the
// same result. The hidden form keeps its old texts, which does no harm because they are rewritten
// before it shows again.
void EmailStatusRow::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const QString address = m_user.email().value_or(QString());
    // Both conditions are needed: a user without an address may have nothing to verify, yet must
    // still get the banner.
    const bool verified = m_user.hasEmail() && !m_user.needsEmailVerification();
    m_banner->setVisible(!verified);
    m_verified->setVisible(verified);
    if (verified) {
        m_caption->setText(Texts::emailCaption(l));
        m_address->setText(address);
        m_verifiedMark->setText(Texts::verified(l));
        return;
    }
    // Past the return above, a user who needs no verification can only be one without an address.
    // That leaves two banner cases: unverified, in the error colour with a verify button, and no
    // address, in the warning colour with an add button.
    const bool unverified = m_user.needsEmailVerification();
    const QColor color = unverified ? AppTheme::error() : AppTheme::warning();
    // The tile is not kept as a member but found by its object name. The name here, in the
    // constructor and in the style's selector must stay the same, or the lookup returns null or
    // the style no longer applies.
    m_banner->findChild<QFrame *>(u"emailBannerTile"_s)
        ->setStyleSheet(
            u"#emailBannerTile { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
                AppTheme::emailBannerFill(color).name(QColor::HexArgb),
                AppTheme::emailBannerBorder(color).name(QColor::HexArgb)));
    m_icon->setPixmap(MaterialIcon::pixmap(unverified ? kErrorIcon : kUnreadIcon, 22, color));
    // The text colour depends on the accent and on how strong the tint is, and both follow the
    // case chosen above, so it is set along with them.
    m_action->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(
        AppTheme::textOnTint(color, AppTheme::emailBannerFill(color).alphaF()).name()));
    if (unverified) {
        m_message->setText(Texts::emailNotVerifiedWithAddress(l).arg(address));
        m_action->setText(Texts::verify(l));
    } else {
        m_message->setText(Texts::noEmailHint(l));
        m_action->setText(Texts::add(l));
    }
}

void EmailStatusRow::openEmailScreen()
{
    // The same test as in refresh(), so the screen matches the button's text: verify opens with
    // "verify", and add opens with "change", since there is no separate purpose for a first
    // address.
    const QString purpose = m_user.needsEmailVerification() ? u"verify"_s : u"change"_s;
    AuthNavigation::push(AuthNavigation::emailRoute,
                         QVariant::fromValue(EmailVerifyArgs{purpose, std::nullopt}));
}

void EmailStatusRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class handles the event first. refresh() changes child widgets and sends neither of
    // these two events, so it does not lead back here.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        refresh();
}
