/*
 * Runs the mailed-code part of a sign-in as a widget that its host screen embeds and opens with
 * begin. begin goes through start, which takes up a wait still running for this username or else
 * sends the first request; send records how the request went and starts the next wait. The
 * countdown, the language and each answer all lead to refresh, the one place where the texts and
 * the resend button are set. The step never signs in itself: it passes on the sixth digit through
 * completed, and the host reads code() and reports a refusal with clearCode.
 */
#include "presentation/screens/auth/mailed_code_step.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/common/resend_countdown.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MailedCodeStep::MailedCodeStep(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_countdown(new ResendCountdown(this))
{
    setObjectName(u"mailedCodeStep"_s);
    // This is what moves the seconds on the resend button and enables it again at zero.
    connect(m_countdown, &ResendCountdown::changed, this, &MailedCodeStep::refresh);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_explanation = AuthScreenParts::textLabel("bodyMedium", this);
    m_explanation->setObjectName(u"mailedCodeExplanation"_s);
    column->addWidget(m_explanation);
    m_label = AuthScreenParts::textLabel("titleMedium", this);
    column->addWidget(m_label);
    PinCodeStyle style = PinCodeStyle::filled(QSize(44, 50));
    style.focusedBorder = QColor();
    m_code = new PinCodeField(style, false, this);
    m_code->setObjectName(u"mailedCodeField"_s);
    connect(m_code, &PinCodeField::completed, this, &MailedCodeStep::completed);
    column->addWidget(m_code, 0, Qt::AlignHCenter);
    m_note = AuthScreenParts::textLabel("bodyMedium", this);
    m_note->setObjectName(u"mailedCodeNote"_s);
    AppStyle::setText(m_note, TextSize::body, TextWeight::medium, TextTone::error);
    column->addWidget(m_note);
    m_resend = new QPushButton(this);
    m_resend->setObjectName(u"mailedCodeResend"_s);
    m_resend->setProperty("variant", "text");
    m_resend->setCursor(Qt::PointingHandCursor);
    connect(m_resend, &QPushButton::clicked, this, [this] { kit::spawn(send(false), "sign-in code"); });
    column->addWidget(m_resend, 0, Qt::AlignHCenter);

    // Hidden explicitly, so showing the host does not show the step with it; begin makes it
    // visible.
    setVisible(false);
    // The switch is complete (the kit's language set) only once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { refresh(); });
    refresh();
}

MailedCodeStep::~MailedCodeStep() = default;

// True only for refusals of the code itself. A rate limit or a request for a code gives false, and
// the hosts handle those on their own.
bool MailedCodeStep::refusesTheCode(const Failure &failure)
{
    return failure.is(Refusal::WrongCode) || failure.is(Refusal::CodeExpired) ||
           failure.is(Refusal::TooManyAttempts) || failure.is(Refusal::NoCode);
}

void MailedCodeStep::begin(const QString &username)
{
    // Being asked again for the same username only shows and focuses the step; it mails nothing,
    // and a further code is left to the resend button. Another username starts afresh.
    const bool again = m_active && m_username == username;
    // Set before start runs, because the cooldown key is made from it.
    m_username = username;
    m_active = true;
    setVisible(true);
    focusCode();
    if (!again)
        kit::spawn(start(), "sign-in code at the step's start");
}

QString MailedCodeStep::code() const
{
    return m_code->text().trimmed();
}

void MailedCodeStep::clearCode()
{
    m_code->clear();
    focusCode();
}

void MailedCodeStep::focusCode()
{
    m_code->setFocus(Qt::OtherFocusReason);
}

int MailedCodeStep::cooldown() const
{
    return m_countdown->seconds();
}

QString MailedCodeStep::cooldownKey() const
{
    // One key per username, such as signin_user.1, so the wait of one account does not hold up
    // another.
    return u"signin_"_s + m_username;
}

QCoro::Task<> MailedCodeStep::start()
{
    const kit::Guard self(this);
    const bool waiting = co_await m_countdown->resume(cooldownKey());
    // No request goes out while a wait still runs; the button then shows the seconds left.
    if (self && !waiting)
        co_await send(true);
}

// `initial` marks the request the step makes by itself, whose success is not announced; one from
// the button is confirmed with a note.
QCoro::Task<> MailedCodeStep::send(bool initial)
{
    if (m_countdown->isRunning() || !m_auth)
        co_return;
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    // Taken before the wait, as begin may set another username meanwhile and the cooldown belongs
    // to the one this request was made for.
    const QString key = cooldownKey();
    const std::optional<Failure> answer = co_await auth->sendSignInCode();
    if (!self || !auth)
        co_return;
    m_resent = !answer && !initial;
    // An empty answer means success and also wipes the failure of an earlier request.
    m_sendFailure = answer;
    // Shows the outcome before the countdown is started, which is itself a wait.
    refresh();
    if (!answer)
        co_await m_countdown->start(key, auth->resendSeconds);
    else if (answer->is(Refusal::RateLimited))
        co_await m_countdown->start(key, answer->waitSeconds.value_or(60));
    // A new code makes the digits typed for the old one useless. After a failed request they stay.
    if (self && !answer)
        clearCode();
}

void MailedCodeStep::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_explanation->setText(Texts::mailedCodeExplanation(l));
    m_label->setText(Texts::mailedCode(l));
    QString note;
    // One note at most: success first, then the rate limit with its seconds, then any other
    // failure. The 60 used when no wait is given is the same as in send, so the note and the
    // countdown agree.
    if (m_resent)
        note = Texts::codeResent(l);
    else if (m_sendFailure && m_sendFailure->is(Refusal::RateLimited))
        note = Texts::waitSecondsBeforeResend(l).arg(m_sendFailure->waitSeconds.value_or(60));
    else if (m_sendFailure)
        note = friendlyError(*m_sendFailure);
    AppStyle::setText(m_note, TextSize::body, TextWeight::medium,
                      m_resent ? TextTone::success : TextTone::error);
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    const int left = m_countdown->seconds();
    // With 12 seconds left the button counts and is disabled; at 0 it offers a new code and can be
    // pressed.
    m_resend->setText(left > 0 ? Texts::resendInSeconds(l).arg(left) : Texts::resendCode(l));
    m_resend->setEnabled(left == 0);
}

void MailedCodeStep::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        refresh();
}
