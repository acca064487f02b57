/*
 * Proves an e-mail address with a code, for onboarding, for an address already on file or for a
 * change of address. The purpose read in the constructor decides whether the address is typed,
 * whether going back is possible and where a confirmed code leads. _send() requests a code and
 * starts the resend wait, _confirm() checks the typed code, and refresh() redraws the texts and
 * visibility from m_codeSent and the countdown. The requests are coroutines that may outlive the
 * screen, so they check a guard after waiting and before touching it again.
 */
#include "presentation/screens/auth/email_verify_screen.h"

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
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/owner_pin_dialog.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include "kit/ui_locale.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kEmailIcon = 0xE0BE;
constexpr char16_t kLogoutIcon = 0xE9BA;
constexpr int kEmailVerifyPadding = 24;

const QString kOnboarding = u"onboarding"_s;

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(uR"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"_s);
    return pattern;
}

// Plain text keeps an address or a translation from being read as markup, and wrapping lets long
// sentences fit the narrow column.
QLabel *centredLabel(const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// The controller is looked up once and may be null; the code below checks it before use, and the
// screen still builds without it.
EmailVerifyScreen::EmailVerifyScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_countdown(new ResendCountdown(this))
{
    // 1. purpose and owner PIN, read once.
    const EmailVerifyArgs arguments = argument.value<EmailVerifyArgs>();
    m_purpose = arguments.purpose;
    // An empty purpose falls back to onboarding, the case with no way back.
    if (m_purpose.isEmpty())
        m_purpose = kOnboarding;
    // An empty PIN is treated as no PIN, so _send() can still ask the owner for one when the
    // server requires it.
    if (arguments.ownerPin && !arguments.ownerPin->isEmpty())
        m_ownerPin = arguments.ownerPin;
    // 2. and 3.
    std::optional<QString> address;
    if (m_auth) {
        m_auth->clearError();
        if (const std::optional<UserModel> &user = m_auth->currentUser(); user && user->hasEmail())
            address = user->email();
    }
    // The address is read only just when the purpose is "verify" and the user has one. "change"
    // with an address on file still asks for typing, as does "verify" without one. buildAddress()
    // relies on this when it dereferences the optional.
    m_needsEmailInput = !(m_purpose == "verify"_L1 && address);

    connect(m_countdown, &ResendCountdown::changed, this, &EmailVerifyScreen::refresh);

    setObjectName(u"EmailVerifyScreen"_s);
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#EmailVerifyScreen, #EmailVerifyScreen QScrollArea, #emailVerifyContent "
                  "{ background: %1; }"_s.arg(AppTheme::white().name()));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new BackHeader(QString(), {new HelpMark(u"auth_email_verify"_s, 20)}, this);
    // Kept in step with allowBack(): the button is hidden in the same case in which going back is
    // refused.
    m_header->backButton()->setVisible(m_purpose != kOnboarding);
    outer->addWidget(m_header);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    // Creates the buttons and labels that the loading callback and refresh() below use without
    // null checks, so it must run before them.
    scroll->setWidget(buildContent(address));

    if (m_auth) {
        const auto busy = [this](bool loading) {
            m_sendButton->setLoading(loading);
            m_confirmButton->setLoading(loading);
        };
        // Applied once by hand for the current state, since a request may already be running when
        // the screen opens; the subscription follows later changes.
        busy(m_auth->isLoading());
        m_auth->isLoading.subscribe(this, busy);
    }
    // The switch is complete (the kit's language set) only once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { refresh(); });
    refresh();

    // 4. after the first frame, with the address on file.
    if (!m_needsEmailInput)
        QTimer::singleShot(0, this, [this] { kit::spawn(_sendUnlessWaiting(), "e-mail code at opening"); });
}

EmailVerifyScreen::~EmailVerifyScreen() = default;

// The scrolling part: the icon and intro, the address (typed, or the one on file), the code
// section shown once a code went out, the send button, and for onboarding the way out.
QWidget *EmailVerifyScreen::buildContent(const std::optional<QString> &address)
{
    // Created without a parent because the scroll area takes ownership of it in setWidget().
    auto *content = new QWidget;
    content->setObjectName(u"emailVerifyContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kEmailVerifyPadding, kEmailVerifyPadding, kEmailVerifyPadding,
                               kEmailVerifyPadding);
    column->setSpacing(0);

    column->addWidget(MaterialIcon::label(kEmailIcon, 64, AppTheme::accent()), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_intro = centredLabel(u"color: %1;"_s.arg(AppTheme::inkMuted().name()), content);
    column->addWidget(m_intro);
    column->addSpacing(24);

    buildAddress(content, column, address);
    column->addSpacing(24);

    column->addWidget(buildCodeSection(content));

    m_sendButton = new AppButton(
        QString(), [this] { kit::spawn(_send(), "e-mail code"); }, content);
    m_sendButton->setObjectName(u"emailSendButton"_s);
    column->addWidget(m_sendButton);

    // Built for onboarding alone, which is why refresh() tests m_mandatory before setting the
    // texts of the notice and the logout button.
    if (m_purpose == kOnboarding)
        buildOnboardingFooter(content, column);
    column->addStretch(1);
    return content;
}

// The address to prove: a field to type it in, or the one on file, read only.
void EmailVerifyScreen::buildAddress(QWidget *content, QVBoxLayout *column,
                                     const std::optional<QString> &address)
{
    // One of the two widgets is created, never both, and later code chooses by m_needsEmailInput
    // or by testing the field.
    if (m_needsEmailInput) {
        KvTextField::Options options;
        options.hint = u"exemple@mail.com"_s;
        options.keyboardType = KvTextField::KeyboardType::email;
        options.textDirection = Qt::LeftToRight;
        m_emailField = new KvTextField(QString(), options, content);
        m_emailField->setObjectName(u"emailField"_s);
        column->addWidget(m_emailField);
    } else {
        m_address = centredLabel(AppStyle::text(TextSize::lead, TextWeight::bold, AppTheme::ink()), content);
        m_address->setObjectName(u"emailAddress"_s);
        // An address reads left to right even when the interface runs right to left.
        m_address->setLayoutDirection(Qt::LeftToRight);
        m_address->setText(*address);
        column->addWidget(m_address);
    }
}

QWidget *EmailVerifyScreen::buildCodeSection(QWidget *content)
{
    m_codeSection = new QWidget(content);
    auto *code = new QVBoxLayout(m_codeSection);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(16);
    m_codePrompt = centredLabel(AppStyle::text(TextSize::label, AppTheme::ink()), m_codeSection);
    code->addWidget(m_codePrompt);
    m_codeField = new PinCodeField(PinCodeStyle::plain(), false, m_codeSection);
    m_codeField->setObjectName(u"emailCodeField"_s);
    code->addWidget(m_codeField, 0, Qt::AlignHCenter);
    // Filling the last digit confirms at once; the button below runs the same _confirm() for a
    // second try with the code still in place.
    connect(m_codeField, &PinCodeField::completed, this,
            [this] { kit::spawn(_confirm(), "e-mail code confirmation"); });
    m_confirmButton = new AppButton(
        QString(), [this] { kit::spawn(_confirm(), "e-mail code confirmation"); }, m_codeSection);
    m_confirmButton->setObjectName(u"emailConfirmButton"_s);
    code->addWidget(m_confirmButton);
    m_resendButton = new QPushButton(m_codeSection);
    m_resendButton->setObjectName(u"emailResendButton"_s);
    m_resendButton->setProperty("variant", "text");
    // Resending is the same request as the first send, so it passes through the same countdown,
    // address and PIN checks.
    connect(m_resendButton, &QPushButton::clicked, this, [this] { kit::spawn(_send(), "e-mail code"); });
    code->addWidget(m_resendButton, 0, Qt::AlignHCenter);
    return m_codeSection;
}

// Onboarding cannot be left by going back: it says the address is required and offers to log out.
void EmailVerifyScreen::buildOnboardingFooter(QWidget *content, QVBoxLayout *column)
{
    column->addSpacing(24);
    m_mandatory = centredLabel(AppStyle::text(TextSize::small, AppTheme::inkFaint()), content);
    column->addWidget(m_mandatory);
    column->addSpacing(8);
    m_logoutButton = new QPushButton(content);
    m_logoutButton->setObjectName(u"emailLogoutButton"_s);
    m_logoutButton->setProperty("variant", "text");
    m_logoutButton->setIcon(MaterialIcon::icon(kLogoutIcon, 20, AppTheme::error(), AppTheme::inkFaint()));
    AppStyle::setTextTone(m_logoutButton, TextTone::error);
    connect(m_logoutButton, &QPushButton::clicked, this, [this] {
        if (m_auth)
            kit::spawn(m_auth->logout(), "logout");
    });
    column->addWidget(m_logoutButton, 0, Qt::AlignHCenter);
}

bool EmailVerifyScreen::allowBack()
{
    return m_purpose != kOnboarding;
}

// The wait is kept per account: id "42" gives "verify_42". With no user signed in the key is just
// "verify_".
QString EmailVerifyScreen::_cooldownKey() const
{
    QString id;
    if (m_auth && m_auth->currentUser())
        id = m_auth->currentUser()->id();
    return u"verify_"_s + id;
}

// Used at opening with an address on file. If an earlier wait for this account is still running,
// no new code is requested and the code section is shown for the one already sent.
QCoro::Task<> EmailVerifyScreen::_sendUnlessWaiting()
{
    const kit::Guard self(this);
    const bool waiting = co_await m_countdown->resume(_cooldownKey());
    if (!self)
        co_return;
    if (!waiting) {
        co_await _send();
        co_return;
    }
    m_codeSent = true;
    // Setting m_codeSent redraws nothing by itself.
    refresh();
}

int EmailVerifyScreen::countdown() const
{
    return m_countdown->seconds();
}

// Does nothing while the resend wait is running. Otherwise it sends the request, asks for the
// owner's PIN if the server wants it, and starts a new wait on success or on a rate limit.
QCoro::Task<> EmailVerifyScreen::_send()
{
    if (m_countdown->isRunning() || !m_auth)
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    // Stays empty when the address is on file; the request then goes out without one.
    std::optional<QString> email;
    if (m_needsEmailInput) {
        const QString typed = m_emailField->text().trimmed().toLower();
        if (!emailPattern().match(typed).hasMatch()) {
            AppSnackbar::error(Texts::invalidEmail(l));
            co_return;
        }
        email = typed;
    }
    // The screen can be closed while a request or dialog is pending, so the guard and the
    // controller pointer are tested after those waits, before members are used again.
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    // Taken before the first wait, so the countdown is filed under the account that asked even if
    // the current user changes meanwhile.
    const QString key = _cooldownKey();
    std::optional<Failure> answer = co_await auth->sendEmailCode(email, m_ownerPin);
    if (!self || !auth)
        co_return;
    // Replacing a verified address takes the owner's PIN: asked for here when the server wants it,
    // whoever opened the screen, then the same request goes again with it.
    if (answer && answer->is(Refusal::PinRequired) && !m_ownerPin) {
        // Reached only when no PIN is held, so a PIN already given does not open this dialog again
        // during the same call.
        const std::optional<QString> pin = co_await askOwnerPin(this);
        if (!self || !auth)
            co_return;
        // A cancelled dialog leaves the request unsent, and the server's first refusal is what
        // gets shown.
        if (!pin) {
            AppSnackbar::error(friendlyError(*answer));
            co_return;
        }
        // Kept in the member so that a later resend carries it without asking again.
        m_ownerPin = pin;
        answer = co_await auth->sendEmailCode(email, m_ownerPin);
        if (!self || !auth)
            co_return;
    }
    // A PIN the server did not take is not sent again: the next try asks for it anew.
    if (answer && (answer->is(Refusal::PinIncorrect) || answer->is(Refusal::PinInvalid) ||
                   answer->is(Refusal::AccountLocked)))
        m_ownerPin.reset();
    // An empty answer means the code went out. No member is touched after the countdown call, so
    // the guard needs no further test here.
    if (!answer) {
        m_codeSent = true;
        co_await m_countdown->start(key, auth->resendSeconds);
        co_return;
    }
    // A rate limit also opens the code section, so that a code received earlier can still be
    // entered. With waitSeconds of 45 the countdown and the message both use 45; without a value
    // they use 60.
    if (answer->is(Refusal::RateLimited)) {
        const int seconds = answer->waitSeconds.value_or(60);
        m_codeSent = true;
        co_await m_countdown->start(key, seconds);
        if (!self)
            co_return;
        AppSnackbar::error(Texts::waitSecondsBeforeResend(l).arg(seconds));
        co_return;
    }
    AppSnackbar::error(friendlyError(*answer));
}

// Called by the code field on completion and by the button, so the length is checked here: an
// incomplete code is ignored without a message.
QCoro::Task<> EmailVerifyScreen::_confirm()
{
    const QString code = m_codeField->text().trimmed();
    if (code.size() != PinCodeField::length || !m_auth)
        co_return;
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    const bool confirmed = co_await auth->confirmEmail(code);
    // On a code that was not confirmed the screen stays as it is, ready for another try.
    if (!self || !auth || !confirmed)
        co_return;
    // Onboarding has no screen to return to, so the controller finishes it instead of the router
    // going back.
    if (m_purpose == kOnboarding) {
        co_await auth->finishOnboarding();
        co_return;
    }
    const AppLocalizations &l = AppLocalizations::of(this);
    // The text is fetched before back(), because the lookup needs this widget and leaving the
    // screen may destroy it.
    const QString done = Texts::emailVerified(l);
    kit::Router::instance().back();
    AppSnackbar::success(done);
}

// Can be called at any time once the content is built: it derives everything from the purpose,
// m_codeSent and the countdown, and changes none of them.
void EmailVerifyScreen::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    if (m_purpose == kOnboarding)
        m_header->setTitle(Texts::addYourEmail(l));
    else if (m_purpose == "change"_L1)
        m_header->setTitle(Texts::changeEmailTitle(l));
    else
        m_header->setTitle(Texts::verifyEmail(l));
    m_intro->setText(Texts::emailPurpose(l));
    if (m_emailField)
        m_emailField->setLabel(Texts::email(l));

    // The section and the first send button replace each other; once a code is out, sending again
    // goes through the resend button inside the section.
    m_codeSection->setVisible(m_codeSent);
    m_sendButton->setVisible(!m_codeSent);
    m_codePrompt->setText(Texts::enterReceivedCode(l));
    m_confirmButton->setLabel(Texts::confirm(l));
    m_sendButton->setLabel(Texts::sendCode(l));
    // With 30 seconds left the button shows 30 and is disabled; at 0 it shows the plain resend
    // text and can be pressed.
    const int left = m_countdown->seconds();
    m_resendButton->setText(left > 0 ? Texts::resendInSeconds(l).arg(left) : Texts::resend(l));
    m_resendButton->setEnabled(left == 0);

    if (m_mandatory) {
        m_mandatory->setText(Texts::emailVerificationRequired(l));
        m_logoutButton->setText(Texts::logOut(l));
    }
}

// Covers language and locale events delivered to the widget, in addition to the kit's own
// notification subscribed to in the constructor.
void EmailVerifyScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        refresh();
}
