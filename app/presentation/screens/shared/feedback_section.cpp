/*
 * Builds the feedback form and moves it between three states: a spinner while the day's count is
 * read, then the form or the limit notice. refresh() derives what is visible from m_loading,
 * m_count and m_sending, so a change to these has to be followed by a call to it. The session
 * calls run in coroutines spawned by the constructor and the buttons. Each takes a kit::Guard
 * before its first co_await and tests it afterwards, because the widget can be destroyed while the
 * call is pending.
 */
#include "presentation/screens/shared/feedback_section.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/input_sanitizer.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/session/session.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/feedback_image_box.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "korvani/picture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr char16_t kSendGlyph = 0xE163;
constexpr int kVisibleLines = 4;

} // namespace

FeedbackSection::FeedbackSection(Session &session, UserRole userType, QWidget *parent)
    : QWidget(parent), m_session(&session), m_userType(userType)
{
    setObjectName(QStringLiteral("feedbackSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *title = new QLabel(Texts::reportOrSuggestion(), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("feedbackTitle"));
    AppStyle::setText(title, TextSize::lead, TextWeight::medium, TextTone::ink);
    layout->addWidget(title);
    layout->addSpacing(12);

    m_spinner = new ProgressSpinner(28, 3, AppTheme::accentStrong(), this);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    m_message = new QPlainTextEdit(m_form);
    m_message->setObjectName(QStringLiteral("feedbackMessage"));
    SanitizingFormatter::install(m_message);
    m_message->setPlaceholderText(Texts::describeProblemOrSuggestion());
    // Tab moves the focus on to the next control instead of being typed into the message.
    m_message->setTabChangesFocus(true);
    // Dense and outlined, at most four lines high.
    m_message->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2;"
                                            " border-radius: 12px; padding: 6px 10px; %4 }"
                                            " QPlainTextEdit:focus { border: 2px solid %3; }")
                                 .arg(AppTheme::white().name(), AppTheme::outline().name(),
                                      AppTheme::accentStrong().name(), AppStyle::font(TextSize::body)));
    const int line = QFontMetrics(m_message->font()).lineSpacing();
    // Each line counts for at least 20 px, and 24 px are added for padding and border. A line
    // spacing of 17 gives 20 * 4 + 24 = 104 px, one of 22 gives 112 px.
    m_message->setFixedHeight(std::max(line, 20) * kVisibleLines + 24);
    connect(m_message, &QPlainTextEdit::textChanged, this, &FeedbackSection::capLength);
    form->addWidget(m_message);
    m_counter = new QLabel(m_form);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setObjectName(QStringLiteral("feedbackCounter"));
    AppStyle::setText(m_counter, TextSize::small, TextTone::inkFaint);
    form->addWidget(m_counter, 0, Qt::AlignTrailing);
    form->addSpacing(10);

    // Both callbacks capture only `this` and read m_imageBox when they run, by which time it has
    // been assigned. Removing the picture clears the stored file and the preview together, so a
    // removed image is not sent.
    m_imageBox = new FeedbackImageBox([this] { kit::spawn(_pickImage(), "feedback image"); },
                                      [this] {
                                          m_image.reset();
                                          m_imageBox->setImage({});
                                      },
                                      m_form);
    form->addWidget(m_imageBox);
    form->addSpacing(12);

    AppButton::Options options;
    options.icon = kSendGlyph;
    m_send = new AppButton(
        Texts::send(), [this] { kit::spawn(_submit(), "feedback note"); }, options, m_form);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    form->addWidget(m_send);
    layout->addWidget(m_form);

    auto *limit = new QLabel(Texts::dailyNoteLimitReached(), this);
    limit->setTextFormat(Qt::PlainText);
    m_limit = limit;
    m_limit->setObjectName(QStringLiteral("feedbackLimit"));
    limit->setWordWrap(true);
    limit->setAlignment(Qt::AlignCenter);
    limit->setStyleSheet(
        QStringLiteral("QLabel#feedbackLimit { background: %1; border-radius: 14px; padding: 14px;"
                       " %2 }")
            .arg(AppTheme::surface().name(), AppStyle::text(TextSize::note, AppTheme::inkFaint())));
    layout->addWidget(m_limit);
    layout->addStretch(1);

    // No textChanged has fired yet, so this call writes the first "0/1000". refresh() then shows
    // the spinner alone, since m_loading starts true, before the count is requested.
    capLength();
    refresh();
    kit::spawn(readCount(), "feedback count");
}

// Ends the loading state whether the read succeeds or fails, so the spinner cannot stay for good.
// Only a successful read replaces m_count; after a failure it keeps its value.
QCoro::Task<> FeedbackSection::readCount()
{
    const kit::Guard self(this);
    // A copy in the coroutine frame, which turns null by itself if the session is deleted.
    const QPointer<Session> session = m_session;
    int count = 0;
    bool known = false;
    try {
        count = co_await Session::of(session).feedbackCountLastDay();
        known = true;
    } catch (const std::exception &) {
        // The form is offered as if nothing had been sent today.
    }
    // Past this point members are touched, so a destroyed widget has to leave here.
    if (!self)
        co_return;
    if (known)
        m_count = count;
    m_loading = false;
    refresh();
}

// Runs on each text change to enforce the limit and write the counter. Length is counted in UTF-16
// units, so many emoji count as two. With 1005 units the edit is cut to 1000 and the counter reads
// "1000/1000".
void FeedbackSection::capLength()
{
    const QString text = m_message->toPlainText();
    if (text.size() > maxLength) {
        // Replacing the text would emit textChanged and enter this method again.
        QSignalBlocker block(m_message);
        m_message->setPlainText(text.left(maxLength));
        // setPlainText() puts the cursor at the start; moving it to the end lets the user go on
        // typing where the text stops.
        m_message->moveCursor(QTextCursor::End);
    }
    // `text` still holds the uncut string, so the minimum is needed to show the length that was
    // kept.
    m_counter->setText(
        QStringLiteral("%1/%2").arg(std::min<qsizetype>(text.size(), maxLength)).arg(maxLength));
}

// While loading, both the form and the notice are hidden; afterwards exactly one of them shows. A
// count of 2 still offers the form, and 3 or more brings up the notice.
void FeedbackSection::refresh()
{
    m_spinner->setVisible(m_loading);
    m_form->setVisible(!m_loading && m_count < dailyLimit);
    m_limit->setVisible(!m_loading && m_count >= dailyLimit);
    m_send->setLoading(m_sending);
}

QCoro::Task<> FeedbackSection::_pickImage()
{
    const kit::Guard self(this);
    std::optional<QString> file;
    try {
        file = co_await Session::pickImage(m_session, false);
    } catch (const std::exception &) {
        // A refused file is dropped without a word.
        co_return;
    }
    // An empty result leaves an image picked earlier in place.
    if (!self || !file)
        co_return;
    // m_image keeps the string that _submit() hands to the session, while the box gets only the
    // picture read from it.
    m_image = *file;
    m_imageBox->setImage(picture::read(*file));
}

// Sends one note and reports the outcome in a snackbar. A message of nothing but white space is
// refused before any session call. After a failure the text and the image stay in the form, so the
// user can try again.
QCoro::Task<> FeedbackSection::_submit()
{
    const QString message = m_message->toPlainText().trimmed();
    if (message.isEmpty()) {
        AppSnackbar::error(Texts::enterMessage());
        co_return;
    }
    // Checked and set with no co_await in between, so a second click cannot start another send
    // while one is pending.
    if (m_sending)
        co_return;
    const kit::Guard self(this);
    const QPointer<Session> session = m_session;
    m_sending = true;
    refresh();
    bool sent = false;
    try {
        co_await Session::of(session).submitFeedback(message, m_userType, m_image);
        sent = true;
    } catch (const std::exception &) {
        sent = false;
    }
    if (!self)
        co_return;
    if (sent) {
        // Raised locally instead of reading the count again. Going from 2 to 3 makes the refresh()
        // at the end swap the form for the limit notice.
        ++m_count;
        // Clearing emits textChanged, so capLength() also puts the counter back to "0/1000".
        m_message->clear();
        m_image.reset();
        m_imageBox->setImage({});
        AppSnackbar::success(Texts::thanksForFeedback());
    } else {
        AppSnackbar::error(Texts::somethingWentWrong());
    }
    m_sending = false;
    refresh();
}
