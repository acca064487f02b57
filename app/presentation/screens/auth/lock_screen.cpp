/*
 * Builds the page that stands between a kept session and the app, and runs its unlock attempts as
 * coroutines. The constructor creates the widgets once; refresh then decides from the loading,
 * biometric and PIN flags and the code step's state which rows show. open asks the lock service
 * what the device can do and goes on to verify or to the PIN, and both digit fields end in submit,
 * which hands over to unlockWithPin. A coroutine that touches widgets after a wait holds a
 * kit::Guard and tests it first, because the screen can be destroyed while it is suspended.
 */
#include "presentation/screens/auth/lock_screen.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/auth/lock_service.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/screens/auth/lock_guard.h"
#include "presentation/screens/auth/mailed_code_step.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/logo_header.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 24;
constexpr int kBiometricSize = 64;
const QSize kPinCell{50, 56};

// Adding the child to the row's layout makes the row its parent. refresh relies on this: it hides
// parentWidget() of a centred child so that the whole row goes, not just the child.
QWidget *centred(QWidget *child)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}

QWidget *gap(int height)
{
    auto *spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

} // namespace

LockScreen::LockScreen(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_guard(new LockGuard(this, kit::Router::instance(), kit::Overlay::instance()))
{
    setObjectName(QStringLiteral("LockScreen"));
    QVBoxLayout *column = AuthScreenParts::scrollingPage(this, QMargins(kMargin, kMargin, kMargin, kMargin));
    column->addStretch(1);

    column->addWidget(centred(new LogoHeader(96)));
    column->addSpacing(28);
    m_title = AuthScreenParts::textLabel("titleLarge", this);
    m_title->setObjectName(QStringLiteral("lockTitle"));
    column->addWidget(m_title);
    column->addSpacing(32);

    m_spinner = new ProgressSpinner(36, 3, AppTheme::accentStrong());
    column->addWidget(centred(m_spinner));

    m_biometric = new IconButton(AuthScreenParts::fingerprint, kBiometricSize, AppTheme::accentStrong(),
                                 QStringLiteral("lockBiometric"));
    connect(m_biometric, &QToolButton::clicked, this,
            [this] { kit::spawn(verify(), "system verification"); });
    column->addWidget(centred(m_biometric));

    m_pinGap = gap(16);
    column->addWidget(m_pinGap);
    PinCodeStyle style = PinCodeStyle::filled(kPinCell);
    m_pin = new PinCodeField(style, true);
    m_pin->setObjectName(QStringLiteral("lockPin"));
    // Six cells of 50 make 300, plus the five spacings between them; without the cap the field
    // could stretch past its cells.
    m_pin->setMaximumWidth(kPinCell.width() * PinCodeField::length +
                           style.spacing * (PinCodeField::length - 1));
    connect(m_pin, &PinCodeField::completed, this, &LockScreen::submit);
    column->addWidget(centred(m_pin));
    m_codeStep = new MailedCodeStep;
    connect(m_codeStep, &MailedCodeStep::completed, this, &LockScreen::submit);
    column->addWidget(m_codeStep);

    m_usePin = new QPushButton;
    m_usePin->setObjectName(QStringLiteral("lockUsePin"));
    m_usePin->setProperty("variant", "text");
    connect(m_usePin, &QPushButton::clicked, this, &LockScreen::showPin);
    column->addWidget(centred(m_usePin));

    column->addSpacing(24);
    m_otherAccount = new QPushButton;
    m_otherAccount->setObjectName(QStringLiteral("lockOtherAccount"));
    m_otherAccount->setProperty("variant", "text");
    connect(m_otherAccount, &QPushButton::clicked, this, [this] { kit::spawn(otherAccount(), "logout"); });
    column->addWidget(centred(m_otherAccount));
    column->addStretch(1);

    // The interface language is switched (and readable) once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
    // The widgets are created without texts, so this first call fills them; later calls come from
    // the language subscription. refresh then shows the spinner alone, as m_loading starts out
    // true, until open has its answer.
    retranslate();
    refresh();
    kit::spawn(open(), "lock screen");
}

LockScreen::~LockScreen() = default;

// Ends the loading state. With biometrics the fingerprint and the "use PIN" button appear and
// verification starts unasked; without them the PIN shows at once and takes the focus.
QCoro::Task<> LockScreen::open()
{
    const kit::Guard self(this);
    const bool usable = co_await LockService::instance().canUseBiometrics();
    if (!self)
        co_return;
    // The three flags change together before the one refresh, so no half-updated combination of
    // rows is ever drawn.
    m_canUseBiometrics = usable;
    m_loading = false;
    m_showPin = !usable;
    refresh();
    if (m_showPin)
        m_pin->setFocus(Qt::OtherFocusReason);
    if (usable)
        co_await verify();
}

// Runs from open and again from the fingerprint button. A declined check, an absent controller and
// an exception from the unlock all come out at showPin, so there is a way on after each of them.
QCoro::Task<> LockScreen::verify()
{
    const kit::Guard self(this);
    const QString reason = Texts::unlockApp(AppLocalizations::of(this));
    const bool verified = co_await LockService::instance().authenticate(reason);
    if (!self)
        co_return;
    if (verified && m_auth) {
        // The guard's token for an action of this screen's own; it has to live across the wait,
        // and leaving the block releases it.
        std::shared_ptr<void> own = m_guard->ownAction();
        try {
            co_await m_auth->unlockBiometric();
            // A landing replaces every route; a screen still shown found no profile to land with.
            if (self)
                showPin();
            co_return;
        } catch (...) {
            // The PIN is offered below; a sign-in with it says what fails (the network, the account).
        }
    }
    if (self)
        showPin();
}

// Reached from the sixth digit of either field, so it checks both. A full PIN with an open,
// incomplete code step only moves the focus to the code; a full code over an incomplete PIN moves
// it back to the PIN.
void LockScreen::submit()
{
    const QString pin = m_pin->text();
    if (pin.size() != PinCodeField::length) {
        m_pin->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Stays empty until the step is open, which tells the controller that this attempt carries no
    // mailed code.
    std::optional<QString> code;
    if (m_codeStep->isActive()) {
        if (m_codeStep->code().size() != PinCodeField::length) {
            m_codeStep->focusCode();
            return;
        }
        code = m_codeStep->code();
    }
    // A sixth digit that arrives while a request runs is dropped, and the digits stay in their
    // cells.
    if (m_auth && m_auth->isLoading())
        return;
    kit::spawn(unlockWithPin(pin, code), "unlock");
}

QCoro::Task<> LockScreen::unlockWithPin(QString pin, std::optional<QString> code)
{
    if (!m_auth || pin.size() != PinCodeField::length)
        co_return;
    const kit::Guard self(this);
    // Tracked by itself because the controller, like the screen, may be gone when the wait ends;
    // it is tested again before its failure is read.
    QPointer<AuthController> auth = m_auth;
    bool unlocked = false;
    {
        // The inner block releases the token as soon as the controller has answered, before the
        // failure is handled below.
        std::shared_ptr<void> own = m_guard->ownAction();
        unlocked = co_await auth->unlockWithPin(std::move(pin), std::move(code));
    }
    if (!self || unlocked)
        co_return;
    const std::optional<Failure> failure = auth ? auth->signInFailure : std::nullopt;
    // The PIN stays for the code the account asks for, and when only the code was refused.
    if (failure && failure->is(Refusal::EmailCodeRequired)) {
        // The step mails and counts its wait per username, so it cannot begin without one. If none
        // is saved, the refusal is treated like any other and the PIN is emptied.
        const std::optional<QString> username = co_await LockService::instance().savedUsername();
        if (!self)
            co_return;
        if (username) {
            m_codeStep->begin(*username);
            refresh();
            co_return;
        }
    }
    if (failure && m_codeStep->isActive() && MailedCodeStep::refusesTheCode(*failure)) {
        m_codeStep->clearCode();
        co_return;
    }
    if (failure && m_codeStep->isActive() && failure->is(Refusal::RateLimited))
        m_codeStep->clearCode();
    // Reached by a wrong PIN, a rate limit and any refusal not handled above. With the step open
    // the last digit may have been typed into the code, so the focus has to be brought back to the
    // PIN.
    m_pin->clear();
    if (m_codeStep->isActive())
        m_pin->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> LockScreen::otherAccount()
{
    if (!m_auth)
        co_return;
    // Held until the logout has finished, as the unlocks hold theirs.
    std::shared_ptr<void> own = m_guard->ownAction();
    co_await m_auth->logout();
}

void LockScreen::showPin()
{
    // Does nothing once the PIN is up, so another declined verification does not pull the focus
    // away.
    if (m_showPin)
        return;
    m_showPin = true;
    refresh();
    m_pin->setFocus(Qt::OtherFocusReason);
}

void LockScreen::refresh()
{
    // While loading only the spinner shows. Afterwards the PIN row and the "use PIN" button
    // exclude each other, while the fingerprint stays beside either if the device offers it.
    m_spinner->setVisible(m_loading);
    m_biometric->parentWidget()->setVisible(!m_loading && m_canUseBiometrics);
    m_pinGap->setVisible(!m_loading && m_showPin);
    m_pin->parentWidget()->setVisible(!m_loading && m_showPin);
    m_codeStep->setVisible(!m_loading && m_showPin && m_codeStep->isActive());
    m_usePin->parentWidget()->setVisible(!m_loading && !m_showPin);
    m_otherAccount->parentWidget()->setVisible(!m_loading);
}

void LockScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(Texts::unlock(l));
    m_biometric->setToolTip(Texts::unlockWithBiometrics(l));
    m_usePin->setText(Texts::usePin(l));
    m_otherAccount->setText(Texts::signInWithAnotherAccount(l));
}
