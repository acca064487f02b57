/*
 * Takes the PIN of the username pending in the controller, adds the mailed code when one is asked
 * for, and sends them as one sign-in. Sixth digits and the button meet in submit, which checks the
 * fields and starts signIn; signIn reads the controller's failure afterwards and chooses which
 * field to empty or focus. The lock-out note is driven by its own visibility: showLockout reveals
 * it, refreshLockout rewrites it and sets a timer for the next change, and hideLockout ends both.
 * The controller holds the loading state and the lock's end, and the screen only mirrors them.
 */
#include "presentation/screens/auth/login_pin_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/screens/auth/mailed_code_step.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 24;
constexpr int kLockIconSize = 64;
constexpr qint64 kMinuteMs = 60 * 1000;

} // namespace

LoginPinScreen::LoginPinScreen(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>())
{
    setObjectName(QStringLiteral("LoginPinScreen"));
    auto *header = new BackHeader(QString(), {new HelpMark(QStringLiteral("auth_login_pin"), 20)});
    QVBoxLayout *column =
        AuthScreenParts::scrollingPage(this, QMargins(kMargin, 16, kMargin, kMargin), header);

    auto *iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addWidget(MaterialIcon::label(AuthScreenParts::lockOutline, kLockIconSize, AppTheme::accent()));
    iconRow->addStretch(1);
    column->addLayout(iconRow);
    column->addSpacing(20);

    m_title = AuthScreenParts::textLabel("titleMedium", this);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_username = AuthScreenParts::textLabel("titleMedium", this);
    m_username->setObjectName(QStringLiteral("pendingUsername"));
    // Stays left-to-right in an Arabic interface too, so that the @ keeps its place before the
    // name.
    m_username->setLayoutDirection(Qt::LeftToRight);
    // Read once, when the screen is built; a pending username that changes later does not reach
    // this label.
    m_username->setText(QStringLiteral("@") +
                        (m_auth && m_auth->pendingUsername ? *m_auth->pendingUsername : QString()));
    column->addWidget(m_username);
    column->addSpacing(28);

    m_pin = new PinCodeField(PinCodeStyle::filled(QSize(48, 56)), true, this);
    m_pin->setObjectName(QStringLiteral("loginPin"));
    connect(m_pin, &PinCodeField::completed, this, [this] { submit(false); });
    column->addWidget(m_pin);
    m_lockout = AuthScreenParts::textLabel("error", this);
    m_lockout->setObjectName(QStringLiteral("loginLockout"));
    AppStyle::setText(m_lockout, TextSize::note, TextTone::error);
    m_lockout->setContentsMargins(0, 12, 0, 0);
    // Hidden directly and not through hideLockout, which stops a timer that does not exist yet at
    // this point.
    m_lockout->hide();
    column->addWidget(m_lockout);
    // The user acting on the PIN is the end of the note; a new refusal says it again.
    connect(m_pin, &PinCodeField::changed, this, [this] { hideLockout(); });
    // Comes from the same clock that refreshLockout reads its time from; the two must stay
    // together for the timer to fire when the minutes really change.
    m_lockoutTick = kit::Clock::current().createTimer(this);
    // Single shot, because each refresh works out a new delay for the next one.
    m_lockoutTick->setSingleShot(true);
    connect(m_lockoutTick, &kit::ClockTimer::timeout, this, [this] { refreshLockout(); });
    column->addSpacing(20);
    m_codeStep = new MailedCodeStep(this);
    connect(m_codeStep, &MailedCodeStep::completed, this, [this] { submit(false); });
    column->addWidget(m_codeStep);
    column->addSpacing(8);

    m_signIn = new AppButton(
        QString(), [this] { submit(true); }, this);
    m_signIn->setObjectName(QStringLiteral("loginPinSignIn"));
    column->addWidget(m_signIn);
    column->addSpacing(8);
    m_forgot = new QPushButton(this);
    m_forgot->setObjectName(QStringLiteral("forgotPinButton"));
    m_forgot->setProperty("variant", "text");
    m_forgot->setCursor(Qt::PointingHandCursor);
    connect(m_forgot, &QPushButton::clicked, this,
            [] { kit::navigate(kit::Router::instance().toNamed(Routes::authForgotReset), "recovery"); });
    auto *forgotRow = new QHBoxLayout;
    forgotRow->addStretch(1);
    forgotRow->addWidget(m_forgot);
    forgotRow->addStretch(1);
    column->addLayout(forgotRow);
    column->addStretch(1);

    if (m_auth)
        m_auth->isLoading.subscribe(this, [this] { m_signIn->setLoading(m_auth && m_auth->isLoading()); });
    // Covers a request that is already running when the screen opens.
    m_signIn->setLoading(m_auth && m_auth->isLoading());
    // The interface language is switched (and readable) once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
    // Has to come after the timer and the note are created, since it ends in refreshLockout, which
    // uses both.
    retranslate();
}

LoginPinScreen::~LoginPinScreen() = default;

void LoginPinScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes to the PIN at once, into its first empty cell.
    m_pin->setFocus(Qt::OtherFocusReason);
}

// A short PIN gives a message whoever calls. A short code gives one only for the button: with six
// PIN digits and four of the code, the button explains and moves the focus, while the PIN's sixth
// digit just moves the focus.
void LoginPinScreen::submit(bool pressed)
{
    const QString pin = m_pin->text().trimmed();
    if (pin.size() != PinCodeField::length) {
        AppSnackbar::error(Texts::enterAllSixPinDigits(AppLocalizations::of(this)));
        m_pin->setFocus(Qt::OtherFocusReason);
        return;
    }
    std::optional<QString> code;
    if (m_codeStep->isActive()) {
        if (m_codeStep->code().size() != PinCodeField::length) {
            if (pressed)
                AppSnackbar::error(Texts::enterCode(AppLocalizations::of(this)));
            m_codeStep->focusCode();
            return;
        }
        code = m_codeStep->code();
    }
    // Also stops a second request when a sixth digit lands while the first is still under way.
    if (!m_auth || m_auth->isLoading())
        return;
    kit::spawn(signIn(pin, code), "sign-in");
}

// Expects a live controller: submit checks m_auth just before the call, and a new caller would
// have to do the same.
QCoro::Task<> LoginPinScreen::signIn(QString pin, std::optional<QString> code)
{
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    co_await auth->login(pin, code);
    // Signed in, the screen is gone or left behind; refused (the controller's bar says why), the
    // next try starts from empty cells: the code's when the code was refused, else the PIN's.
    if (!self || !auth || !auth->signInFailure)
        co_return;
    const Failure failure = *auth->signInFailure;
    // The PIN is left in its cells, so the code's sixth digit can send both without it being typed
    // again.
    if (failure.is(Refusal::EmailCodeRequired) && auth->pendingUsername) {
        m_codeStep->begin(*auth->pendingUsername);
        co_return;
    }
    // Only the code is emptied and focused here. A rate limit is handled below instead, as it
    // empties the code but still puts the focus on the PIN and may bring a lock-out to show.
    if (m_codeStep->isActive() && MailedCodeStep::refusesTheCode(failure)) {
        m_codeStep->clearCode();
        co_return;
    }
    // Past the sign-in limits every refusal is the same: the code may not be kept.
    if (m_codeStep->isActive() && failure.is(Refusal::RateLimited))
        m_codeStep->clearCode();
    // The digits stay, for the one mistyped to be corrected.
    m_pin->setFocus(Qt::OtherFocusReason);
    // Fits every refusal that gets this far, as the note hides itself again when no lock is
    // running.
    showLockout();
}

void LoginPinScreen::showLockout()
{
    // Must come first: refreshLockout takes a hidden note as one that is not wanted and leaves it
    // alone.
    m_lockout->show();
    refreshLockout();
}

// The minutes left, said as the controller words them, again each time their number drops; gone
// once the lock has run out.
void LoginPinScreen::refreshLockout()
{
    // A refresh can also come from a language change in the middle of a wait, so the pending shot
    // is dropped before a new one is set.
    m_lockoutTick->stop();
    const std::optional<QDateTime> until = m_auth ? m_auth->lockedUntil() : std::nullopt;
    const QDateTime now = kit::Clock::current().now();
    // Zero or less stands for no controller, no lock, or a lock whose end has passed; all three
    // take the note away.
    const qint64 left = until ? now.msecsTo(*until) : 0;
    if (left <= 0) {
        hideLockout();
        return;
    }
    // Keeps a language change from bringing back a note the user has dismissed by typing, even
    // though the lock still runs. isHidden looks at the note's own state, so a covered or hidden
    // screen does not count.
    if (m_lockout->isHidden())
        return;
    // The delay set below ends just under the next whole minute: with 150000 ms left it is 30000 +
    // 1, so the next run sees 119999. With 45000 left it is 45001, and that run finds the lock
    // over and hides the note.
    m_lockout->setText(Texts::accountLockedRetryInMinutes(AppLocalizations::of(this))
                           .arg(AuthController::lockoutMinutes(now, *until)));
    // The number drops one millisecond past a whole minute left.
    m_lockoutTick->start(std::chrono::milliseconds(left % kMinuteMs + 1));
}

void LoginPinScreen::hideLockout()
{
    m_lockoutTick->stop();
    m_lockout->hide();
    m_lockout->clear();
}

void LoginPinScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(Texts::enterPinSixDigits(l));
    m_signIn->setLabel(Texts::signIn(l));
    m_forgot->setText(Texts::forgotPin(l));
    // Puts a note that is showing into the new language, with its minutes counted afresh.
    refreshLockout();
}
