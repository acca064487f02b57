/*
 * Runs a PIN reset in one of two modes, showing either the code form or the support panel. Opening
 * the screen picks up a wait that still runs or asks for a code through _resend, and some refusals
 * there switch to support. A completed code is checked live, while _submit compares the two PINs
 * and hands code and PIN to the controller. Coroutines and slots keep their outcome in a few
 * members, which refresh copies to the widgets. After an await each coroutine tests its guard
 * before touching the screen again, since the user may have left meanwhile.
 */
#include "presentation/screens/auth/forgot_pin_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/common/resend_countdown.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Code points passed to MaterialIcon as glyphs. kLockResetIcon serves twice: large at the top and
// small beside the PIN confirmation.
constexpr char16_t kLockResetIcon = 0xEADE;
constexpr char16_t kEmailIcon = 0xE0BE;
constexpr char16_t kLockIcon = 0xE897;
constexpr char16_t kSupportIcon = 0xF0E2;
constexpr char16_t kValidIcon = 0xE86C;
constexpr char16_t kInvalidIcon = 0xE5C9;
constexpr int kPadding = 24;
// Shared by the spinner and the check mark, so that one can take the other's place in the code row
// at the same size.
constexpr int kStateIconSize = 18;

QLabel *centredLabel(const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // QLabel guesses the format by default; plain text keeps a string with angle brackets from
    // being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// An icon and a label on one line, above an input.
QHBoxLayout *labelRow(char16_t glyph, QLabel *label)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(MaterialIcon::label(glyph, 20, AppTheme::inkMuted()), 0, Qt::AlignVCenter);
    AppStyle::setText(label, TextSize::body, TextWeight::medium, TextTone::ink);
    row->addWidget(label, 1);
    return row;
}

// Rounded light-grey cells, without a focus look of their own.
PinCodeStyle inputStyle()
{
    PinCodeStyle style = PinCodeStyle::filled(QSize(44, 50));
    style.focusedBorder = QColor();
    return style;
}

} // namespace

// Builds both sections up front and leaves it to refresh to fill in texts and hide one. The widget
// pointers hold nothing usable until the build calls have run, so refresh must not be called
// before them.
ForgotPinScreen::ForgotPinScreen(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_countdown(new ResendCountdown(this))
{
    // The controller comes from the registry and may hold an error from earlier use; this screen
    // starts without it.
    if (m_auth)
        m_auth->clearError();
    // A change of the countdown runs the full refresh, which rewrites the resend button's text and
    // enabled state.
    connect(m_countdown, &ResendCountdown::changed, this, &ForgotPinScreen::refresh);

    setObjectName(u"ForgotPinScreen"_s);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        u"#ForgotPinScreen, #ForgotPinScreen QScrollArea, #forgotPinContent { background: %1; }"_s.arg(
            AppTheme::white().name()));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *help = new QWidget;
    auto *helpRow = new QHBoxLayout(help);
    helpRow->setContentsMargins(0, 0, 0, 0);
    helpRow->setSpacing(0);
    helpRow->addWidget(new HelpMark(u"auth_forgot_pin"_s, 20));
    helpRow->addSpacing(12);
    m_header = new BackHeader(QString(), {help}, this);
    outer->addWidget(m_header);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the wrapped labels break their lines instead of
    // needing the horizontal bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget;
    content->setObjectName(u"forgotPinContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, 8, kPadding, kPadding);
    column->setSpacing(0);

    column->addWidget(MaterialIcon::label(kLockResetIcon, 64, AppTheme::accentStrong()), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_title = centredLabel(AppStyle::text(TextSize::titleLarge, TextWeight::bold, AppTheme::ink()), content);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_subtitle = centredLabel(u"color: %1;"_s.arg(AppTheme::inkMuted().name()), content);
    column->addWidget(m_subtitle);
    column->addSpacing(24);

    column->addWidget(buildSupportSection(content));
    column->addWidget(buildCodeSection(content));
    column->addStretch(1);
    // The scroll area takes ownership of the content here, which was created without a parent. Its
    // layout has to be in place before this call.
    scroll->setWidget(content);

    if (m_auth) {
        // Takes over a load already running when the screen opens; the subscription below then
        // follows later changes, including those of the reset started by _submit.
        m_confirmButton->setLoading(m_auth->isLoading());
        m_auth->isLoading.subscribe(this, [this](bool loading) { m_confirmButton->setLoading(loading); });
    }
    // The switch is complete (the kit's language set) only once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { refresh(); });
    refresh();
    // Put off until the event loop runs again, so the constructor has finished and the screen can
    // appear before any request. With this as context, the call is dropped if the screen is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { kit::spawn(_firstSend(), "reset code at opening"); });
}

ForgotPinScreen::~ForgotPinScreen() = default;

// Support mode: the explanation panel and the request button.
QWidget *ForgotPinScreen::buildSupportSection(QWidget *content)
{
    m_supportSection = new QWidget(content);
    auto *support = new QVBoxLayout(m_supportSection);
    support->setContentsMargins(0, 0, 0, 0);
    support->setSpacing(20);
    auto *panel = new QFrame(m_supportSection);
    panel->setObjectName(u"supportPanel"_s);
    // HexArgb writes the alpha into the colour string; the default name() would drop it and give
    // an opaque panel.
    panel->setStyleSheet(u"#supportPanel { background: %1; border-radius: 16px; }"_s.arg(
        AppTheme::supportPanelBackground().name(QColor::HexArgb)));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    panelColumn->setSpacing(8);
    panelColumn->addWidget(MaterialIcon::label(kSupportIcon, 40, AppTheme::accentStrong()), 0,
                           Qt::AlignHCenter);
    m_supportHeading = centredLabel(AppStyle::text(TextSize::lead, TextWeight::bold, AppTheme::ink()), panel);
    panelColumn->addWidget(m_supportHeading);
    m_supportText = centredLabel(u"color: %1;"_s.arg(AppTheme::inkMuted().name()), panel);
    panelColumn->addWidget(m_supportText);
    support->addWidget(panel);
    // Created without a label: refresh sets it, and also replaces this callback according to
    // whether a request has been sent.
    m_supportButton = new AppButton(
        QString(), [this] { kit::spawn(_requestSupport(), "support request"); }, m_supportSection);
    m_supportButton->setObjectName(u"supportButton"_s);
    support->addWidget(m_supportButton);
    return m_supportSection;
}

// Code mode: the e-mailed code with its live check, the new PIN twice, confirm and resend.
QWidget *ForgotPinScreen::buildCodeSection(QWidget *content)
{
    m_codeSection = new QWidget(content);
    auto *form = new QVBoxLayout(m_codeSection);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    m_codeLabel = new QLabel(m_codeSection);
    m_codeLabel->setTextFormat(Qt::PlainText);
    QHBoxLayout *codeRow = labelRow(kEmailIcon, m_codeLabel);
    // The spinner and the check mark below share the right end of the code row. refresh shows the
    // spinner while checking, the mark once there is a verdict, and neither when idle.
    m_checking = new ProgressSpinner(kStateIconSize, 2, AppTheme::accentStrong(), m_codeSection);
    m_checking->setObjectName(u"codeChecking"_s);
    codeRow->addWidget(m_checking);
    m_checkMark = new QLabel(m_codeSection);
    m_checkMark->setTextFormat(Qt::PlainText);
    m_checkMark->setObjectName(u"codeCheckMark"_s);
    codeRow->addWidget(m_checkMark);
    form->addLayout(codeRow);
    m_codeField = new PinCodeField(inputStyle(), false, m_codeSection);
    m_codeField->setObjectName(u"resetCodeField"_s);
    form->addWidget(m_codeField, 0, Qt::AlignHCenter);
    connect(m_codeField, &PinCodeField::completed, this,
            [this](const QString &code) { kit::spawn(_checkCodeLive(code), "reset code check"); });
    // Works with the completed handler above: a full code starts a check, and a shortened one
    // withdraws its verdict.
    connect(m_codeField, &PinCodeField::changed, this, &ForgotPinScreen::_codeEdited);
    m_codeMessageLabel = centredLabel(QString(), m_codeSection);
    m_codeMessageLabel->setObjectName(u"codeMessage"_s);
    form->addWidget(m_codeMessageLabel);

    auto *divider = new QFrame(m_codeSection);
    divider->setProperty("variant", "divider");
    form->addSpacing(6);
    form->addWidget(divider);
    form->addSpacing(6);

    m_newPinLabel = new QLabel(m_codeSection);
    m_newPinLabel->setTextFormat(Qt::PlainText);
    form->addLayout(labelRow(kLockIcon, m_newPinLabel));
    m_newPinField = new PinCodeField(inputStyle(), true, m_codeSection);
    m_newPinField->setObjectName(u"newPinField"_s);
    form->addWidget(m_newPinField, 0, Qt::AlignHCenter);
    m_confirmLabel = new QLabel(m_codeSection);
    m_confirmLabel->setTextFormat(Qt::PlainText);
    form->addLayout(labelRow(kLockResetIcon, m_confirmLabel));
    m_confirmField = new PinCodeField(inputStyle(), true, m_codeSection);
    m_confirmField->setObjectName(u"confirmPinField"_s);
    form->addWidget(m_confirmField, 0, Qt::AlignHCenter);
    // Filling the last cell of the confirmation submits the form just as the button does.
    connect(m_confirmField, &PinCodeField::completed, this, [this] { _submit(); });
    m_formErrorLabel = centredLabel(u"color: %1;"_s.arg(AppTheme::error().name()), m_codeSection);
    m_formErrorLabel->setObjectName(u"formError"_s);
    form->addWidget(m_formErrorLabel);
    form->addSpacing(8);
    m_confirmButton = new AppButton(
        QString(), [this] { _submit(); }, m_codeSection);
    m_confirmButton->setObjectName(u"resetConfirmButton"_s);
    form->addWidget(m_confirmButton);
    m_resendButton = new QPushButton(m_codeSection);
    m_resendButton->setObjectName(u"resetResendButton"_s);
    m_resendButton->setProperty("variant", "text");
    // Called without the initial flag, so the user is told how the request went.
    connect(m_resendButton, &QPushButton::clicked, this, [this] { kit::spawn(_resend(), "reset code"); });
    form->addWidget(m_resendButton, 0, Qt::AlignHCenter);
    return m_codeSection;
}

// Names the wait by account, so one user's countdown does not hold back another: for the username
// mia the key is "reset_mia". Without a controller or a pending username it is just "reset_".
QString ForgotPinScreen::_cooldownKey() const
{
    return u"reset_"_s + (m_auth && m_auth->pendingUsername ? *m_auth->pendingUsername : QString());
}

// Sends the opening code only if no wait for this account is still running. Closing and reopening
// the screen therefore shows the remaining seconds instead of mailing a second code.
QCoro::Task<> ForgotPinScreen::_firstSend()
{
    const kit::Guard self(this);
    const bool waiting = co_await m_countdown->resume(_cooldownKey());
    if (self && !waiting)
        co_await _resend(true);
}

int ForgotPinScreen::cooldown() const
{
    return m_countdown->seconds();
}

// Asks for a code and sorts the answer into four cases: sent, rate limited, no usable address, or
// another failure. With initial set, success, rate limiting and other failures raise no message,
// because the user has not pressed anything.
QCoro::Task<> ForgotPinScreen::_resend(bool initial)
{
    if (m_countdown->isRunning() || !m_auth)
        co_return;
    const kit::Guard self(this);
    // A copy on the coroutine's own frame: it can be tested after the await without reading a
    // member of a screen that may be gone.
    QPointer<AuthController> auth = m_auth;
    // Read before the request, so the wait is filed under the account the code was asked for even
    // if the pending username changes during the await.
    const QString key = _cooldownKey();
    // An empty optional means the code was sent; a value carries the reason for the refusal.
    const std::optional<Failure> answer = co_await auth->sendResetCode();
    if (!self || !auth)
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    if (!answer) {
        if (!initial)
            AppSnackbar::success(Texts::codeResent(l));
        co_await m_countdown->start(key, auth->resendSeconds);
        if (!self)
            co_return;
        // A new code has been requested, so the typed one and its verdict are dropped. Leaving the
        // checking state also makes _checkCodeLive discard an answer still on its way.
        m_codeState = CodeState::idle;
        m_codeMessage.clear();
        m_codeField->clear();
        refresh();
        co_return;
    }
    if (answer->is(Refusal::RateLimited)) {
        // The wait named in the answer is used, or 60 seconds when it has none. With 45, the
        // countdown starts at 45 and the message names 45 as well.
        const int seconds = answer->waitSeconds.value_or(60);
        co_await m_countdown->start(key, seconds);
        if (!self)
            co_return;
        if (!initial)
            AppSnackbar::error(Texts::waitSecondsBeforeResend(l).arg(seconds));
        co_return;
    }
    if (answer->is(Refusal::EmailNotVerified) || answer->is(Refusal::NoEmail) ||
        answer->is(Refusal::UserNotFound)) {
        // Set before the next request so that the panel shows at once, not after a second round
        // trip. Nothing here sets it back, so the screen stays in support mode until it is closed.
        m_supportMode = true;
        refresh();
        bool open = false;
        try {
            open = co_await auth->hasOpenSupportRequest();
        } catch (...) {
            // Unknown whether one waits: said, and the request stays offered (the backend never
            // keeps two).
            if (self)
                AppSnackbar::error(friendlyError(std::current_exception()));
            co_return;
        }
        if (!self)
            co_return;
        // A request already waiting counts as sent, so refresh takes the callback off the button.
        if (open) {
            m_supportSent = true;
            refresh();
        }
        co_return;
    }
    // No countdown is started for other failures, so the resend button stays enabled for another
    // try.
    if (!initial)
        AppSnackbar::error(Texts::sendFailed(l));
}

// Checks a complete code and shows the verdict while the PINs are still being typed. The code is
// taken by value because the signal's argument may be gone once the coroutine is suspended.
QCoro::Task<> ForgotPinScreen::_checkCodeLive(QString code)
{
    if (!m_auth)
        co_return;
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    // This state also marks the check as current: after the await, any other state means the
    // answer is out of date. If 123456 is changed to 123457 during its check, the state is
    // checking again, and only the comparison of the text rejects the first answer.
    m_codeState = CodeState::checking;
    m_codeMessage.clear();
    refresh();
    const std::optional<Failure> answer = co_await auth->checkResetCode(code);
    // Gone, or the code was edited meanwhile: this answer is about a code no longer typed.
    if (!self || m_codeState != CodeState::checking || m_codeField->text() != code)
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    if (!answer) {
        m_codeState = CodeState::valid;
        m_codeMessage = Texts::codeCorrect(l);
    } else {
        m_codeState = CodeState::invalid;
        if (answer->is(Refusal::WrongCode)) {
            m_codeMessage = Texts::wrongCode(l);
            // The count is added only when the answer carries one; with 2 attempts left, the
            // message ends in a dash, the 2 and the translated suffix.
            if (answer->attemptsLeft)
                m_codeMessage +=
                    u" — "_s + QString::number(*answer->attemptsLeft) + Texts::attemptsLeftSuffix(l);
        } else if (answer->is(Refusal::CodeExpired)) {
            m_codeMessage = Texts::codeExpiredResend(l);
        } else if (answer->is(Refusal::TooManyAttempts)) {
            m_codeMessage = Texts::tooManyAttemptsResend(l);
        } else {
            m_codeMessage = Texts::verificationImpossible(l);
        }
    }
    refresh();
}

// Withdraws the verdict as soon as a digit is removed. A full-length text is ignored, so a check
// just started by the completed signal is not cancelled, whichever of the two signals comes first.
void ForgotPinScreen::_codeEdited(const QString &text)
{
    if (text.size() < PinCodeField::length && m_codeState != CodeState::idle) {
        m_codeState = CodeState::idle;
        m_codeMessage.clear();
        refresh();
    }
}

// Reached from the button and from the last digit of the confirmation. The code is tested for
// length only; the live verdict in m_codeState is not consulted, and the controller receives the
// code with the new PIN.
void ForgotPinScreen::_submit()
{
    const QString code = m_codeField->text().trimmed();
    const QString newPin = m_newPinField->text().trimmed();
    const QString confirmation = m_confirmField->text().trimmed();
    const AppLocalizations &l = AppLocalizations::of(this);
    if (code.size() != PinCodeField::length) {
        m_formError = Texts::enterCode(l);
        refresh();
        return;
    }
    if (newPin.size() != PinCodeField::length)
        return;
    if (newPin == confirmation) {
        // Clears an earlier mismatch message before the reset starts. Progress then shows on the
        // button through the isLoading subscription.
        m_formError.clear();
        refresh();
        if (m_auth)
            kit::spawn(m_auth->resetPin(code, newPin), "PIN reset");
        return;
    }
    m_formError = Texts::pinsDiffer(l);
    // Only the confirmation is emptied; the new PIN stays, so the user repeats just the second
    // entry.
    m_confirmField->clear();
    refresh();
}

// Files the support request once: after a success m_supportSent turns further calls away at the
// top.
QCoro::Task<> ForgotPinScreen::_requestSupport()
{
    if (!m_auth || m_supportSent)
        co_return;
    const kit::Guard self(this);
    m_supportButton->setLoading(true);
    const bool stored = co_await m_auth->requestSupport();
    if (!self)
        co_return;
    // Comes before the result is examined, so the button leaves its loading state after a refusal
    // as well as after a success.
    m_supportButton->setLoading(false);
    const AppLocalizations &l = AppLocalizations::of(this);
    // A request that was not stored says so and may be tried again.
    if (!stored) {
        AppSnackbar::error(Texts::sendFailed(l));
        refresh();
        co_return;
    }
    m_supportSent = true;
    refresh();
    AppSnackbar::success(Texts::supportRequestSent(l));
}

// Copies the whole state to the widgets and changes none of it, so it can be called after any
// change, on each countdown change and after a language switch. Texts are fetched anew each time,
// which is what translates an open screen.
void ForgotPinScreen::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(Texts::resetPin(l));
    m_subtitle->setText(m_supportMode ? Texts::recoveryNeedsVerifiedEmail(l) : Texts::codeSentToEmail(l));
    m_supportSection->setVisible(m_supportMode);
    m_codeSection->setVisible(!m_supportMode);

    m_supportHeading->setText(Texts::support(l));
    m_supportText->setText(Texts::askForHelpExplanation(l));
    m_supportButton->setLabel(m_supportSent ? Texts::requestSent(l) : Texts::iNeedHelp(l));
    // An empty function once the request is sent leaves the button with nothing to run; until then
    // the callback is set again.
    m_supportButton->setOnPressed(m_supportSent ? std::function<void()>() : std::function<void()>([this] {
        kit::spawn(_requestSupport(), "support request");
    }));

    m_codeLabel->setText(Texts::emailVerificationCode(l));
    m_checking->setVisible(m_codeState == CodeState::checking);
    const bool marked = m_codeState == CodeState::valid || m_codeState == CodeState::invalid;
    // The pixmap is replaced only when there is a verdict; otherwise the old one stays in the
    // label, which is hidden below.
    if (marked)
        m_checkMark->setPixmap(m_codeState == CodeState::valid
                                   ? MaterialIcon::pixmap(kValidIcon, kStateIconSize, AppTheme::success())
                                   : MaterialIcon::pixmap(kInvalidIcon, kStateIconSize, AppTheme::error()));
    m_checkMark->setVisible(marked);
    m_codeMessageLabel->setText(m_codeMessage);
    m_codeMessageLabel->setVisible(!m_codeMessage.isEmpty());
    // 16 px: what the 12 pt it was once given came to at 96 dpi.
    AppStyle::setText(m_codeMessageLabel, TextSize::lead, TextWeight::medium,
                      m_codeState == CodeState::valid ? TextTone::success : TextTone::error);

    m_newPinLabel->setText(Texts::newAccountPin(l));
    m_confirmLabel->setText(Texts::confirmNewPin(l));
    m_formErrorLabel->setText(m_formError);
    m_formErrorLabel->setVisible(!m_formError.isEmpty());
    m_confirmButton->setLabel(Texts::confirm(l));
    // Read once so that text and enabled state agree: at 30 the button shows 30 seconds and is
    // disabled, at 0 it offers the resend.
    const int left = m_countdown->seconds();
    m_resendButton->setText(left > 0 ? Texts::resendInSeconds(l).arg(left) : Texts::resendCode(l));
    m_resendButton->setEnabled(left == 0);
}

// Catches Qt's own language and locale events, next to the kit's language subscription made in the
// constructor.
void ForgotPinScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        refresh();
}
