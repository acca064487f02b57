// Realtime over a scripted Phoenix server: join frames, change delivery, heartbeats missed,
// a socket dropped mid-stream, rejoin, reconnect back-off, token pushes, leave, v1 frames and
// malformed frames. Every wait of the client runs on a manual clock.
#include "manual_clock.h"
#include "scripted_server.h"
#include "test_util.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace supabase;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;
using testutil::await;
using testutil::eventually;

namespace {

// Text that is not a JSON array gives an empty array, and reading past its end gives an undefined
// value. The handlers can thus index a frame without checking its length.
QJsonArray frame(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QString encode(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A Phoenix server in miniature: answers joins with ids in request order and, unless told
// otherwise, heartbeats.
class RealtimeTest : public ::testing::Test
{
protected:
    RealtimeTest()
    {
        // A version 2 frame is the array [join ref, ref, topic, event, payload], which is what the
        // indexes 0 to 4 mean throughout these tests. Replies must echo the refs so that the
        // client can match them to its requests.
        server.onWsMessage = [this](QWebSocket *socket, const QString &message) {
            const QJsonArray f = frame(message);
            const QString event = f.at(3).toString();
            // With answerHeartbeats off the message is still recorded by the server, but gets no
            // reply.
            if (event == QLatin1String("heartbeat") && answerHeartbeats) {
                socket->sendTextMessage(
                    encode({QJsonValue::Null, f.at(1), QStringLiteral("phoenix"), QStringLiteral("phx_reply"),
                            QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                        {QStringLiteral("response"), QJsonObject{}}}}));
            } else if (event == QLatin1String("phx_join")) {
                ++joins;
                QJsonArray changes;
                // Restarts at 100 for each join, so the first binding has id 100 and the second
                // 101, after a rejoin too. The ids given to pushChange rely on this.
                int id = 100;
                for (const QJsonValue &binding : f.at(4)
                                                     .toObject()
                                                     .value(QStringLiteral("config"))
                                                     .toObject()
                                                     .value(QStringLiteral("postgres_changes"))
                                                     .toArray()) {
                    QJsonObject entry = binding.toObject();
                    // The entry is a copy of the requested binding with the id added. The client
                    // compares the confirmed bindings with those it asked for, so the other fields
                    // go back unchanged.
                    entry.insert(QStringLiteral("id"), id++);
                    changes.append(entry);
                }
                socket->sendTextMessage(
                    encode({f.at(0), f.at(1), f.at(2), QStringLiteral("phx_reply"),
                            QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                        {QStringLiteral("response"),
                                         QJsonObject{{QStringLiteral("postgres_changes"), changes}}}}}));
            }
        };
        // Created in the body, once the server, the clock and the handler are ready, because
        // options() reads the clock.
        client = std::make_unique<Client>(server.url(), QStringLiteral("sb_publishable_k"), options());
    }

    // The defaults: heartbeat 25 s, join time-out 10 s, back-off 1, 2, 5, 10 s.
    ClientOptions options() const
    {
        ClientOptions o;
        // The tests compare the list of armed timers exactly, so token refresh is kept out of it.
        o.auth.autoRefreshToken = false;
        o.clock = clock;
        return o;
    }

    // Returns the raw text of the recorded client messages with this event, in order of arrival.
    // Nothing is cleared, so counts grow through a test: the third heartbeat makes the size 3.
    QStringList sent(const QString &event) const
    {
        QStringList out;
        for (const QString &message : server.wsMessages)
            if (frame(message).at(3).toString() == event)
                out << message;
        return out;
    }

    // Sends a change for one binding id on the topic of subscribeShop(). Both refs are null
    // because the frame answers no request. The table always reads "orders", even for id 101,
    // whose binding names payments: the id picks the binding.
    void pushChange(int id, const QString &type, const QJsonObject &record)
    {
        server.sendWs(encode({QJsonValue::Null, QJsonValue::Null, QStringLiteral("realtime:shop-1"),
                              QStringLiteral("postgres_changes"),
                              QJsonObject{{QStringLiteral("ids"), QJsonArray{id}},
                                          {QStringLiteral("data"),
                                           QJsonObject{{QStringLiteral("type"), type},
                                                       {QStringLiteral("schema"), QStringLiteral("public")},
                                                       {QStringLiteral("table"), QStringLiteral("orders")},
                                                       {QStringLiteral("commit_timestamp"),
                                                        QStringLiteral("2026-05-01T09:30:12.345Z")},
                                                       {QStringLiteral("record"), record},
                                                       {QStringLiteral("errors"), QJsonValue::Null}}}}}));
    }

    // The order of the two bindings matters: orders gets id 100 and fills changes, payments gets
    // 101 and fills inserts. Both are added before subscribe() because the join frame carries
    // them.
    RealtimeChannel *subscribeShop()
    {
        RealtimeChannel *channel = client->channel(QStringLiteral("shop-1"));
        channel
            ->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("orders"),
                                QStringLiteral("shop_id=eq.7f0c"),
                                [this](const PostgresChangePayload &p) { changes << p; })
            .onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("payments"),
                               {}, [this](const PostgresChangePayload &p) { inserts << p; });
        channel->subscribe([this](ChannelStatus status, const QString &) { statuses << status; });
        return channel;
    }

    // Declared before the client, so it is destroyed after it and outlives the client's socket.
    ScriptedServer server;
    // Time moves only when a test calls advance(), so a delay can be checked to the millisecond
    // without waiting for it.
    std::shared_ptr<testutil::ManualClock> clock =
        std::make_shared<testutil::ManualClock>(QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC));
    std::unique_ptr<Client> client;
    bool answerHeartbeats = true;
    // Counts the joins that the fixture's handler answered. A test whose own handler swallows a
    // join has to count with sent() instead.
    int joins = 0;
    QList<PostgresChangePayload> changes, inserts;
    // Statuses of the channels made by subscribeShop(), oldest first. They pile up until a test
    // clears them, hence the checks on count() after a rejoin.
    QList<ChannelStatus> statuses;
};

TEST_F(RealtimeTest, JoinsWithBindingsAndDeliversMatchingChanges)
{
    RealtimeChannel *channel = subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Joined);

    const QUrlQuery query(client->realtime().endpointUrl());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("apikey")), QStringLiteral("sb_publishable_k"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("vsn")), QStringLiteral("2.0.0"));
    EXPECT_EQ(client->realtime().endpointUrl().path(), QStringLiteral("/realtime/v1/websocket"));

    const QJsonArray join = frame(sent(QStringLiteral("phx_join")).value(0));
    // A join opens its own sequence, so its ref doubles as the join ref that later frames of the
    // channel carry.
    EXPECT_EQ(join.at(0), join.at(1));
    EXPECT_EQ(join.at(2).toString(), QStringLiteral("realtime:shop-1"));
    const QJsonObject payload = join.at(4).toObject();
    // With no session signed in, the API key stands in as the access token.
    EXPECT_EQ(payload.value(QStringLiteral("access_token")).toString(), QStringLiteral("sb_publishable_k"));
    const QJsonArray bindings = payload.value(QStringLiteral("config"))
                                    .toObject()
                                    .value(QStringLiteral("postgres_changes"))
                                    .toArray();
    ASSERT_EQ(bindings.size(), 2);
    // Compares the whole object, so an extra or missing key fails as well.
    EXPECT_EQ(bindings.at(0).toObject(),
              (QJsonObject{{QStringLiteral("event"), QStringLiteral("*")},
                           {QStringLiteral("schema"), QStringLiteral("public")},
                           {QStringLiteral("table"), QStringLiteral("orders")},
                           {QStringLiteral("filter"), QStringLiteral("shop_id=eq.7f0c")}}));

    // Three changes in a row, the last one serving as a marker. Frames on one socket arrive in
    // order, so once p2 is in, the UPDATE for id 101 has been handled too, and a size of 1 proves
    // that it was dropped.
    pushChange(100, QStringLiteral("UPDATE"), {{QStringLiteral("id"), QStringLiteral("a1")}});
    pushChange(101, QStringLiteral("UPDATE"),
               {{QStringLiteral("id"), QStringLiteral("p1")}}); // INSERT-only binding
    pushChange(101, QStringLiteral("INSERT"), {{QStringLiteral("id"), QStringLiteral("p2")}});
    ASSERT_TRUE(eventually([&] { return inserts.size() == 1; }));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].eventType, QStringLiteral("UPDATE"));
    EXPECT_EQ(changes[0].newRecord.value(QStringLiteral("id")).toString(), QStringLiteral("a1"));
    EXPECT_EQ(changes[0].commitTimestamp, QStringLiteral("2026-05-01T09:30:12.345Z"));
    EXPECT_EQ(inserts[0].newRecord.value(QStringLiteral("id")).toString(), QStringLiteral("p2"));
}

TEST_F(RealtimeTest, MalformedFramesAreIgnored)
{
    subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // The frames break at different depths: no JSON, too few elements, an object where version 2
    // wants an array, a number as payload, wrong types for ids and data, and a reply that matches
    // no request.
    for (const char *junk :
         {"not json", "[1,2]", R"({"topic":5})", R"([null,null,"realtime:shop-1","postgres_changes",7])",
          R"([null,null,"realtime:shop-1","postgres_changes",{"ids":"x","data":[]}])",
          R"([null,null,"realtime:shop-1","phx_reply",{"status":"ok","response":null}])"})
        server.sendWs(QString::fromLatin1(junk));
    // A valid change sent after the junk shows that the socket and the channel survived it. An
    // empty record is fine for a DELETE.
    pushChange(100, QStringLiteral("DELETE"), {});
    ASSERT_TRUE(eventually([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes[0].eventType, QStringLiteral("DELETE"));
}

TEST_F(RealtimeTest, DroppedSocketReconnectsAndRejoins)
{
    subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    server.dropWs();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::ChannelError); }));
    // The list holds the reconnect delay alone: the 25 s heartbeat timer went away with the
    // socket.
    EXPECT_EQ(clock->armed(), std::vector<std::chrono::milliseconds>{1s}) << "the first reconnect delay";
    clock->advance(1s);
    // Waits for both sides, since the server counts the join before the client has read the reply.
    ASSERT_TRUE(eventually([&] { return joins == 2 && statuses.count(ChannelStatus::Subscribed) == 2; }));
    EXPECT_EQ(server.wsConnections, 2);
    // The rejoin handed out ids from 100 again, so this reaches the orders binding through the new
    // join.
    pushChange(100, QStringLiteral("INSERT"), {});
    EXPECT_TRUE(eventually([&] { return changes.size() == 1; }));
}

TEST_F(RealtimeTest, MissedHeartbeatsDropTheLink)
{
    subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // Joining sends no heartbeat; the first is due a full interval later.
    EXPECT_TRUE(sent(QStringLiteral("heartbeat")).isEmpty());
    clock->advance(25s);
    ASSERT_TRUE(eventually([&] { return sent(QStringLiteral("heartbeat")).size() == 1; }));
    const QJsonArray beat = frame(sent(QStringLiteral("heartbeat")).value(0));
    EXPECT_TRUE(beat.at(0).isNull());
    EXPECT_EQ(beat.at(2).toString(), QStringLiteral("phoenix"));
    // The reply travels ahead of this change on the same socket: once the change is in, so is it.
    pushChange(100, QStringLiteral("INSERT"), {});
    ASSERT_TRUE(eventually([&] { return changes.size() == 1; }));
    // The first heartbeat is known to be answered by now, so this step sends the second instead of
    // dropping the link.
    clock->advance(25s);
    ASSERT_TRUE(eventually([&] { return sent(QStringLiteral("heartbeat")).size() == 2; }));
    EXPECT_EQ(server.wsConnections, 1) << "answered heartbeats keep the link";
    EXPECT_FALSE(statuses.contains(ChannelStatus::ChannelError));

    // One heartbeat left unanswered for a whole interval: the link is dead even if TCP has not
    // noticed, so the socket is dropped and reconnected after the first back-off delay.
    answerHeartbeats = false;
    // Another marker: the reply to the second heartbeat is ahead of this change. Stepping the
    // clock before that reply is read would make the second heartbeat count as missed, one
    // interval too early.
    pushChange(100, QStringLiteral("INSERT"), {});
    ASSERT_TRUE(eventually([&] { return changes.size() == 2; }));
    // Sends the third heartbeat, the one that gets no answer. The link has to last until the next
    // interval ends.
    clock->advance(25s);
    ASSERT_TRUE(eventually([&] { return sent(QStringLiteral("heartbeat")).size() == 3; }));
    EXPECT_TRUE(client->realtime().isConnected());
    // Stops 1 ms short of the interval to show that the link is not dropped early; the next step
    // completes the 25 s.
    clock->advance(25s - 1ms);
    EXPECT_TRUE(client->realtime().isConnected());
    clock->advance(1ms);
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::ChannelError); }));
    EXPECT_FALSE(client->realtime().isConnected());
    EXPECT_EQ(sent(QStringLiteral("heartbeat")).size(), 3) << "no heartbeat on a dead link";
    // The first back-off delay; the client then opens a second socket and joins again.
    clock->advance(1s);
    ASSERT_TRUE(eventually([&] { return server.wsConnections == 2 && joins == 2; }));
}

TEST_F(RealtimeTest, ReconnectBacksOffOneTwoFiveTenSeconds)
{
    // Nothing listens on the port: every attempt is refused at once.
    client = std::make_unique<Client>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testutil::closedPort())),
                                      QStringLiteral("k"), options());
    int attempts = 0;
    // A refused connection also ends in disconnected, so the signal counts failed attempts.
    QObject::connect(&client->realtime(), &Realtime::disconnected, [&] { ++attempts; });
    client->channel(QStringLiteral("shop-1"))->subscribe();
    ASSERT_TRUE(eventually([&] { return attempts == 1; }));
    // The last delay appears twice to show that the back-off stays at 10 s once it gets there.
    for (const std::chrono::milliseconds delay : {1s, 2s, 5s, 10s, 10s}) {
        SCOPED_TRACE(delay.count());
        // One timer and no more: without a connection there is no heartbeat to wait for.
        ASSERT_EQ(clock->armed(), std::vector{delay});
        clock->advance(delay - 1ms);
        // armed() reports the delay as it was requested, not the time left. After 999 ms of the
        // first delay it still reads 1 s.
        EXPECT_EQ(clock->armed(), std::vector{delay}) << "not before its time";
        const int before = attempts;
        clock->advance(1ms);
        // The refusal comes from the real network stack, so the test waits for it in the event
        // loop although the clock has already moved.
        ASSERT_TRUE(eventually([&] { return attempts == before + 1; }));
    }
    // Leaving the last channel stops trying.
    await(client->removeChannel(client->realtime().channels().value(0)));
    // An empty list means that neither a reconnect nor a rejoin is still pending.
    EXPECT_TRUE(clock->armed().empty());
}

TEST_F(RealtimeTest, RefreshedTokenIsPushedToJoinedChannels)
{
    subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // Answers the HTTP request behind setSession(), which trades the refresh token for a session
    // holding "at-new".
    server.handler = [](const auto &) {
        return ScriptedResponse::json(
            200, R"({"access_token":"at-new","refresh_token":"rt","expires_in":3600,"user":{"id":"u"}})");
    };
    await(client->auth().setSession(QStringLiteral("rt-0")));
    // The push goes out on the open socket and arrives later, so it has to be awaited separately
    // from setSession().
    ASSERT_TRUE(eventually([&] { return !sent(QStringLiteral("access_token")).isEmpty(); }));
    const QJsonArray push = frame(sent(QStringLiteral("access_token")).value(0));
    EXPECT_EQ(push.at(2).toString(), QStringLiteral("realtime:shop-1"));
    EXPECT_EQ(push.at(4).toObject().value(QStringLiteral("access_token")).toString(),
              QStringLiteral("at-new"));
}

TEST_F(RealtimeTest, LeaveAndRemove)
{
    RealtimeChannel *channel = subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    await(client->removeChannel(channel));
    // Closed is reported by the time the removal finishes, while the leave frame may still be on
    // its way to the server, hence the wait below.
    EXPECT_EQ(statuses.last(), ChannelStatus::Closed);
    ASSERT_TRUE(eventually([&] { return !sent(QStringLiteral("phx_leave")).isEmpty(); }));
    EXPECT_TRUE(client->realtime().channels().isEmpty());
    // With no channel left the client closes the socket by itself.
    EXPECT_TRUE(eventually([&] { return !client->realtime().isConnected(); }));
}

TEST_F(RealtimeTest, TheCloseOfALeftChannelSparesANewOneOfTheSameTopic)
{
    // The server closes a left channel after the leave, naming the join it belonged to.
    auto answer = server.onWsMessage;
    // The fixture's handler is captured by value because this assignment replaces it. It runs
    // first, so joins are still answered as usual.
    server.onWsMessage = [answer](QWebSocket *socket, const QString &message) {
        answer(socket, message);
        const QJsonArray f = frame(message);
        // The close repeats the join ref of the leave frame. That ref is what ties it to the first
        // channel, since both channels use the same topic.
        if (f.at(3).toString() == QLatin1String("phx_leave"))
            socket->sendTextMessage(
                encode({f.at(0), f.at(1), f.at(2), QStringLiteral("phx_close"), QJsonObject{}}));
    };
    client->channel(QStringLiteral("keep"))->subscribe(); // keeps the socket open
    RealtimeChannel *first = subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // Left and opened again in one turn, as a controller does on a new session.
    auto removal = client->removeChannel(first);
    // Drops what the first channel has reported so far, so that the wait below cannot be met by
    // its old Subscribed.
    statuses.clear();
    RealtimeChannel *second = subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // A close matched by topic alone would hit the new channel and show up here as Closed.
    EXPECT_FALSE(statuses.contains(ChannelStatus::Closed));
    EXPECT_EQ(second->state(), RealtimeChannel::State::Joined);
}

TEST_F(RealtimeTest, AChannelOpenedWhileTheLastOneClosesTheSocketJoinsWithoutBackOff)
{
    RealtimeChannel *first = subscribeShop();
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    await(client->removeChannel(first)); // the last channel: the socket starts closing
    // Clears the first channel's Subscribed, which would otherwise end the next wait at once.
    statuses.clear();
    subscribeShop();
    // No clock step: the reopening must not wait for a reconnect delay.
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // Two connections show that the new channel got a fresh socket and did not join on the closing
    // one.
    EXPECT_EQ(server.wsConnections, 2);
}

TEST_F(RealtimeTest, JoinErrorAndBindingMismatch)
{
    // Replies "ok" but confirms a binding on table "other", while the channel asks for "orders".
    // The error must therefore come from the client's own comparison, not from the reply's status.
    server.onWsMessage = [](QWebSocket *socket, const QString &message) {
        const QJsonArray f = frame(message);
        if (f.at(3).toString() == QLatin1String("phx_join"))
            socket->sendTextMessage(encode(
                {f.at(0), f.at(1), f.at(2), QStringLiteral("phx_reply"),
                 QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                             {QStringLiteral("response"),
                              QJsonObject{{QStringLiteral("postgres_changes"),
                                           QJsonArray{QJsonObject{
                                               {QStringLiteral("id"), 1},
                                               {QStringLiteral("event"), QStringLiteral("*")},
                                               {QStringLiteral("schema"), QStringLiteral("public")},
                                               {QStringLiteral("table"), QStringLiteral("other")}}}}}}}}));
    };
    QString error;
    RealtimeChannel *channel = client->channel(QStringLiteral("x"));
    channel->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("orders"), {},
                               {});
    // Keeps the text of ChannelError alone, so a Subscribed would leave error empty and the wait
    // below would run out.
    channel->subscribe([&](ChannelStatus status, const QString &text) {
        if (status == ChannelStatus::ChannelError)
            error = text;
    });
    ASSERT_TRUE(eventually([&] { return !error.isEmpty(); }));
    EXPECT_TRUE(error.contains(QLatin1String("mismatch")));
}

TEST_F(RealtimeTest, UnansweredJoinTimesOutAndChannelCrashRejoins)
{
    auto answer = server.onWsMessage;
    bool ignoreFirstJoin = true;
    // Swallows the first join and passes everything else on. The flag doubles as the sign that the
    // join has reached the server.
    server.onWsMessage = [&](QWebSocket *socket, const QString &message) {
        if (ignoreFirstJoin && frame(message).at(3).toString() == QLatin1String("phx_join")) {
            ignoreFirstJoin = false;
            return;
        }
        answer(socket, message);
    };
    subscribeShop();
    // The join has to be out before the clock moves, or its time-out would not be running yet.
    ASSERT_TRUE(eventually([&] { return !ignoreFirstJoin; }));
    clock->advance(10s - 1ms);
    EXPECT_TRUE(statuses.isEmpty());
    clock->advance(1ms);
    // Compares the whole list: the time-out is reported once, with no ChannelError beside it.
    ASSERT_EQ(statuses, QList<ChannelStatus>{ChannelStatus::TimedOut});
    // The channel alone rejoins, after the first back-off delay.
    EXPECT_EQ(clock->armed(), (std::vector<std::chrono::milliseconds>{1s, 25s})) << "rejoin, heartbeat";
    // That makes 11 s in total, still short of the 25 s heartbeat, so only the rejoin falls due.
    clock->advance(1s);
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::Subscribed); }));
    // Counted from the recorded messages, because joins missed the swallowed one and stands at 1.
    EXPECT_EQ(sent(QStringLiteral("phx_join")).size(), 2);

    // Takes the ref of the latest join, so that the crash below names the join now in force.
    const QString joinRef = frame(sent(QStringLiteral("phx_join")).last()).at(0).toString();
    server.sendWs(encode({joinRef, QJsonValue::Null, QStringLiteral("realtime:shop-1"),
                          QStringLiteral("phx_error"), QJsonObject{}}));
    ASSERT_TRUE(eventually([&] { return statuses.contains(ChannelStatus::ChannelError); }));
    // The time-out had already used the 1 s step. Without the reset the next delay would be 2 s.
    EXPECT_EQ(clock->armed().front(), 1s) << "a successful join reset the back-off";
    clock->advance(1s);
    // The list was not cleared: it now holds TimedOut, Subscribed, ChannelError and Subscribed,
    // hence the count of 2.
    ASSERT_TRUE(eventually([&] { return statuses.count(ChannelStatus::Subscribed) == 2; }));
    EXPECT_EQ(server.wsConnections, 1); // the socket stayed; only the channel rejoined
}

// Version 1 frames are objects with named fields instead of arrays, so this test brings its own
// handler and does without the fixture. It checks no delays and leaves the clock at its default.
TEST(RealtimeV1, ObjectFrames)
{
    ScriptedServer server;
    ClientOptions options;
    options.auth.autoRefreshToken = false;
    options.realtime.vsn = QStringLiteral("1.0.0");
    Client client(server.url(), QStringLiteral("k"), options);
    bool subscribed = false;
    // The reply carries no join_ref; the echoed ref is enough for the client to match it to the
    // join. An empty response is accepted because the channel asked for no bindings.
    server.onWsMessage = [](QWebSocket *socket, const QString &message) {
        const QJsonObject f = QJsonDocument::fromJson(message.toUtf8()).object();
        if (f.value(QStringLiteral("event")).toString() == QLatin1String("phx_join"))
            socket->sendTextMessage(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("topic"), f.value(QStringLiteral("topic"))},
                                          {QStringLiteral("event"), QStringLiteral("phx_reply")},
                                          {QStringLiteral("ref"), f.value(QStringLiteral("ref"))},
                                          {QStringLiteral("payload"),
                                           QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                       {QStringLiteral("response"), QJsonObject{}}}}})
                    .toJson(QJsonDocument::Compact)));
    };
    client.channel(QStringLiteral("plain"))->subscribe([&](ChannelStatus status, const QString &) {
        // Once true, the flag stays true whatever status follows.
        subscribed = subscribed || status == ChannelStatus::Subscribed;
    });
    ASSERT_TRUE(eventually([&] { return subscribed; }));
    // The join is the first message on the socket, so index 0 is the right one.
    const QJsonObject join = QJsonDocument::fromJson(server.wsMessages.value(0).toUtf8()).object();
    EXPECT_EQ(join.value(QStringLiteral("topic")).toString(), QStringLiteral("realtime:plain"));
    EXPECT_EQ(join.value(QStringLiteral("join_ref")), join.value(QStringLiteral("ref")));
    EXPECT_EQ(QUrlQuery(client.realtime().endpointUrl()).queryItemValue(QStringLiteral("vsn")),
              QStringLiteral("1.0.0"));
}

} // namespace
