#pragma once

#include "core/services/notification_catalogue.h"
#include "data/models/notification_model.h"
#include "data/repositories/notifications_repository.h"

#include "kit/lifecycle.h"
#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// One user's in-app notifications, and the one way one user notifies another. The user's session
// makes it on first need and starts it (onInit), and closes it when it ends.
class NotificationController : public kit::Controller
{
    Q_OBJECT
public:
    // `backend`: the client the list and its channel use, null when start-up made none; `userId`:
    // the user whose notifications they are. The list is read, emptied or marked read as a whole,
    // and the channel opened, only while the client speaks for that user.
    NotificationController(supabase::Client *backend, QString userId, QObject *parent = nullptr);
    ~NotificationController() override;

    // The newest 100 notifications of the user, newest first.
    kit::Rx<QList<NotificationModel>> items;
    kit::Rx<bool> loading{false};

    void onInit() override;
    void onClose() override;
    void didChangeAppLifecycleState(kit::Lifecycle::State state);

    // Fails when the query fails; the list then stays as it was.
    QCoro::Task<> load();
    // Each changes the list first; the local change stays when the backend call then fails.
    QCoro::Task<> markRead(QString id);
    QCoro::Task<> markAllRead();
    QCoro::Task<> remove(QString id);
    QCoro::Task<> clearAll();
    int unreadCount() const;

    // The open channel (tests).
    supabase::RealtimeChannel *channel() const { return m_channel; }

    // Asks the "notify" server function, over the sender's `client`, to store the notification for
    // its recipient. Never fails: a refused or failed notice must not undo the sender's operation.
    static QCoro::Task<> send(QPointer<supabase::Client> client, QString userId, QString type, QString title,
                              QString body, QVariantMap data);
    static QCoro::Task<> send(QPointer<supabase::Client> client, NotificationMessage message);

private:
    void _subscribe();
    void _onChange(const NotificationChange &change);
    // The backend's "security" notice asking for a session check; a failed refresh logs out.
    QCoro::Task<> _maybeSessionCheck(NotificationChange change);
    void _closeChannel();
    void _startLoadAndSubscribe();

    // The client when it still speaks for the user; null otherwise.
    supabase::Client *userClient() const;

    QPointer<supabase::Client> m_backend;
    QString m_userId;
    QPointer<supabase::RealtimeChannel> m_channel;
    QMetaObject::Connection m_lifecycle;
    // Counts local changes and finished writes, so a read that overlaps one does not undo it.
    quint64 m_localEdits = 0;
    int m_writesInFlight = 0;
    friend class NotificationWrite;
};
