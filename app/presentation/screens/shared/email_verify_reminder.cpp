/*
 * Keeps one card in step with the signed-in user's e-mail state, showing it while an address is
 * missing or unverified and hiding it otherwise. The constructor creates the widgets once, and
 * rebuild() then decides visibility, colours and texts. It runs again when the user, the language
 * or the locale changes and when the card is closed. It also sets m_add, which openEmailScreen()
 * reads to choose between adding and verifying. The closed flag belongs to the process, so a
 * reminder created after a close starts hidden too.
 */
#include "presentation/screens/shared/email_verify_reminder.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/auth/auth_navigation.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/registry.h"

#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kUnreadIcon = 0xF18A;
constexpr char16_t kCloseIcon = 0xE5CD;

// Closed for the rest of the run, for every reminder and every user.
bool closedFlag = false;

} // namespace

// Without a registered AuthController m_auth is null: the user subscription is skipped and
// rebuild() keeps the card hidden.
EmailVerifyReminder::EmailVerifyReminder(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new QFrame(this);
    // rebuild() selects the card by this name in its style sheet, which keeps the border and fill
    // off the labels and buttons inside. The two must change together.
    m_card->setObjectName(u"emailReminderCard"_s);
    outer->addWidget(m_card);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(8);
    m_icon = new QLabel(m_card);
    m_icon->setTextFormat(Qt::PlainText);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_message = new QLabel(m_card);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(u"emailReminderMessage"_s);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(AppStyle::text(TextSize::body, TextWeight::medium, AppTheme::ink()) +
                             u" background: transparent; border: none;"_s);
    row->addWidget(m_message, 1);
    m_action = new QPushButton(m_card);
    m_action->setObjectName(u"emailReminderAction"_s);
    m_action->setProperty("variant", "text");
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, &EmailVerifyReminder::openEmailScreen);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    m_close = new IconButton(kCloseIcon, 16, AppTheme::inkFaint(), u"emailReminderClose"_s, m_card);
    connect(m_close, &QToolButton::clicked, this, [this] {
        closedFlag = true;
        rebuild();
    });
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    if (m_auth)
        m_auth->currentUser.subscribe(this, [this] { rebuild(); });
    // The switch is complete (the kit's language set) only once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { rebuild(); });
    // Gives the card its first state, so it has to come after all the child widgets rebuild()
    // touches have been created.
    rebuild();
}

bool EmailVerifyReminder::isClosed()
{
    return closedFlag;
}

// Reads the card's own hidden flag, so the answer holds even before the window is on screen, when
// isVisible() would still be false.
bool EmailVerifyReminder::isShowingCard() const
{
    return !m_card->isHidden();
}

void EmailVerifyReminder::rebuild()
{
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    // A closed flag or no user hides the card whatever else holds. A user without an address gets
    // it, one with an address only while that address needs verification.
    const bool show = !closedFlag && user && (!user->hasEmail() || user->needsEmailVerification());
    m_card->setHidden(!show);
    if (!show)
        return;
    const AppLocalizations &l = AppLocalizations::of(this);
    // Stored rather than worked out on click, so the button opens the screen that its current
    // label announces.
    m_add = !user->hasEmail();
    const QColor color = user->needsEmailVerification() ? AppTheme::error() : AppTheme::warning();
    m_card->setStyleSheet(
        u"#emailReminderCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            AppTheme::emailBannerFill(color).name(QColor::HexArgb),
            AppTheme::emailReminderBorder(color).name(QColor::HexArgb)));
    m_icon->setPixmap(MaterialIcon::pixmap(kUnreadIcon, 20, color));
    // The text colour is worked out from the tint and the alpha of the same fill the card uses, so
    // a change of fill carries over to the label.
    m_action->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(
        AppTheme::textOnTint(color, AppTheme::emailBannerFill(color).alphaF()).name()));
    if (m_add) {
        m_message->setText(Texts::addEmailReminder(l));
        m_action->setText(Texts::add(l));
    } else {
        m_message->setText(Texts::emailNotVerifiedReminder(l));
        m_action->setText(Texts::verify(l));
    }
}

// The button can be clicked only while the card shows, so m_add comes from the latest rebuild()
// that got past its early return.
void EmailVerifyReminder::openEmailScreen()
{
    AuthNavigation::push(AuthNavigation::emailRoute, QVariant::fromValue(EmailVerifyArgs{
                                                         m_add ? u"change"_s : u"verify"_s, std::nullopt}));
}

void EmailVerifyReminder::changeEvent(QEvent *event)
{
    // The texts are set by hand in rebuild(), so Qt's language events must lead back there or the
    // old language would stay on the card.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        rebuild();
}
