/*
 * Works on the "notifications" table with one awaited request per call and keeps no rows of its
 * own. Reading turns the answer into models, while marking and removing only send filters and
 * report nothing back. Sending a notice is the exception: it goes through a server function and
 * not the table. The live path is separate: open() sets up a channel, and each change it delivers
 * passes through decode() before the caller's handler sees it.
 */
#include "data/repositories/notifications_repository.h"

#include "data/backend/supabase_service.h"
#include "data/repositories/backend_values.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString notificationsTable = u"notifications"_s;

} // namespace

NotificationsRepository::NotificationsRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<> NotificationsRepository::notify(QString userId, QString type, QString title, QString body,
                                              QJsonObject data)
{
    const QJsonObject request{{QStringLiteral("user_id"), userId},
                              {QStringLiteral("type"), type},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("data"), data}};
    SupabaseService functions(m_client);
    co_await functions.callFunction(QStringLiteral("notify"), request);
}

QCoro::Task<QList<NotificationModel>> NotificationsRepository::latest(QString userId)
{
    const supabase::PostgrestResponse response =
        co_await m_client->from(notificationsTable)
            .select(u"*"_s)
            .eq(u"user_id"_s, userId)
            .order(u"created_at"_s, backend_values::descending())
            .limit(100)
            .execute();
    const QJsonArray array = response.data.toArray();
    QList<NotificationModel> rows;
    rows.reserve(array.size());
    for (const QJsonValue &row : array)
        rows.append(NotificationModel::fromMap(row.toObject()));
    co_return rows;
}

QCoro::Task<> NotificationsRepository::markRead(QString id)
{
    co_await m_client->from(notificationsTable).update({{u"is_read"_s, true}}).eq(u"id"_s, id).execute();
}

QCoro::Task<> NotificationsRepository::markAllRead(QString userId)
{
    // Filtering on unread rows keeps the update from rewriting those already read.
    co_await m_client->from(notificationsTable)
        .update({{u"is_read"_s, true}})
        .eq(u"user_id"_s, userId)
        .eq(u"is_read"_s, false)
        .execute();
}

QCoro::Task<> NotificationsRepository::remove(QString id)
{
    co_await m_client->from(notificationsTable).delete_().eq(u"id"_s, id).execute();
}

QCoro::Task<> NotificationsRepository::removeAll(QString userId)
{
    co_await m_client->from(notificationsTable).delete_().eq(u"user_id"_s, userId).execute();
}

supabase::RealtimeChannel *NotificationsRepository::open(const QString &userId, ChangeHandler onChange)
{
    supabase::RealtimeChannel *channel = m_client->channel(u"notifications-"_s + userId);
    // The handler is moved into the lambda because it must outlive this call. It runs for inserts,
    // updates and deletes alike, so it also receives changes whose flag is false. It has to be
    // registered before subscribe() so that the subscription includes it.
    channel->onPostgresChanges(
        u"*"_s, u"public"_s, notificationsTable, u"user_id=eq."_s + userId,
        [onChange = std::move(onChange)](const supabase::PostgresChangePayload &p) { onChange(decode(p)); });
    channel->subscribe();
    return channel;
}

NotificationChange NotificationsRepository::decode(const supabase::PostgresChangePayload &payload)
{
    NotificationChange change;
    // Only a new row can ask for a check: marking an old security notice read arrives as an UPDATE
    // and must not ask again.
    if (payload.eventType != QLatin1String("INSERT"))
        return change;
    const QJsonObject &row = payload.newRecord;
    const QJsonValue data = row.value(u"data"_s);
    // All three conditions must hold: a "security" row whose data is null or names another action
    // leaves the flag false.
    change.asksSessionCheck = row.value(u"type"_s) == QLatin1String("security") && data.isObject() &&
                              data.toObject().value(u"action"_s) == QLatin1String("session_check");
    return change;
}
