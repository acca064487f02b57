// Which delivered changes of the notifications table ask the device to check its session.
#include "data/repositories/notifications_repository.h"

#include "supabase/realtime.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fills the payload by hand with the event name and the new row, so decode runs without a
// connection. Text that is not a JSON object would give an empty newRecord, since
// QJsonDocument::object() returns an empty object then.
supabase::PostgresChangePayload change(const QString &event, const QString &row)
{
    supabase::PostgresChangePayload payload;
    payload.eventType = event;
    payload.newRecord = QJsonDocument::fromJson(row.toUtf8()).object();
    return payload;
}

} // namespace

TEST(NotificationChangeTest, NewSecuritySessionCheckAsksForOne)
{
    EXPECT_TRUE(NotificationsRepository::decode(
                    change(u"INSERT"_s, uR"({"type":"security","data":{"action":"session_check"}})"_s))
                    .asksSessionCheck);
}

TEST(NotificationChangeTest, OtherChangesDoNot)
{
    // This row asks for a check when inserted, as the test above shows, so the event name alone
    // decides the next two results.
    const QString check = uR"({"type":"security","data":{"action":"session_check"}})"_s;
    EXPECT_FALSE(NotificationsRepository::decode(change(u"UPDATE"_s, check)).asksSessionCheck);
    EXPECT_FALSE(NotificationsRepository::decode(change(u"DELETE"_s, check)).asksSessionCheck);
    EXPECT_FALSE(NotificationsRepository::decode(
                     change(u"INSERT"_s, uR"({"type":"order","data":{"action":"session_check"}})"_s))
                     .asksSessionCheck);
    EXPECT_FALSE(NotificationsRepository::decode(
                     change(u"INSERT"_s, uR"({"type":"security","data":{"action":"other"}})"_s))
                     .asksSessionCheck);
    // The data is a plain string here, not an object: it holds the right word, but no action key
    // to read it from.
    EXPECT_FALSE(NotificationsRepository::decode(
                     change(u"INSERT"_s, uR"({"type":"security","data":"session_check"})"_s))
                     .asksSessionCheck);
}
