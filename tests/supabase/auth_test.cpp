// Sessions: restore, persist, refresh (manual, automatic on a moved clock, shared, failing),
// sign-out, PKCE and incoming links, error texts; and no token ever reaches the log.
#include "manual_clock.h"
#include "scripted_server.h"
#include "test_util.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/functions.h"
#include "supabase/spawn.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace supabase;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;
using testutil::await;

namespace {

// Seconds since the epoch. Session expiries and manual clock positions below are offsets from it,
// so the expiry arithmetic does not depend on the day the tests run.
const qint64 kNow = 1'800'000'000;

QDateTime at(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

// Builds the token answer the scripted server gives and also the text a store holds. expires_in
// stays 3600 whatever expiresAt is, so a test that passes kNow + 60 relies on expires_at deciding.
// The cast to double loses nothing: these values are far below 2^53.
QByteArray sessionJson(const QString &access, const QString &refresh, qint64 expiresAt)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("access_token"), access},
                                     {QStringLiteral("refresh_token"), refresh},
                                     {QStringLiteral("token_type"), QStringLiteral("bearer")},
                                     {QStringLiteral("expires_in"), 3600},
                                     {QStringLiteral("expires_at"), double(expiresAt)},
                                     {QStringLiteral("user"),
                                      QJsonObject{{QStringLiteral("id"), QStringLiteral("u-1")}}}})
        .toJson(QJsonDocument::Compact);
}

// Gives each test a fresh scripted server, an in-memory store, a clock standing at kNow and a
// client wired to all three. The constructor body reads server.url() and clock, which works
// because members are initialized before the body runs.
class AuthTest : public ::testing::Test
{
protected:
    AuthTest()
    {
        store = std::make_shared<MemoryLocalStorage>();
        ClientOptions options;
        options.timeout = 2s;
        options.auth.localStorage = store;
        // With the ticker off, a request is sent only when a test asks for one, so exact request
        // counts can be checked. Tests of the ticker build their own client.
        options.auth.autoRefreshToken = false;
        options.clock = clock;
        client = std::make_unique<Client>(server.url(), QStringLiteral("sb_publishable_k"), options);
        // Connected before any test calls initialize(), so InitialSession is recorded too.
        QObject::connect(&client->auth(), &Auth::authStateChanged,
                         [this](const AuthState &state) { events.push_back(state.event); });
    }

    ScriptedServer server;
    std::shared_ptr<MemoryLocalStorage> store;
    // Shared with the client: setNow() or advance() here moves the time the client sees.
    std::shared_ptr<testutil::ManualClock> clock = std::make_shared<testutil::ManualClock>(at(kNow));
    std::unique_ptr<Client> client;
    std::vector<AuthChangeEvent> events;
};

TEST_F(AuthTest, RestoresStoredSessionAndDropsDamagedOne)
{
    store->value =
        QString::fromUtf8(sessionJson(QStringLiteral("at-old"), QStringLiteral("rt-old"), kNow - 10));
    // Copied before initialize(), to show that a restore does not rewrite the stored text.
    const std::optional<QString> stored = store->value;
    await(client->initialize());
    EXPECT_EQ(store->value, stored) << "reading the store leaves it as it was";
    ASSERT_TRUE(client->auth().currentSession());
    // Kept even though expired: the app decides what to show; refresh comes later.
    EXPECT_EQ(client->auth().currentSession()->accessToken, QStringLiteral("at-old"));
    EXPECT_EQ(client->auth().currentUser()->id, QStringLiteral("u-1"));
    // The comparison is with the whole list: one event, and no refresh attempt, although the token
    // ran out ten seconds before kNow.
    EXPECT_EQ(events, std::vector{AuthChangeEvent::InitialSession});

    // Three kinds of damage: text that is no JSON, a session without refresh token and expiry, and
    // an expiry that is not a number.
    for (const char *damaged : {"{not json", R"({"access_token":"a"})",
                                R"({"access_token":"a","refresh_token":"r","expires_in":"x"})"}) {
        // A store and client for each case, so one case cannot leave a session or an erased value
        // to the next.
        auto otherStore = std::make_shared<MemoryLocalStorage>();
        otherStore->value = QString::fromLatin1(damaged);
        ClientOptions options;
        options.auth.localStorage = otherStore;
        options.auth.autoRefreshToken = false;
        Client other(server.url(), QStringLiteral("k"), options);
        await(other.initialize());
        EXPECT_FALSE(other.auth().currentSession()) << damaged;
        // Damaged text is erased from the store as well as ignored.
        EXPECT_FALSE(otherStore->value) << damaged;
    }
}

// A refresh token alone is enough for setSession(): the client trades it for a full session,
// stores that, and from then on signs table and function requests with the new access token.
TEST_F(AuthTest, SetSessionPersistsAndSignsRequests)
{
    // Answers are queued before the call they belong to, since await() returns only when the call
    // is done.
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
    await(client->auth().setSession(QStringLiteral("rt-0")));
    const RecordedRequest token = server.requests.last();
    EXPECT_EQ(token.target, "/auth/v1/token?grant_type=refresh_token");
    EXPECT_EQ(token.body, R"({"refresh_token":"rt-0"})");
    EXPECT_EQ(token.header("x-supabase-api-version"), "2024-01-01");
    // There is no session yet, so the publishable key stands in as the bearer.
    EXPECT_EQ(token.header("authorization"), "Bearer sb_publishable_k");
    EXPECT_EQ(events, std::vector{AuthChangeEvent::SignedIn});
    ASSERT_TRUE(store->value);
    EXPECT_EQ(QJsonDocument::fromJson(store->value->toUtf8())
                  .object()
                  .value(QStringLiteral("access_token"))
                  .toString(),
              QStringLiteral("at-1"));

    server.enqueue(ScriptedResponse::json(200, "[]"));
    await(client->from(QStringLiteral("t")).select().execute());
    EXPECT_EQ(server.requests.last().header("authorization"), "Bearer at-1");
    server.enqueue(ScriptedResponse::json(200, "{}"));
    await(client->functions().invoke(QStringLiteral("f")));
    EXPECT_EQ(server.requests.last().header("authorization"), "Bearer at-1");
}

// Moves the clock to either side of the refresh margin and calls checkExpiry() by hand, as the
// fixture's client has no ticker.
TEST_F(AuthTest, AutomaticRefreshFollowsTheClock)
{
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
    await(client->auth().setSession(QStringLiteral("rt-0")));
    clock->setNow(at(kNow + 3600 - 120)); // two minutes left: not yet
    await(client->auth().checkExpiry());
    // Still only the request made by setSession(): 120 seconds left is more than the 60 second
    // margin.
    EXPECT_EQ(server.requests.size(), 1);
    // 30 seconds left is inside the margin, so the next check must refresh.
    clock->setNow(at(kNow + 3600 - 30));
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-2"), QStringLiteral("rt-2"), kNow + 7200)));
    await(client->auth().checkExpiry());
    // The refresh sends the token the server handed out last, not the rt-0 the session began with.
    EXPECT_EQ(server.requests.last().body, R"({"refresh_token":"rt-1"})");
    EXPECT_EQ(client->auth().currentSession()->accessToken, QStringLiteral("at-2"));
    EXPECT_EQ(events.back(), AuthChangeEvent::TokenRefreshed);
    EXPECT_TRUE(store->value->contains(QLatin1String("rt-2")));
}

TEST_F(AuthTest, ConcurrentRefreshesShareOneRequest)
{
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
    await(client->auth().setSession(QStringLiteral("rt-0")));
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-2"), QStringLiteral("rt-2"), kNow + 7200)));
    // A QCoro task starts running when it is called, so the first refresh is already under way
    // when the second call is made and can join it.
    auto first = client->auth().refreshSession();
    auto second = client->auth().refreshSession();
    EXPECT_EQ(await(std::move(first)).accessToken, QStringLiteral("at-2"));
    EXPECT_EQ(await(std::move(second)).accessToken, QStringLiteral("at-2"));
    // One request for setSession() and one for both refreshes.
    EXPECT_EQ(server.requests.size(), 2);
}

// Separates failures that leave the session alone (a 503, a dropped connection) from a refusal
// that ends it. checkExpiry() throws for none of them; an explicit refreshSession() does throw.
TEST_F(AuthTest, FailingRefresh)
{
    // Expiry at kNow + 60 is exactly the margin, so each check below refreshes without the clock
    // being moved.
    server.enqueue(
        ScriptedResponse::json(200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 60)));
    await(client->auth().setSession(QStringLiteral("rt-0")));

    // Server trouble keeps the session for the next tick.
    server.enqueue(ScriptedResponse::text(503, "down", "Service Unavailable"));
    await(client->auth().checkExpiry());
    EXPECT_TRUE(client->auth().currentSession());
    // Drops the connection without an answer, so this failure has no HTTP status at all.
    server.handler = [](const auto &) {
        ScriptedResponse dropped;
        dropped.dropImmediately = true;
        return dropped;
    };
    await(client->auth().checkExpiry());
    EXPECT_TRUE(client->auth().currentSession());
    // With the handler gone, the next check meets the queued 400 instead of another dropped
    // connection.
    server.handler = nullptr;

    // A refused refresh token ends it.
    server.enqueue(ScriptedResponse::json(
        400, R"({"code":"refresh_token_already_used","message":"Invalid Refresh Token: Already Used"})"));
    await(client->auth().checkExpiry());
    EXPECT_FALSE(client->auth().currentSession());
    // The store is emptied along with the session, so a restart cannot restore the refused token.
    EXPECT_FALSE(store->value);
    EXPECT_EQ(events.back(), AuthChangeEvent::SignedOut);

    server.enqueue(ScriptedResponse::json(
        400,
        R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token: Refresh Token Not Found"})"));
    // The session is gone by now, so the refresh token is passed in. try and catch are used
    // instead of EXPECT_THROW because the error's text is compared as well.
    try {
        await(client->auth().refreshSession(QStringLiteral("rt-x")));
        ADD_FAILURE() << "refresh should fail";
    } catch (const AuthException &error) {
        EXPECT_EQ(error.toString(),
                  QStringLiteral("AuthException(message: Invalid Refresh Token: Refresh Token "
                                 "Not Found, statusCode: 400, code: refresh_token_not_found)"));
    }
}

// Runs sign-in against the different shapes an error body can take and compares the resulting
// text. The last two cases answer 200 and must still fail, since no usable session can be read
// from them.
TEST_F(AuthTest, AuthErrorForms)
{
    struct Case
    {
        ScriptedResponse response;
        const char *text;
    };
    // The code is taken from whichever field holds it as text: in the second case "code" is the
    // number 400, so error_code gives it, and in the third it comes from "error". With an empty
    // body the status phrase becomes the message and the code is null.
    const std::vector<Case> cases{
        {ScriptedResponse::json(400,
                                R"({"code":"invalid_credentials","message":"Invalid login credentials"})"),
         "AuthException(message: Invalid login credentials, statusCode: 400, code: invalid_credentials)"},
        {ScriptedResponse::json(
             400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"),
         "AuthException(message: Invalid login credentials, statusCode: 400, code: invalid_credentials)"},
        {ScriptedResponse::json(
             400, R"({"error":"invalid_request","error_description":"refresh_token required"})"),
         "AuthException(message: refresh_token required, statusCode: 400, code: invalid_request)"},
        {ScriptedResponse::text(500, "", "Internal Server Error"),
         "AuthException(message: Internal Server Error, statusCode: 500, code: null)"},
        {ScriptedResponse::json(200, R"({"access_token":"only"})"),
         "AuthException(message: malformed session: missing tokens or expiry, statusCode: null, code: "
         "invalid_session)"},
        {ScriptedResponse::json(200, "[1]"),
         "AuthException(message: invalid JSON in auth response, statusCode: 200, code: invalid_response)"},
    };
    for (const Case &c : cases) {
        server.enqueue(c.response);
        try {
            await(
                client->auth().signInWithPassword(QStringLiteral("a@example.com"), QStringLiteral("secret")));
            ADD_FAILURE() << c.text;
        } catch (const AuthException &error) {
            EXPECT_EQ(error.toString().toStdString(), std::string(c.text));
        }
    }
    // Not even the answers with status 200 may leave a session behind.
    EXPECT_FALSE(client->auth().currentSession());
}

// Signs in and out twice, once with a proper answer and once with the connection dropped. The
// outcome for the app must be the same both times, and signOut() must not throw.
TEST_F(AuthTest, SignOutIsLocalAndAlwaysForgets)
{
    for (bool serverFails : {false, true}) {
        server.enqueue(ScriptedResponse::json(
            200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
        await(client->auth().setSession(QStringLiteral("rt-0")));
        ScriptedResponse answer = ScriptedResponse::text(204, "", "No Content");
        // false sends the 204, true cuts the connection before it.
        answer.dropImmediately = serverFails;
        server.enqueue(answer);
        await(client->auth().signOut());
        const auto &logout = server.requests.last();
        EXPECT_EQ(logout.target, "/auth/v1/logout?scope=local");
        // The logout request must still carry the user's token, so the session may be forgotten
        // only after the token has been taken from it.
        EXPECT_EQ(logout.header("authorization"), "Bearer at-1");
        EXPECT_FALSE(client->auth().currentSession());
        EXPECT_FALSE(store->value);
        EXPECT_EQ(events.back(), AuthChangeEvent::SignedOut);
    }
    server.enqueue(ScriptedResponse::json(200, "[]"));
    await(client->from(QStringLiteral("t")).select().execute());
    // Without a session, requests go back to the publishable key.
    EXPECT_EQ(server.requests.last().header("authorization"), "Bearer sb_publishable_k");
}

// Follows one PKCE sign-in: the client keeps the verifier and gives out only the challenge, the
// link brings a code, and the exchange sends code and verifier together. Error links and links of
// other kinds come after.
TEST_F(AuthTest, PkceExchangeAndIncomingLinks)
{
    const PkceParams params = await(client->auth().prepareCodeChallenge());
    EXPECT_EQ(params.codeChallengeMethod, QStringLiteral("s256"));

    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-p"), QStringLiteral("rt-p"), kNow + 3600)));
    const QUrl link(QStringLiteral("korvani://login-callback?code=abc-123"));
    EXPECT_TRUE(Auth::isAuthLink(link));
    await(client->auth().getSessionFromUrl(link));
    // A reference into the server's list, so it is read before another request is made.
    const auto &exchange = server.requests.last();
    EXPECT_EQ(exchange.target, "/auth/v1/token?grant_type=pkce");
    const QJsonObject body = QJsonDocument::fromJson(exchange.body).object();
    EXPECT_EQ(body.value(QStringLiteral("auth_code")).toString(), QStringLiteral("abc-123"));
    const QByteArray verifier = body.value(QStringLiteral("code_verifier")).toString().toLatin1();
    // 43 characters is the shortest verifier PKCE allows.
    EXPECT_GE(verifier.size(), 43);
    // Hashing the verifier that was sent must give the challenge handed out earlier. SHA-256
    // yields 32 bytes, which are 44 characters in base64 and 43 once the padding is dropped.
    EXPECT_EQ(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
              params.codeChallenge.toLatin1());
    EXPECT_EQ(client->auth().currentSession()->accessToken, QStringLiteral("at-p"));
    EXPECT_EQ(events.back(), AuthChangeEvent::SignedIn);

    // The verifier is single use.
    EXPECT_THROW(await(client->auth().exchangeCodeForSession(QStringLiteral("again"))), AuthException);

    try {
        await(client->auth().getSessionFromUrl(QUrl(QStringLiteral(
            "korvani://cb?error=access_denied&error_code=otp_expired&error_description=Link+expired"))));
        ADD_FAILURE() << "error link accepted";
    } catch (const AuthException &error) {
        // The link carries both error and error_code; the more specific error_code is the one
        // kept.
        EXPECT_EQ(error.code, QStringLiteral("otp_expired"));
    }
    // This link has neither code nor error. handleIncomingLink() answers false for it and does not
    // throw, so the app can go on to treat it as its own.
    EXPECT_FALSE(Auth::isAuthLink(QUrl(QStringLiteral("korvani://shop/KV-1234-ABCD"))));
    EXPECT_FALSE(
        await(client->auth().handleIncomingLink(QUrl(QStringLiteral("korvani://shop/KV-1234-ABCD")))));
}

TEST_F(AuthTest, TimerRefreshesAnExpiredSessionRestoredAtStart)
{
    auto expiredStore = std::make_shared<MemoryLocalStorage>();
    expiredStore->value =
        QString::fromUtf8(sessionJson(QStringLiteral("at-old"), QStringLiteral("rt-old"), kNow - 5));
    // autoRefreshToken is left at its default, which turns the ticker on; the fixture's client has
    // it off.
    ClientOptions options;
    options.auth.localStorage = expiredStore;
    options.clock = clock;
    Client ticking(server.url(), QStringLiteral("k"), options);
    std::vector<AuthChangeEvent> seen;
    QObject::connect(&ticking.auth(), &Auth::authStateChanged,
                     [&](const AuthState &state) { seen.push_back(state.event); });
    // Answers any number of requests alike, so a needless second refresh would succeed and be
    // caught only by the request count at the end.
    server.handler = [](const RecordedRequest &) {
        return ScriptedResponse::json(
            200, sessionJson(QStringLiteral("at-new"), QStringLiteral("rt-new"), kNow + 3600));
    };
    await(ticking.initialize());
    // The first check needs no tick: it follows initialize() by one loop turn.
    ASSERT_TRUE(testutil::eventually([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector{AuthChangeEvent::InitialSession, AuthChangeEvent::TokenRefreshed}));
    EXPECT_EQ(server.requests.last().body, R"({"refresh_token":"rt-old"})");
    EXPECT_TRUE(expiredStore->value->contains(QLatin1String("at-new")));
    // Fresh again: later ticks leave it alone.
    clock->advance(30s);
    // 3570 seconds are left after the advance, far outside the margin.
    await(ticking.auth().checkExpiry());
    EXPECT_EQ(server.requests.size(), 1);
}

// Pins the moment of the timed refresh to the second: nothing with 61 seconds left, a request with
// 60. It then repeats the wait for the second token.
TEST_F(AuthTest, TickRefreshesAtExpiryMinusTheMargin)
{
    ClientOptions options;
    options.auth.localStorage = std::make_shared<MemoryLocalStorage>();
    options.clock = clock; // default tick 10 s, margin 60 s
    Client ticking(server.url(), QStringLiteral("k"), options);
    await(ticking.initialize());
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
    await(ticking.auth().setSession(QStringLiteral("rt-0")));
    // Exactly one timer is armed, so initialize() and setSession() together have not started two
    // tickers.
    ASSERT_EQ(clock->armed(), std::vector<std::chrono::milliseconds>{10s});

    // Ticks up to one second before expiry minus the margin send nothing.
    clock->advance(3600s - 60s - 1s);
    // The clock stands at 3539 seconds, with 61 left. Absence can only be shown by waiting for a
    // while, hence the short limit given here.
    EXPECT_FALSE(testutil::eventually([&] { return server.requests.size() > 1; }, 200));
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-2"), QStringLiteral("rt-2"), kNow + 7200)));
    // 3540 seconds is a multiple of the 10 second tick, so a tick falls on the very second at
    // which 60 are left. Another tick length or margin would need other numbers.
    clock->advance(1s);
    ASSERT_TRUE(testutil::eventually(
        [&] { return ticking.auth().currentSession()->accessToken == QStringLiteral("at-2"); }));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests.last().body, R"({"refresh_token":"rt-1"})");

    // The fresh token waits for its own margin; stopping the ticker stops the checks.
    clock->advance(3600s - 60s - 1s);
    // Now at 7079 seconds, with the new token running to 7200: 121 are left, so no third request.
    EXPECT_FALSE(testutil::eventually([&] { return server.requests.size() > 2; }, 200));
    ticking.auth().stopAutoRefresh();
    EXPECT_TRUE(clock->armed().empty());
}

TEST_F(AuthTest, FailureOfATimedCheckIsLoggedNotLost)
{
    // Static because a Qt message handler is a plain function pointer: the lambda may capture
    // nothing and can reach only static data. It is cleared because it outlives a single run of
    // the test.
    static QStringList logged;
    logged.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            // Other categories are skipped, so an unrelated message cannot upset the exact counts
            // below.
            if (QByteArray(context.category) == "korvani.supabase")
                logged << message;
        });
    // The counter belongs to the process, not to this client, so the test compares with its
    // earlier value.
    const int failures = supabase::spawnFailureCount();

    ClientOptions options;
    options.clock = clock;
    Client ticking(server.url(), QStringLiteral("k"), options);
    await(ticking.initialize());
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
    await(ticking.auth().setSession(QStringLiteral("rt-0")));
    // The clock fails only while advance() runs. The 10 second tick fires inside that call, which
    // is why the count can be checked right after it without waiting.
    clock->failNow = true;
    clock->advance(10s);
    clock->failNow = false;
    EXPECT_EQ(supabase::spawnFailureCount(), failures + 1);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], QStringLiteral("token refresh failed: clock unavailable"));

    // Work that fails after a suspension is caught just the same.
    supabase::spawn(
        []() -> QCoro::Task<> {
            // The suspension lets spawn() return before the throw. The lambda must not capture
            // anything: the closure dies at the end of this statement while its coroutine is still
            // to resume.
            co_await QCoro::sleepFor(1ms);
            // An int is no std::exception and has no what(), so the log can only speak of an
            // unknown exception.
            throw 42;
        }(),
        "late work");
    ASSERT_TRUE(testutil::eventually([&] { return logged.size() == 2; }));
    EXPECT_EQ(logged[1], QStringLiteral("late work failed with an unknown exception"));
    qInstallMessageHandler(previous);
}

// Guards against keeping a refresh's result in one shared place, where a later refresh could
// overwrite it before a waiting caller has read it.
TEST_F(AuthTest, OverlappingRefreshesEachGetTheirOwnOutcome)
{
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-1"), QStringLiteral("rt-1"), kNow + 3600)));
    await(client->auth().setSession(QStringLiteral("rt-0")));

    // The first refresh fails; while its waiter is still to resume, a second one starts and
    // succeeds. The waiter must report the failure it waited for.
    server.enqueue(ScriptedResponse::text(503, "down", "Service Unavailable"));
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-2"), QStringLiteral("rt-2"), kNow + 7200)));
    // Empty until the signal fires. It also limits the slot to one start: the second refresh
    // finishes with the same signal and would otherwise start a third.
    std::optional<QCoro::Task<Session>> second;
    const auto connection = QObject::connect(&client->auth(), &Auth::refreshFinished, [&] {
        if (!second)
            second.emplace(client->auth().refreshSession());
    });
    // first sends the request, and waiter joins it while it is in flight.
    auto first = client->auth().refreshSession();
    auto waiter = client->auth().refreshSession();
    EXPECT_THROW(await(std::move(first)), AuthException);
    EXPECT_THROW(await(std::move(waiter)), AuthException);
    QObject::disconnect(connection);
    ASSERT_TRUE(second);
    EXPECT_EQ(await(std::move(*second)).accessToken, QStringLiteral("at-2"));
    // One for setSession(), one failed refresh shared by first and waiter, one for the second
    // refresh.
    EXPECT_EQ(server.requests.size(), 3);
    EXPECT_EQ(client->auth().currentSession()->accessToken, QStringLiteral("at-2"));
}

// Takes a session through sign-in, a refused refresh and sign-out with the log captured, then
// searches each line for the tokens.
TEST_F(AuthTest, NothingLogsATokenOrSession)
{
    static QStringList logged;
    logged.clear();
    // No category filter here: a token must not show up under any category.
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
    server.enqueue(ScriptedResponse::json(
        200, sessionJson(QStringLiteral("at-secret"), QStringLiteral("rt-secret"), kNow + 10)));
    await(client->auth().setSession(QStringLiteral("rt-given")));
    server.enqueue(ScriptedResponse::json(401, R"({"code":"bad_jwt","message":"invalid JWT"})"));
    EXPECT_THROW(await(client->auth().refreshSession()), AuthException);
    server.enqueue(ScriptedResponse::text(204, ""));
    await(client->auth().signOut());
    // Put back before the checks, so what they print is not added to the list being read.
    qInstallMessageHandler(previous);
    for (const QString &line : logged)
        for (const char *secret : {"at-secret", "rt-secret", "rt-given", "Bearer"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

} // namespace
