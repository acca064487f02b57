// Realtime: Phoenix frames, and changes reaching only subscribers whose row rules allow them.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "test_schema.h"
#include "wait.h"

#include "gateway/pg.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace {

// Drives the realtime endpoint over real WebSockets and checks which database changes reach which
// subscriber, and with what content. A client connects, joins a topic with a token and a list of
// table bindings, and then the test writes rows through SQL on the backend and reads the resulting
// events. Incoming frames go into a per-client queue, and each wait takes the oldest frame with a
// given event name out of it, so the order of waits matters. Frames arrive only while an event
// loop runs, which the constructor and the waits provide. Absence is shown by a wait that runs
// out, usually after a heartbeat has been answered.
class Socket
{
public:
    explicit Socket(const QString &vsn = QStringLiteral("2.0.0"), QString key = {})
    {
        auto &b = testsupport::Backend::instance();
        // With no key given the client connects with the publishable key; a test passes another,
        // such as the service key, to connect with other rights.
        if (key.isEmpty())
            key = b.publishableKey();
        QUrl url = b.url();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=%2").arg(key, vsn));
        // The handler captures `this` and parses as text arrives, so both frame shapes land in one
        // queue: arrays for version 2.0.0, objects for 1.0.0.
        QObject::connect(&m_ws, &QWebSocket::textMessageReceived,
                         [this](const QString &t) { m_frames.append(QJsonDocument::fromJson(t.toUtf8())); });
        QEventLoop loop;
        QObject::connect(&m_ws, &QWebSocket::connected, &loop, &QEventLoop::quit);
        // Ends the wait when no connection comes within five seconds. The constructor reports no
        // failure itself, so callers check isOpen(). With `loop` as context, the timer is dropped
        // if the loop is gone before it fires.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        m_ws.open(url);
        loop.exec();
    }
    bool isOpen() const { return m_ws.state() == QAbstractSocket::ConnectedState; }
    void send(const QJsonArray &frame)
    {
        m_ws.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson()));
    }
    void sendV1(const QJsonObject &frame)
    {
        m_ws.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson()));
    }
    // Waits for a frame with this event (and ref, when given).
    QJsonDocument waitFor(const QString &event, int timeoutMs = 5000)
    {
        // Matches on the event name alone. Two frames of the same event are told apart by order of
        // arrival, so a test must take an earlier reply before it waits for a later one.
        QEventLoop loop;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.setSingleShot(true);
        timer.start(timeoutMs);
        // Each round searches the queue before it looks at the timer. A frame that came in during
        // another wait is found at once, and one that came in just as time ran out is still
        // returned.
        for (;;) {
            for (int i = 0; i < m_frames.size(); ++i) {
                const QJsonDocument d = m_frames[i];
                // A version 2 frame is [join ref, ref, topic, event, payload], so the event is at
                // index 3 and the payload at index 4. A shorter array gives an empty string here
                // and matches no named event.
                const QString e =
                    d.isArray() ? d.array().at(3).toString() : d.object()[QLatin1String("event")].toString();
                if (e == event) {
                    // Taking the frame out means that the next wait for the same event gets the
                    // next one. Frames with other names stay queued in their order.
                    m_frames.removeAt(i);
                    return d;
                }
            }
            // A null document means that time ran out. Tests use isNull() both ways: as a failure
            // where a frame is due, and as the expected result where none may come.
            if (!timer.isActive())
                return {};
            // Wakes the loop on the next message, whatever its event, and the queue is then
            // searched again. The connection serves once, so each round makes its own.
            QObject::connect(&m_ws, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit,
                             Qt::SingleShotConnection);
            loop.exec();
        }
    }
    // Sends the join without waiting for its answer; the caller waits for `phx_reply`. The refs
    // are the same for each join, so replies on one socket must be taken in turn. An empty token
    // leaves the connection's key as the only credential.
    void join(const QString &topic, const QString &token, const QJsonArray &changes)
    {
        send({"1", "1", topic, "phx_join",
              QJsonObject{{"config", QJsonObject{{"postgres_changes", changes}}}, {"access_token", token}}});
    }

private:
    QWebSocket m_ws;
    // Frames received but not yet taken by waitFor(), oldest first.
    QList<QJsonDocument> m_frames;
};

// Gives each test a freshly reset database with the test schema in it; tables that a single test
// needs are created in its body.
class RealtimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }
};

TEST_F(RealtimeTest, ChangesReachOnlyReadersOfTheRow)
{
    auto &b = testsupport::Backend::instance();
    // Both users have the same role and ask for the same table, so what sets them apart is the
    // ownership of the row.
    const auto owner = b.createUser("customer");
    const auto stranger = b.createUser("customer");
    Socket mine, theirs;
    ASSERT_TRUE(mine.isOpen() && theirs.isOpen());
    const QJsonArray all{QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_notes"}}};
    mine.join("realtime:notes-mine", owner.accessToken, all);
    theirs.join("realtime:notes-theirs", stranger.accessToken, all);
    const QJsonDocument reply = mine.waitFor("phx_reply");
    ASSERT_TRUE(reply.isArray());
    EXPECT_EQ(reply.array().at(4)[QLatin1String("status")].toString(), "ok");
    // The reply lists one id for each binding asked for. The change event names the bindings it
    // matched by these ids, which is compared below.
    const auto ids =
        reply.array().at(4)[QLatin1String("response")][QLatin1String("postgres_changes")].toArray();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_TRUE(ids.at(0)[QLatin1String("id")].isDouble());
    EXPECT_FALSE(theirs.waitFor("phx_reply").isNull());
    EXPECT_FALSE(mine.waitFor("system").isNull());

    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'hello')", {owner.id});
    QJsonDocument change = mine.waitFor("postgres_changes");
    ASSERT_TRUE(change.isArray());
    const QJsonObject data = change.array().at(4)[QLatin1String("data")].toObject();
    EXPECT_EQ(data[QLatin1String("type")].toString(), "INSERT");
    EXPECT_EQ(data[QLatin1String("record")][QLatin1String("body")].toString(), "hello");
    EXPECT_EQ(change.array().at(4)[QLatin1String("ids")].toArray().at(0), ids.at(0)[QLatin1String("id")]);

    // The row is gone once this commits, so the event has to carry its former values in
    // `old_record`.
    b.sql("DELETE FROM gw_notes WHERE owner = $1", {owner.id});
    change = mine.waitFor("postgres_changes");
    EXPECT_EQ(change.array().at(4)[QLatin1String("data")][QLatin1String("type")].toString(), "DELETE");
    EXPECT_EQ(change.array()
                  .at(4)[QLatin1String("data")][QLatin1String("old_record")][QLatin1String("body")]
                  .toString(),
              "hello");
    // The stranger got neither change; a heartbeat proves the socket is alive and drained.
    theirs.send({QJsonValue(), "9", "phoenix", "heartbeat", QJsonObject()});
    // The reply to the join was taken earlier, so this one can only answer the heartbeat.
    EXPECT_FALSE(theirs.waitFor("phx_reply").isNull());
    // Passes by running out of time, hence the short limit. A change queued during the earlier
    // waits would be found at once and fail the check.
    EXPECT_TRUE(theirs.waitFor("postgres_changes", 300).isNull());
}

// A channel gets the changes made after it joined, never one made before, however late the feed
// reads it: here the feed is held up on another channel's row rule until after the join.
TEST_F(RealtimeTest, AChangeMadeBeforeAChannelJoinedIsNotItsEvenWhenReadAfter)
{
    auto &b = testsupport::Backend::instance();
    // The policy on gw_gated reads gw_gate, so checking a gw_gated row as `authenticated` needs a
    // read lock on gw_gate. Whoever locks that table can hold the check up at will. Its single row
    // is true, so the rule passes once the lock is gone.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_gate (open boolean NOT NULL);
        INSERT INTO public.gw_gate VALUES (true);
        CREATE TABLE public.gw_gated (id int PRIMARY KEY);
        ALTER TABLE public.gw_gated ENABLE ROW LEVEL SECURITY;
        CREATE POLICY gw_gated_read ON public.gw_gated FOR SELECT TO authenticated
            USING ((SELECT bool_and(open) FROM public.gw_gate));
        GRANT SELECT ON public.gw_gate, public.gw_gated TO authenticated;
        CREATE TRIGGER gw_gated_changes AFTER INSERT OR UPDATE OR DELETE ON public.gw_gated
            FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();
    )"));
    const auto owner = b.createUser("customer");
    Socket early, late;
    ASSERT_TRUE(early.isOpen() && late.isOpen());
    early.join("realtime:gated", owner.accessToken,
               {QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_gated"}}});
    ASSERT_FALSE(early.waitFor("system").isNull());

    // The feed judges the next change for `early` and waits there on the gate's lock.
    backend::PgConnection gate(b.databaseConninfo());
    gate.command("BEGIN");
    // This mode conflicts even with the lock of a plain SELECT. It lasts until the transaction
    // ends, which is why the gate has a connection and a BEGIN of its own.
    gate.command("LOCK TABLE public.gw_gate IN ACCESS EXCLUSIVE MODE");
    b.sql("INSERT INTO gw_gated VALUES (1)");
    // Waits until a lock request on gw_gate is seen queued, which shows that the row check is
    // stuck. Without this, 'before' could be written while the feed was still free to read it
    // ahead of the join.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return b
            .sql("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE relation = 'public.gw_gate'::regclass "
                 "AND NOT granted) AS held")
            .at(0)[QLatin1String("held")]
            .toBool();
    }));
    // Committed before `late` joins, while the feed is still held up.
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'before')", {owner.id});
    late.join("realtime:notes", owner.accessToken,
              {QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_notes"}}});
    ASSERT_FALSE(late.waitFor("system").isNull());
    // Ending the transaction releases the lock and lets the feed go on to 'before', now that
    // `late` has joined.
    gate.command("ROLLBACK");
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'after')", {owner.id});

    EXPECT_FALSE(early.waitFor("postgres_changes").isNull()) << "the held-up change goes on";
    // Waits return the oldest event first, so if 'before' had been delivered it would show up here
    // in place of 'after'.
    const QJsonDocument first = late.waitFor("postgres_changes");
    ASSERT_TRUE(first.isArray());
    const QJsonObject data = first.array().at(4)[QLatin1String("data")].toObject();
    EXPECT_EQ(data[QLatin1String("type")].toString(), "INSERT");
    EXPECT_EQ(data[QLatin1String("record")][QLatin1String("body")].toString(), "after");
}

// A change its writer logged before a channel joined but committed after is the channel's: a read
// made as it joined could not see it.
TEST_F(RealtimeTest, AChangeCommittedAfterAChannelJoinedIsItsThoughLoggedBefore)
{
    auto &b = testsupport::Backend::instance();
    const auto owner = b.createUser("customer");
    // A separate connection keeps the transaction open across the join; the row stays invisible to
    // other connections until the COMMIT.
    backend::PgConnection writer(b.databaseConninfo());
    writer.command("BEGIN");
    writer.exec("INSERT INTO gw_notes (owner, body) VALUES ($1::uuid, 'in flight')", {owner.id.toUtf8()});
    Socket socket;
    ASSERT_TRUE(socket.isOpen());
    socket.join("realtime:notes", owner.accessToken,
                {QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_notes"}}});
    ASSERT_FALSE(socket.waitFor("system").isNull());
    // With the test above this fixes the rule: the commit, not the moment of logging, is what is
    // compared with the join.
    writer.command("COMMIT");

    const QJsonDocument first = socket.waitFor("postgres_changes");
    ASSERT_TRUE(first.isArray());
    const QJsonObject data = first.array().at(4)[QLatin1String("data")].toObject();
    EXPECT_EQ(data[QLatin1String("record")][QLatin1String("body")].toString(), "in flight");
}

TEST_F(RealtimeTest, FiltersLeaveTokensAndVersionOne)
{
    auto &b = testsupport::Backend::instance();
    const auto owner = b.createUser("customer");
    Socket v1(QStringLiteral("1.0.0"));
    ASSERT_TRUE(v1.isOpen());
    // The quotes in the filter keep the comma inside a value: the list holds `a,b` and `c`, not
    // three items.
    v1.sendV1({{"topic", "realtime:f"},
               {"event", "phx_join"},
               {"ref", "1"},
               {"payload",
                QJsonObject{
                    {"access_token", owner.accessToken},
                    {"config", QJsonObject{{"postgres_changes",
                                            QJsonArray{QJsonObject{{"event", "INSERT"},
                                                                   {"schema", "public"},
                                                                   {"table", "gw_notes"},
                                                                   {"filter", "body=in.(\"a,b\",c)"}}}}}}}}});
    const QJsonDocument reply = v1.waitFor("phx_reply");
    ASSERT_TRUE(reply.isObject());
    EXPECT_EQ(reply.object()[QLatin1String("payload")][QLatin1String("status")].toString(), "ok");
    // 'zzz' is in neither item and comes first, so if the filter let it through it would be the
    // first event. 'a,b' matches only if the quoted item is read whole.
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'zzz'), ($1, 'a,b')", {owner.id});
    const QJsonDocument change = v1.waitFor("postgres_changes");
    ASSERT_TRUE(change.isObject());
    EXPECT_EQ(change
                  .object()[QLatin1String("payload")][QLatin1String("data")][QLatin1String("record")]
                           [QLatin1String("body")]
                  .toString(),
              "a,b");
    EXPECT_TRUE(v1.waitFor("postgres_changes", 300).isNull());

    v1.sendV1({{"topic", "realtime:f"},
               {"event", "access_token"},
               {"ref", "2"},
               {"payload", QJsonObject{{"access_token", "bad.token.here"}}}});
    EXPECT_FALSE(v1.waitFor("phx_close").isNull());
    // The bad token has already closed the channel, so leaving the topic finds nothing to leave
    // and the reply says so.
    v1.sendV1({{"topic", "realtime:f"}, {"event", "phx_leave"}, {"ref", "3"}, {"payload", QJsonObject()}});
    const QJsonDocument unmatched = v1.waitFor("phx_reply");
    EXPECT_EQ(unmatched.object()[QLatin1String("payload")][QLatin1String("response")][QLatin1String("reason")]
                  .toString(),
              "unmatched topic");

    Socket v2;
    // `like` is not accepted as a filter operator, and the join as a whole is answered with an
    // error.
    v2.join("realtime:bad", owner.accessToken,
            {QJsonObject{
                {"event", "*"}, {"schema", "public"}, {"table", "gw_notes"}, {"filter", "body=like.x"}}});
    EXPECT_EQ(v2.waitFor("phx_reply").array().at(4)[QLatin1String("status")].toString(), "error");
    b.advanceClock(4000);
    // No bindings are asked for, so no filter can be at fault: the error comes from the token,
    // which the clock has moved past its expiry.
    v2.join("realtime:late", owner.accessToken, {});
    EXPECT_EQ(v2.waitFor("phx_reply").array().at(4)[QLatin1String("status")].toString(), "error");
}

// A token is judged again at every change, not only when the channel was joined: once it has
// expired the channel is closed and sees nothing more.
TEST_F(RealtimeTest, ChannelEndsWhenItsTokenExpires)
{
    auto &b = testsupport::Backend::instance();
    const auto owner = b.createUser("customer");
    Socket socket;
    ASSERT_TRUE(socket.isOpen());
    socket.join("realtime:expiring", owner.accessToken,
                {QJsonObject{{"event", "INSERT"}, {"schema", "public"}, {"table", "gw_notes"}}});
    ASSERT_EQ(socket.waitFor("phx_reply").array().at(4)[QLatin1String("status")].toString(), "ok");
    ASSERT_FALSE(socket.waitFor("system").isNull());
    // Shows that the channel delivers with this token before the clock moves, so the later silence
    // is due to expiry.
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'before')", {owner.id});
    ASSERT_FALSE(socket.waitFor("postgres_changes").isNull());

    b.advanceClock(4000); // past the token's hour
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'after')", {owner.id});
    // The `system` frame of the join was taken above, so this is a new one, brought on by the
    // change just written.
    const QJsonDocument expired = socket.waitFor("system");
    EXPECT_EQ(expired.array().at(4)[QLatin1String("message")].toString(), "Token has expired");
    EXPECT_FALSE(socket.waitFor("phx_close").isNull());
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'later')", {owner.id});
    // The heartbeat is still answered: expiry ends the channel, not the socket. The last wait
    // would also find 'after' if it had been delivered, since no earlier wait took it.
    socket.send({QJsonValue(), "9", "phoenix", "heartbeat", QJsonObject()});
    EXPECT_FALSE(socket.waitFor("phx_reply").isNull());
    EXPECT_TRUE(socket.waitFor("postgres_changes", 300).isNull());
}

TEST_F(RealtimeTest, ChangesCarryOnlyTheColumnsTheSubscriberMayRead)
{
    auto &b = testsupport::Backend::instance();
    // gw_people has no row rule, only column grants, so what differs between readers is the
    // columns. gw_tags combines both: a row rule on `label`, and an `id` that the role may not
    // read.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_people (id int PRIMARY KEY, name text, email text, token text);
        GRANT SELECT (id, name) ON public.gw_people TO authenticated;
        -- The key itself hidden: the row rule must still decide from what the role may not see.
        CREATE TABLE public.gw_tags (id int PRIMARY KEY, label text);
        ALTER TABLE public.gw_tags ENABLE ROW LEVEL SECURITY;
        CREATE POLICY gw_tags_read ON public.gw_tags FOR SELECT TO authenticated USING (label <> 'hidden');
        GRANT SELECT (label) ON public.gw_tags TO authenticated;
        CREATE TRIGGER gw_people_changes AFTER INSERT OR UPDATE OR DELETE ON public.gw_people
            FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();
        CREATE TRIGGER gw_tags_changes AFTER INSERT OR UPDATE OR DELETE ON public.gw_tags
            FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();
    )"));
    const auto user = b.createUser("customer");
    // `full` connects with the service key and `anon` with the publishable key. Both join without
    // a user token, so their rights come from the key.
    Socket limited, full(QStringLiteral("2.0.0"), b.serviceKey()), probing, anon;
    ASSERT_TRUE(limited.isOpen() && full.isOpen() && probing.isOpen() && anon.isOpen());
    const QJsonArray people{QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_people"}}};
    // Two bindings on one channel: changes to either table arrive on the same topic, and the test
    // tells them apart by `table` in the data.
    limited.join("realtime:p", user.accessToken,
                 {people.at(0), QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "gw_tags"}}});
    full.join("realtime:p", QString(), people);
    // A filter on a hidden column would let its values be guessed one event at a time.
    probing.join("realtime:p", user.accessToken,
                 {QJsonObject{{"event", "*"},
                              {"schema", "public"},
                              {"table", "gw_people"},
                              {"filter", "email=eq.ann@example.com"}}});
    anon.join("realtime:p", QString(), people);
    // Even `probing` and `anon` are told "ok". Their lack of rights shows later as silence, not as
    // a refused join.
    for (Socket *s : {&limited, &full, &probing, &anon})
        ASSERT_EQ(s->waitFor("phx_reply").array().at(4)[QLatin1String("status")].toString(), "ok");

    auto dataOf = [](const QJsonDocument &d) { return d.array().at(4)[QLatin1String("data")].toObject(); };
    // Keeps the order of the `columns` list, so the comparisons below check the order as well as
    // the names.
    auto columnNames = [](const QJsonObject &data) {
        QStringList names;
        for (const QJsonValue &c : data[QLatin1String("columns")].toArray())
            names.append(c[QLatin1String("name")].toString());
        return names;
    };
    b.sql("INSERT INTO gw_people VALUES (1, 'Ann', 'ann@example.com', 'secret-token')");
    b.sql("UPDATE gw_people SET name = 'Anna' WHERE id = 1");

    QJsonObject seen = dataOf(limited.waitFor("postgres_changes"));
    EXPECT_EQ(seen[QLatin1String("record")].toObject(), (QJsonObject{{"id", 1}, {"name", "Ann"}}));
    EXPECT_EQ(columnNames(seen), (QStringList{"id", "name"}));
    seen = dataOf(limited.waitFor("postgres_changes"));
    EXPECT_EQ(seen[QLatin1String("record")].toObject(), (QJsonObject{{"id", 1}, {"name", "Anna"}}));
    // The former row is cut down to the readable columns too; otherwise an update would reveal
    // what the new record leaves out.
    EXPECT_EQ(seen[QLatin1String("old_record")].toObject(), (QJsonObject{{"id", 1}, {"name", "Ann"}}));

    const QJsonObject all = dataOf(full.waitFor("postgres_changes"));
    EXPECT_EQ(all[QLatin1String("record")][QLatin1String("email")].toString(), "ann@example.com");
    EXPECT_EQ(all[QLatin1String("record")][QLatin1String("token")].toString(), "secret-token");
    EXPECT_EQ(columnNames(all), (QStringList{"id", "name", "email", "token"}));

    // The hidden row is written first, so it would be the next event if the row rule let it
    // through.
    b.sql("INSERT INTO gw_tags VALUES (1, 'hidden'), (2, 'shown')");
    seen = dataOf(limited.waitFor("postgres_changes"));
    EXPECT_EQ(seen[QLatin1String("table")].toString(), "gw_tags");
    // The record has no `id`, although it is the primary key, because the role was granted `label`
    // alone.
    EXPECT_EQ(seen[QLatin1String("record")].toObject(), (QJsonObject{{"label", "shown"}}));

    // Nothing else reached anyone: the hidden tag, the probe on the hidden column, the role
    // without rights. A heartbeat answered after the changes proves each socket is drained.
    for (Socket *s : {&limited, &probing, &anon}) {
        s->send({QJsonValue(), "9", "phoenix", "heartbeat", QJsonObject()});
        EXPECT_FALSE(s->waitFor("phx_reply").isNull());
        // `full` is left out of this loop because its UPDATE event is still unread in its queue
        // and would fail this check.
        EXPECT_TRUE(s->waitFor("postgres_changes", 300).isNull());
    }
}

} // namespace
