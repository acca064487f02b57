// Daily limits hold when the notes arrive at once: each is counted after the one before it.
#include "world.h"

#include <QJsonObject>

using namespace rulestest;

namespace {

// Sends 20 identical notes from one customer together, then checks both the rows stored and the
// replies refused, so that neither a surplus row nor a wrongly worded refusal gets through.
TEST_F(WorldTest, DailyLimitsHoldAgainstNotesSentAtOnce)
{
    struct Case
    {
        const char *name;
        const char *table;
        QString body;
        const char *lockedTable;
        const char *stored; // how many the day may hold
    };
    const QList<Case> cases{
        {"feedback notes", "user_feedback", R"({"user_id": "{CUST}", "message": "note"})", "user_feedback", "3"},
        {"image messages", "messages",
         R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}", "image_url": )"
         R"("{STORAGE}message-images/{A}/{CUST}/a.jpg"})",
         "messages", "10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Rows already in the table would be included in the final count, so it starts empty.
        su(QStringLiteral("delete from %1").arg(QLatin1String(c.table)));
        QList<BatchCall> calls;
        for (int i = 0; i < 20; ++i)
            calls.append({"customer", "POST", QStringLiteral("/rest/v1/") + QLatin1String(c.table), c.body});
        // An access exclusive lock blocks even plain reads in Postgres, so no call can count the
        // day's notes while it is held.
        const QList<Reply> answers =
            atOnce(calls, QStringLiteral("lock table public.%1 in access exclusive mode").arg(QLatin1String(c.lockedTable)));
        int refused = 0;
        for (const Reply &r : answers) {
            const QString outcome = outcomeOf(r);
            if (outcome != "ok") {
                ++refused;
                EXPECT_EQ(outcome, "rate_limited") << r.body.constData();
            }
        }
        EXPECT_EQ(one(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))), QLatin1String(c.stored));
        // For feedback 20 - 3 = 17 must be refused, for images 20 - 10 = 10.
        EXPECT_EQ(refused, 20 - QByteArray(c.stored).toInt());
    }
}

} // namespace
