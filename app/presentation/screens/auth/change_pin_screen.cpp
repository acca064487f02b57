/*
 * Walks the signed-in user through a PIN change as a small state machine, with m_step choosing the
 * visible input, the title and whether the confirm button shows. A complete current PIN goes to
 * the controller in _onCurrentDone, and a confirmed one opens step 1. _onNewDone opens step 2, and
 * _submit compares the two new entries and sends the change. The typed PINs stay in their input
 * fields until then, so a later step can still read an earlier one. m_busy keeps the two
 * coroutines from overlapping, and both check a guard after waiting, because the screen may be
 * gone by then.
 */
#include "presentation/screens/auth/change_pin_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/cross_fade_stack.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A private-use code point, so it has a meaning only together with the icon font that MaterialIcon
// draws with.
constexpr char16_t kLockReset = 0xEADE;
constexpr int kPadding = 24;

} // namespace

// The controller lookup may give null. The screen is still built then, and the null is dealt with
// where a PIN would be sent.
ChangePinScreen::ChangePinScreen(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>())
{
    setObjectName(QStringLiteral("ChangePinScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::white, 0);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new BackHeader(QString(), {}, this);
    outer->addWidget(m_header);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    outer->addLayout(column, 1);

    auto *icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kLockReset, 64, AppTheme::accentStrong()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(20);

    m_stepTitle = new QLabel(this);
    m_stepTitle->setTextFormat(Qt::PlainText);
    m_stepTitle->setObjectName(QStringLiteral("changePinStepTitle"));
    m_stepTitle->setAlignment(Qt::AlignCenter);
    m_stepTitle->setWordWrap(true);
    m_stepTitle->setProperty("textStyle", "titleMedium");
    column->addWidget(m_stepTitle);
    column->addSpacing(20);

    // Three distinct inputs on the same spot, one per step; a change of step cross-fades.
    m_stack = new CrossFadeStack(std::chrono::milliseconds(fadeMs), this);
    // Pages are added in step order because setStep uses the step number as the page index, the
    // input index and the title index alike.
    for (int i = 0; i < 3; ++i) {
        m_inputs[i] = new PinCodeField(PinCodeStyle::filled(QSize(44, 50)), true);
        m_inputs[i]->setObjectName(QStringLiteral("changePinInput%1").arg(i));
        m_stack->addPage(m_inputs[i]);
    }
    column->addWidget(m_stack);
    connect(m_inputs[0], &PinCodeField::completed, this,
            [this](const QString &pin) { kit::spawn(_onCurrentDone(pin), "current PIN check"); });
    connect(m_inputs[1], &PinCodeField::completed, this, &ChangePinScreen::_onNewDone);
    // Filling the last field submits without a press. The confirm button starts the same
    // coroutine, and m_busy turns a second start into a no-op while the first one waits.
    connect(m_inputs[2], &PinCodeField::completed, this, [this] { kit::spawn(_submit(), "PIN change"); });

    column->addSpacing(12);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setObjectName(QStringLiteral("changePinError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    AppStyle::setTextTone(m_errorLabel, TextTone::error);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addSpacing(24);

    m_confirm = new AppButton(
        QString(), [this] { kit::spawn(_submit(), "PIN change"); }, this);
    m_confirm->setObjectName(QStringLiteral("changePinConfirm"));
    m_confirm->hide();
    column->addWidget(m_confirm);
    column->addStretch(1);

    if (m_auth) {
        m_confirm->setLoading(m_auth->isLoading());
        m_auth->isLoading.subscribe(this, [this](bool loading) { m_confirm->setLoading(loading); });
    }
    // Has to follow the creation of the header, title, inputs and button, since retranslate and
    // setStep write to them without null checks.
    retranslate();
    setStep(0);
}

ChangePinScreen::~ChangePinScreen() = default;

void ChangePinScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_header->setTitle(Texts::changePin(l));
    // Indexed by m_step, so the order must stay current, new, confirmation.
    static constexpr Text stepTitles[] = {Texts::currentPin, Texts::newPin, Texts::confirmNewPinStep};
    m_stepTitle->setText(stepTitles[m_step](l));
    m_confirm->setLabel(Texts::confirm(l));
}

void ChangePinScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}

// Each time the screen is shown, the focus goes back to the input of the step reached so far, so a
// return in mid-flow does not start over.
void ChangePinScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_inputs[m_step]->setFocus(Qt::OtherFocusReason);
}

bool ChangePinScreen::isFading() const
{
    return m_stack->isFading();
}

// Accepts 0 to 2, without a range check. m_step is set first because retranslate picks the title
// from it.
void ChangePinScreen::setStep(int step)
{
    m_step = step;
    m_stack->setCurrentIndex(step);
    m_confirm->setVisible(step == 2);
    retranslate();
    // The focus follows the step, so typing goes on without a click.
    m_inputs[step]->setFocus(Qt::OtherFocusReason);
}

// An empty text clears the error and hides its label, which is how both coroutines reset it before
// asking the controller.
void ChangePinScreen::setError(const QString &text)
{
    m_error = text;
    m_errorLabel->setText(text);
    m_errorLabel->setVisible(!text.isEmpty());
}

// Takes the PIN by value: the coroutine suspends, and a reference to the signal's argument could
// dangle by the time it resumes.
QCoro::Task<> ChangePinScreen::_onCurrentDone(QString pin)
{
    if (pin.size() != PinCodeField::length || m_busy)
        co_return;
    const kit::Guard self(this);
    m_busy = true;
    setError(QString());
    // Two values tell three outcomes apart: confirmed moves on, a failure text means the check
    // itself could not be made, and neither means that the PIN was wrong.
    bool confirmed = false;
    QString failure;
    try {
        // Thrown inside the try so that a missing controller ends in the same message path as a
        // failed request.
        if (!m_auth)
            throw RefusalException(Refusal::Unauthorized);
        confirmed = co_await m_auth->verifyCurrentPin(pin);
    } catch (const std::exception &e) {
        // Offline or locked: say why, and let the user type again.
        failure = friendlyError(e);
    }
    // The catch above writes to a local alone, because members may be touched only once this check
    // has passed.
    if (!self)
        co_return;
    m_busy = false;
    if (confirmed) {
        setStep(1);
        co_return;
    }
    m_inputs[0]->clear();
    const AppLocalizations &l = AppLocalizations::of(this);
    setError(failure.isEmpty() ? Texts::wrongCurrentPin(l) : failure);
    m_inputs[0]->setFocus(Qt::OtherFocusReason);
}

void ChangePinScreen::_onNewDone(const QString &pin)
{
    if (pin.size() == PinCodeField::length)
        setStep(2);
}

QCoro::Task<> ChangePinScreen::_submit()
{
    if (m_busy)
        co_return;
    // Inputs 0 and 1 are hidden by now but still hold their PINs. Clearing one between the steps
    // would make the length check below end the submit silently.
    const QString current = m_inputs[0]->text();
    const QString next = m_inputs[1]->text();
    const QString confirmation = m_inputs[2]->text();
    constexpr int n = PinCodeField::length;
    if (current.size() != n || next.size() != n || confirmation.size() != n)
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    // A mismatch is settled here without a request. Just the confirmation is cleared, so the user
    // stays on step 2 and retypes that one.
    if (next != confirmation) {
        setError(Texts::pinsDoNotMatch(l));
        m_inputs[2]->clear();
        m_inputs[2]->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    const kit::Guard self(this);
    m_busy = true;
    setError(QString());
    bool changed = false;
    // Without a controller the && stops before the co_await, and the result is false, as for a
    // refusal.
    try {
        // The controller has shown the reason of a refusal already.
        changed = m_auth && co_await m_auth->changePin(current, next);
    } catch (...) {
        changed = false;
    }
    if (!self)
        co_return;
    if (changed) {
        AppSnackbar::success(Texts::pinChanged(l));
        kit::Router &router = kit::Router::instance();
        // The user may have moved to another screen during the request, and back() would then
        // close that one instead.
        if (router.currentScreen() == this)
            router.back();
        co_return;
    }
    // After a refusal or an exception the whole flow starts again at the current PIN, with no old
    // digits left in the fields.
    for (PinCodeField *input : m_inputs)
        input->clear();
    m_busy = false;
    setStep(0);
}
