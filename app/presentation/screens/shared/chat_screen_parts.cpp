/*
 * Runs one conversation for the screen that owns it: it reads the messages, sends text and
 * pictures, keeps the draft and files reports. The constructor joins a composer and a view to the
 * side's options; start then loads the messages and, when live, has the session follow the feed.
 * Loading and sending copy what they need before waiting and check their guard afterwards, because
 * the screen may close meanwhile. Failed sends are worded by refusedText.
 */
#include "presentation/screens/shared/chat_screen_parts.h"

#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/widgets/common/chat_composer.h"

#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QPlainTextEdit>
#include <QVariant>

namespace {

bool isCustomer(ConversationFeed::Side side)
{
    return side == ConversationFeed::Side::Customer;
}

// Why a message did not go; past the rate, when the next one may.
QString refusedText(const Failure &failure)
{
    // Without a positive wait there is no time to tell, so the general wording is used.
    if (!failure.is(Refusal::RateLimited) || !failure.waitSeconds || *failure.waitSeconds <= 0)
        return friendlyError(failure);
    const AppLocalizations &l = AppLocalizations::current();
    const int seconds = *failure.waitSeconds;
    if (seconds < 60)
        return Texts::chatSendAgainInSeconds(l).arg(seconds);
    // Rounded up: the message goes at the time said, never before it is allowed.
    const int minutes = (seconds + 59) / 60;
    // 61 seconds give (61 + 59) / 60 = 2 minutes, while 3541 give 60 and so already take the hours
    // form.
    if (minutes < 60)
        return Texts::chatSendAgainInMinutes(l).arg(minutes);
    // Whole hours, then the minutes left over: 5400 seconds are 90 minutes, told as 1 and 30.
    return Texts::chatSendAgainInHours(l).arg(minutes / 60).arg(minutes % 60);
}

} // namespace

ChatScreenParts::ChatScreenParts(Session &session, Options options, QWidget *screen)
    : QObject(screen), m_session(&session), m_options(std::move(options)), m_composer(new ChatComposer)
{
    connect(m_composer, &ChatComposer::sendRequested, this, [this] { kit::spawn(sendText(), "chat text"); });
    connect(m_composer, &ChatComposer::imageRequested, this,
            [this] { kit::spawn(sendImage(), "chat image"); });
    ConversationView::Options view;
    view.shopId = m_options.shopId;
    view.customerId = m_options.customerId;
    view.mineId = mineId();
    view.side = m_options.side;
    view.title = m_options.otherName;
    if (m_options.flag)
        view.headerActions = {m_options.flag};
    view.listName = m_options.listName;
    view.estimatedRowHeight = m_options.estimatedRowHeight;
    view.bubble = m_options.bubble;
    view.input = m_composer;
    view.notice = m_options.notice;
    m_view = new ConversationView(session, std::move(view));
    // What was left unsent in this conversation comes back, and what is typed is kept as it goes.
    // They are the session's, so they end with it.
    m_composer->setText(session.drafts().text(mineId(), otherId()));
    // Connected after the draft is put back, so restoring it does not write it again.
    connect(m_composer->editor(), &QPlainTextEdit::textChanged, this, [this] {
        if (m_session)
            m_session->drafts().keep(mineId(), otherId(), m_composer->text());
    });
}

// Together with mineId this names the draft, so both must follow the same side: for a customer the
// other one is the shop, for a shop the customer.
const QString &ChatScreenParts::otherId() const
{
    return isCustomer(m_options.side) ? m_options.shopId : m_options.customerId;
}

const QString &ChatScreenParts::mineId() const
{
    return isCustomer(m_options.side) ? m_options.customerId : m_options.shopId;
}

void ChatScreenParts::start(bool live)
{
    kit::spawn(loadMessages(), "chat messages");
    if (live && m_session)
        m_session->followChat(*m_view->feed(), m_options.side);
    // Messages stored while the channel was away may not have been delivered, so a rejoin reads
    // the list again. This is connected whether or not the chat is live.
    connect(m_view->feed(), &ConversationFeed::rejoined, this,
            [this] { kit::spawn(loadMessages(), "chat messages after a rejoin"); });
}

QCoro::Task<> ChatScreenParts::loadMessages()
{
    const kit::Guard self(this);
    // A copy, so the calls can still be used if this object is destroyed during the wait.
    const Calls calls = m_options.calls;
    if (!calls.controller)
        co_return;
    QList<MessageModel> loaded;
    try {
        loaded = co_await calls.load();
    } catch (const std::exception &) {
        // A failed first load shows nothing and marks nothing read; the channel still delivers.
        co_return;
    }
    // Checked again after the wait, since the screen or the controller may have gone by then.
    if (!self || !calls.controller)
        co_return;
    // Rows the channel delivered while the read was under way stay, once each.
    m_view->feed()->applyLoaded(std::move(loaded));
    kit::spawn(calls.markRead(), "marking the chat read");
}

QCoro::Task<> ChatScreenParts::sendText()
{
    const QString text = m_composer->text().trimmed();
    // One text at a time: a second request before the first is answered would send the same text
    // again, as the composer still holds it.
    if (text.isEmpty() || m_sending || !m_options.calls.controller)
        co_return;
    const kit::Guard self(this);
    // These copies are for the case where the chat closes during the send: the members can no
    // longer be read then, yet the draft must still be found.
    const QPointer<Session> session = m_session;
    const Calls calls = m_options.calls;
    const QString mine = mineId();
    const QString other = otherId();
    setSending(true);
    std::optional<Failure> failure;
    try {
        co_await calls.send(text, std::nullopt);
    } catch (const std::exception &error) {
        // Only recorded here, because what to do with it depends on whether the screen still
        // exists.
        failure = Failure::of(error);
    }
    if (!self) {
        // Stored after the chat closed: its draft is no longer one.
        if (session && !failure)
            session->drafts().forgetIf(mine, other, text);
        co_return;
    }
    // Done after success and failure alike, or the check on m_sending would refuse every later
    // text.
    setSending(false);
    // The text stays in the composer, and in the draft, until the message is really stored.
    if (!failure)
        m_composer->clear();
    else
        AppSnackbar::error(refusedText(*failure));
}

void ChatScreenParts::setSending(bool sending)
{
    m_sending = sending;
    m_composer->setSending(sending);
}

QCoro::Task<> ChatScreenParts::sendImage()
{
    // Counted before the picker opens, so no picture is chosen or uploaded once the limit is
    // reached.
    if (m_view->imageCount() >= imageLimit) {
        AppSnackbar::error(Texts::imageLimitReached(AppLocalizations::current()));
        co_return;
    }
    const kit::Guard self(this);
    const QPointer<Session> session = m_session;
    const Calls calls = m_options.calls;
    const QString shopId = m_options.shopId;
    const QString customerId = m_options.customerId;
    try {
        const std::optional<QString> file = co_await Session::pickImage(session);
        // No file means nothing was picked, which ends the send without a message.
        if (!file || !self)
            co_return;
        const QString url = co_await Session::of(session).uploadMessageImage(customerId, *file, shopId);
        // If the screen closes during the upload, the picture is not sent as a message.
        if (!self || !calls.controller)
            co_return;
        co_await calls.send(std::nullopt, url);
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(refusedText(Failure::of(error)));
    }
}

ChatSnapshot ChatScreenParts::snapshot(const std::optional<QString> &messageId) const
{
    return {isCustomer(m_options.side), otherId(),         m_options.otherName, messageId,
            m_options.shopId,           m_view->messages()};
}

QCoro::Task<> ChatScreenParts::reportChat(std::optional<QString> messageId)
{
    const QPointer<Session> session = m_session;
    // The dialog keeps the language it opened in.
    const bool arabic = !AppLocalizations::current().isFrench();
    const bool customer = isCustomer(m_options.side);
    // Filled in before the dialog opens, so the snapshot shows the conversation as it stood when
    // the report began. Nothing after the wait reads this object, so the report can still be sent
    // once the chat has closed.
    ChatReport report;
    report.reporterId = mineId();
    report.reporterRole = customer ? UserRole::Customer : UserRole::Shop;
    report.targetUserId = otherId();
    report.targetRole = customer ? UserRole::Shop : UserRole::Customer;
    report.messageId = messageId;
    report.conversationWith = otherId();
    report.snapshot = snapshot(messageId);
    const QVariant reason = co_await kit::Overlay::instance().dialog(m_options.reportDialog(arabic));
    // Only a non-empty string counts as a reason; any other result of the dialog ends here with
    // nothing reported.
    if (reason.typeId() != QMetaType::QString || reason.toString().isEmpty())
        co_return;
    report.reason = reason.toString();
    try {
        co_await Session::of(session).reportChat(std::move(report));
        AppSnackbar::success(Texts::chatReported.pick(arabic));
    } catch (const std::exception &) {
        AppSnackbar::error(Texts::errorOccurred.pick(arabic));
    }
}

QStringList ChatScreenParts::reportReasons(bool arabic)
{
    return {Texts::chatReasonAbuse.pick(arabic), Texts::chatReasonInappropriate.pick(arabic),
            Texts::chatReasonScam.pick(arabic), Texts::chatReasonSpam.pick(arabic),
            Texts::chatReasonOther.pick(arabic)};
}
