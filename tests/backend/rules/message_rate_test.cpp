// Messages have a rate no person typing reaches: one message a request, at most 30 a minute and
// 500 a day from one sender to one conversation, the rest refused as images past their 10 a day.
#include "world.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rulestest;

namespace {

class MessageRate : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        su("delete from messages");
    }
    QJsonObject text(const QString &from, const QString &content) const
    {
        return QJsonObject{{"shop_id", idOf("shopA")},
                           {"customer_id", idOf("customer")},
                           {"sender_id", idOf(from)},
                           {"content", content}};
    }
    static QString json(const QJsonArray &rows) { return QString::fromUtf8(QJsonDocument(rows).toJson()); }
    static QString json(const QJsonObject &row) { return QString::fromUtf8(QJsonDocument(row).toJson()); }
    // One message of `who` (a party of the conversation) to the conversation; its outcome.
    QString send(const QString &who)
    {
        return outcomeOf(rest(who, "POST", "/rest/v1/messages", json(text(who, "hi"))));
    }
    QString stored(const QString &who)
    {
        return one(QStringLiteral("select count(*) from messages where sender_id = '%1'").arg(idOf(who)));
    }
};

TEST_F(MessageRate, OneRequestWritesOneMessage)
{
    for (const int rows : {200, 2}) {
        SCOPED_TRACE(rows);
        QJsonArray batch;
        for (int i = 0; i < rows; ++i)
            batch.append(text("customer", QString(1000, QLatin1Char('a' + i % 26))));
        const Reply r = rest("customer", "POST", "/rest/v1/messages", json(batch));
        EXPECT_EQ(r.status, 400) << r.body.left(300).constData();
        EXPECT_EQ(stored("customer"), "0");
    }
    const Reply two = rest("customer", "POST", "/rest/v1/messages",
                           json(QJsonArray{text("customer", "a"), text("customer", "b")}));
    EXPECT_EQ(outcomeOf(two), "invalid_data");
    EXPECT_EQ(send("customer"), "ok") << "one at a time goes";
}

TEST_F(MessageRate, ABurstIsHeldToThirtyAMinuteEvenSentAtOnce)
{
    const QString body = json(text("customer", "hi"));
    QList<BatchCall> calls;
    for (int i = 0; i < 36; ++i)
        calls.append({"customer", "POST", "/rest/v1/messages", body});
    int refused = 0;
    for (const Reply &r : atOnce(calls, "lock table public.messages in access exclusive mode")) {
        const QString outcome = outcomeOf(r);
        if (outcome != "ok") {
            ++refused;
            EXPECT_EQ(outcome, "rate_limited") << r.body.constData();
        }
    }
    EXPECT_EQ(stored("customer"), "30");
    EXPECT_EQ(refused, 6);
    EXPECT_EQ(send("shopA"), "ok") << "the other side's messages are its own";

    // A minute later the burst is over.
    su("update messages set created_at = created_at - interval '61 seconds'");
    EXPECT_EQ(send("customer"), "ok");
}

TEST_F(MessageRate, ADayHoldsFiveHundredFromOneSender)
{
    su("insert into messages (shop_id, customer_id, sender_id, content, created_at) "
       "select '{A}', '{CUST}', '{CUST}', 'x', now() - interval '2 hours' from generate_series(1, 499)");
    EXPECT_EQ(send("customer"), "ok");
    EXPECT_EQ(send("customer"), "rate_limited");
    EXPECT_EQ(stored("customer"), "500");
    EXPECT_EQ(send("shopA"), "ok");

    su("update messages set created_at = now() - interval '25 hours' where content = 'x'");
    EXPECT_EQ(send("customer"), "ok") << "a day later";
}

// A refusal says when the sender may write again: the whole seconds until every limit that
// refused the message lets one more through.
TEST_F(MessageRate, ARefusalCarriesTheSecondsUntilTheNextMessageGoes)
{
    struct Case
    {
        const char *name;
        QString seed; // the sender's messages before the one refused
        bool image;   // the refused message carries an image
        int seconds;  // the wait as of the seeding
    };
    const QString minute = QStringLiteral(
        "insert into messages (shop_id, customer_id, sender_id, content, created_at) select '{A}', '{CUST}',"
        " '{CUST}', 'm', now() - interval '20 seconds' + g * interval '10 milliseconds'"
        " from generate_series(1, 30) g");
    const QString day = QStringLiteral(
        "insert into messages (shop_id, customer_id, sender_id, content, created_at) select '{A}', '{CUST}',"
        " '{CUST}', 'd', now() - interval '20 hours' + g * interval '1 second'"
        " from generate_series(1, 500) g");
    const QString images = QStringLiteral(
        "insert into messages (shop_id, customer_id, sender_id, image_url, created_at)"
        " select '{A}', '{CUST}', '{CUST}',"
        " '{STORAGE}message-images/{A}/{CUST}/' || g || '.jpg',"
        " now() - interval '23 hours' from generate_series(1, 10) g");
    const Case cases[] = {
        // The oldest of the minute's 30 leaves it in about 40 seconds.
        {"thirty in the minute", minute, false, 41},
        // The oldest of the day's 500 leaves it in about 4 hours.
        {"five hundred in the day", day, false, 4 * 3600 + 1},
        {"ten images in the day", images, true, 3600},
        // Both limits hold: the later of the two.
        {"the minute and the day", minute + QStringLiteral(";") + QString(day).replace("500", "470"), false,
         4 * 3600 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        su("delete from messages");
        // The server's clock runs on while the request travels: the wait told is the one as of
        // the seeding, less the whole seconds that went by since, never more.
        QElapsedTimer sinceSeeded;
        sinceSeeded.start();
        su(c.seed);
        QJsonObject row = text("customer", "hi");
        const QString folder =
            QStringLiteral("{STORAGE}message-images/%1/%2/")
                .arg(idOf("shopA"), idOf("customer"));
        if (c.image)
            row.insert("image_url", folder + "new.jpg");
        const Reply r = rest("customer", "POST", "/rest/v1/messages", json(row));
        ASSERT_EQ(outcomeOf(r), "rate_limited") << r.body.constData();
        bool whole = false;
        const int seconds = r.json().object().value("details").toString().toInt(&whole);
        ASSERT_TRUE(whole) << r.body.constData();
        EXPECT_LE(seconds, c.seconds);
        EXPECT_GE(seconds, c.seconds - int(sinceSeeded.elapsed() / 1000) - 1);
    }
}

} // namespace
