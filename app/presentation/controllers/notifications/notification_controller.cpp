/*
 * Keeps one user's notifications as a local list and reads it again on each channel event, rejoin
 * and return to the foreground. Changes are made in the list first and written to the backend
 * afterwards. Two counters tie reads and writes together: load() drops the rows it read when a
 * local change or a running write overlapped the read. A channel event may also ask for a session
 * check, which signs the user out when the refresh fails. The send() functions stand apart from
 * the list: they post a notice and log a failure instead of passing it on.
 */
#include "presentation/controllers/notifications/notification_controller.h"

#include "data/repositories/live_channel.h"
#include "data/repositories/notifications_repository.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcNotify, "korvani.notifications")
} // namespace

NotificationController::NotificationController(supabase::Client *backend, QString userId, QObject *parent)
    : kit::Controller(parent), m_backend(backend), m_userId(std::move(userId))
{}

NotificationController::~NotificationController() = default;

supabase::Client *NotificationController::userClient() const
{
    // Null as soon as the session no longer speaks for this user, which stops loading, subscribing
    // and the changes to the whole list.
    return Session::speaksFor(m_backend, m_userId) ? m_backend.data() : nullptr;
}

void NotificationController::onInit()
{
    // The connection is kept so that onClose() can cut it; a later return to the foreground would
    // otherwise open a channel again.
    m_lifecycle = connect(&kit::Lifecycle::instance(), &kit::Lifecycle::stateChanged, this,
                          [this](kit::Lifecycle::State state) { didChangeAppLifecycleState(state); });
    _startLoadAndSubscribe();
}

void NotificationController::onClose()
{
    disconnect(m_lifecycle);
    _closeChannel();
}

void NotificationController::didChangeAppLifecycleState(kit::Lifecycle::State state)
{
    // Events may have been missed in the background, so the list is read again and the channel
    // replaced.
    if (state == kit::Lifecycle::State::Foreground)
        _startLoadAndSubscribe();
}

void NotificationController::_startLoadAndSubscribe()
{
    kit::spawn(load(), "notifications load");
    _subscribe();
}

// Marks a backend write of a local change as running; its end counts as one more change.
class NotificationWrite
{
public:
    explicit NotificationWrite(NotificationController *controller) : m_controller(controller)
    {
        // A count and not a flag, since several writes can run at once.
        ++controller->m_writesInFlight;
    }
    ~NotificationWrite()
    {
        // The controller may be destroyed while the write is awaited. The destructor runs when the
        // write succeeds and when it throws, so the count is given back either way.
        if (m_controller) {
            --m_controller->m_writesInFlight;
            // A load that began during the write finds a changed number here, even if no write is
            // running by the time its rows arrive.
            ++m_controller->m_localEdits;
        }
    }
    NotificationWrite(const NotificationWrite &) = delete;
    NotificationWrite &operator=(const NotificationWrite &) = delete;

private:
    QPointer<NotificationController> m_controller;
};

QCoro::Task<> NotificationController::load()
{
    const kit::Guard self(this);
    supabase::Client *client = userClient();
    if (!client)
        co_return;
    loading = true;
    // A read that started before a local change (read mark, deletion) would bring the old rows
    // back; it is dropped, and the change's own channel event reloads.
    const quint64 edits = m_localEdits;
    const bool overlapsWrite = m_writesInFlight > 0;
    QList<NotificationModel> rows;
    try {
        rows = co_await NotificationsRepository(*client).latest(m_userId);
    } catch (...) {
        // Members may be touched only while the controller lives; the failure goes on to the
        // caller in both cases.
        if (self)
            loading = false;
        throw;
    }
    if (!self)
        co_return;
    // Example: a load starts at edit 4, markRead() raises it to 5, and the rows arriving then are
    // dropped because they may still show the notification as unread.
    if (edits == m_localEdits && !overlapsWrite && m_writesInFlight == 0)
        items = std::move(rows);
    loading = false;
}

QCoro::Task<> NotificationController::markRead(QString id)
{
    QList<NotificationModel> list = items();
    const auto found =
        std::find_if(list.begin(), list.end(), [&id](const NotificationModel &n) { return n.id() == id; });
    // An unknown or already read notification causes neither a local change nor a backend write.
    if (found == list.end() || found->isRead())
        co_return;
    *found = found->copyWith(true);
    // Raised before the list changes and before the wait, so that a load already under way drops
    // its rows.
    ++m_localEdits;
    items = std::move(list);
    if (supabase::Client *client = m_backend.data()) {
        const NotificationWrite write(this);
        // A failed write reaches the caller, and the local mark is not taken back; it stays until
        // a later load replaces the list.
        co_await NotificationsRepository(*client).markRead(id);
    }
}

QCoro::Task<> NotificationController::markAllRead()
{
    // Without a client speaking for this user the local list stays untouched too.
    if (!userClient())
        co_return;
    ++m_localEdits;
    items.update([](QList<NotificationModel> &list) {
        for (NotificationModel &n : list)
            n = n.copyWith(true);
    });
    if (supabase::Client *client = m_backend.data()) {
        const NotificationWrite write(this);
        co_await NotificationsRepository(*client).markAllRead(m_userId);
    }
}

QCoro::Task<> NotificationController::remove(QString id)
{
    // Counted and sent to the backend even when the list does not hold the id, since the row may
    // exist there.
    ++m_localEdits;
    items.update([&id](QList<NotificationModel> &list) {
        list.removeIf([&id](const NotificationModel &n) { return n.id() == id; });
    });
    if (supabase::Client *client = m_backend.data()) {
        const NotificationWrite write(this);
        co_await NotificationsRepository(*client).remove(id);
    }
}

QCoro::Task<> NotificationController::clearAll()
{
    if (!userClient())
        co_return;
    ++m_localEdits;
    items = QList<NotificationModel>{};
    if (supabase::Client *client = m_backend.data()) {
        const NotificationWrite write(this);
        co_await NotificationsRepository(*client).removeAll(m_userId);
    }
}

int NotificationController::unreadCount() const
{
    return int(std::count_if(items().cbegin(), items().cend(),
                             [](const NotificationModel &n) { return !n.isRead(); }));
}

void NotificationController::_closeChannel()
{
    // Cleared before the removal starts, so the same channel is not handed to removeChannel()
    // twice.
    supabase::RealtimeChannel *open = std::exchange(m_channel, nullptr);
    if (open && m_backend.data())
        kit::spawn(m_backend.data()->removeChannel(open), "closing the notifications channel");
}

void NotificationController::_subscribe()
{
    supabase::Client *client = userClient();
    if (!client)
        return;
    // _subscribe() runs at start and on each return to the foreground; without this close, older
    // channels would stay open and each event would load the list several times.
    _closeChannel();
    m_channel = NotificationsRepository(*client).open(
        m_userId, [this](const NotificationChange &change) { _onChange(change); });
    // What arrived while the link was down was never delivered.
    onRejoin(m_channel, [this] { kit::spawn(load(), "notifications load after a rejoin"); });
}

void NotificationController::_onChange(const NotificationChange &change)
{
    // The change is not merged into the list: the event only triggers a fresh read, and its
    // content matters to the session check alone.
    kit::spawn(load(), "notifications load");
    kit::spawn(_maybeSessionCheck(change), "session check");
}

QCoro::Task<> NotificationController::_maybeSessionCheck(NotificationChange change)
{
    if (!change.asksSessionCheck)
        co_return;
    supabase::Client *client = m_backend.data();
    if (!client)
        co_return;
    bool refreshed = true;
    try {
        // The refresh is itself the check: if it goes through, the session still holds and nothing
        // else happens.
        co_await client->auth().refreshSession();
    } catch (...) {
        // Said by what follows: the session no longer holds, so the user is signed out.
        qCInfo(lcNotify) << "session check failed; signing out";
        // Only noted here, because C++ does not allow co_await inside a catch handler; the
        // sign-out follows below.
        refreshed = false;
    }
    if (refreshed)
        co_return;
    if (auto *auth = kit::Registry::instance().find<AuthController>())
        co_await auth->logout();
}

// The arguments are taken by value so that they live in the coroutine across its waits, whatever
// becomes of the caller's own.
QCoro::Task<> NotificationController::send(QPointer<supabase::Client> client, QString userId, QString type,
                                           QString title, QString body, QVariantMap data)
{
    try {
        // Thrown to be caught below, so a missing client is logged like any other failure and the
        // caller sees none.
        if (!client)
            throw std::logic_error("a notice was sent without a backend client");
        NotificationsRepository repository(*client);
        co_await repository.notify(userId, type, title, body, QJsonObject::fromVariantMap(data));
    } catch (const std::exception &failure) {
        // A notice follows a change that stood and was said; the other side sees the change itself.
        qCDebug(lcNotify) << "notify" << type << "not sent:" << failure.what();
    } catch (...) {
        // As above.
        qCDebug(lcNotify) << "notify" << type << "not sent";
    }
}

QCoro::Task<> NotificationController::send(QPointer<supabase::Client> client, NotificationMessage message)
{
    co_await send(std::move(client), std::move(message.userId), std::move(message.type),
                  std::move(message.title), std::move(message.body), std::move(message.data));
}
