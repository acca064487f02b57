#pragma once

#include "data/models/notification_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace supabase {
class Client;
class RealtimeChannel;
struct PostgresChangePayload;
} // namespace supabase

// One live change of a user's notifications, as much of it as the app acts on.
struct NotificationChange
{
    // A newly stored "security" notice asking the device to check its session.
    bool asksSessionCheck = false;
};

// The "notifications" rows of one user and the live channel that follows them.
class NotificationsRepository
{
public:
    explicit NotificationsRepository(supabase::Client &client);

    // The user's newest 100, newest first.
    QCoro::Task<QList<NotificationModel>> latest(QString userId);
    QCoro::Task<> markRead(QString id);
    QCoro::Task<> markAllRead(QString userId);
    QCoro::Task<> remove(QString id);
    QCoro::Task<> removeAll(QString userId);

    // Has the "notify" server function store and push a notice to `userId` (its sender checked there).
    QCoro::Task<> notify(QString userId, QString type, QString title, QString body, QJsonObject data);

    using ChangeHandler = std::function<void(const NotificationChange &)>;
    // Every change of the user's rows, opened (subscribing) on this client; the caller owns it.
    supabase::RealtimeChannel *open(const QString &userId, ChangeHandler onChange);

    static NotificationChange decode(const supabase::PostgresChangePayload &payload);

private:
    supabase::Client *m_client;
};
