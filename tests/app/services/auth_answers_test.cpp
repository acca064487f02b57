// How AuthService reads the answers the real backend cannot be made to give (odd types, a
// mode other than "staff"), the bodies it sends, and logout when the server is unreachable.
#include "services_test_support.h"

#include "core/services/type_error.h"
#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using servicetest::await;
using testsupport::ScriptedResponse;

namespace {

// Runs AuthService against a scripted HTTP server: a test queues the answers, calls the service,
// then checks both the result and the requests the server recorded. Answers are used up in the
// order they were queued, so a call that sends two requests needs two of them. One AuthService
// lives through the whole test, while start() begins again with or without a signed-in user.
// Bodies are compared as whole JSON objects, so a member too many fails as surely as a missing
// one.
const QByteArray kUser =
    R"({"id":"u1","role":"shop","name":"Amina","username":"amina","created_at":"2026-01-01T00:00:00Z"})";

// The answer to the token exchange that follows a sign-in. Its r2 differs from the r1 of the login
// answer, so the r1 found in the request can only come from there.
ScriptedResponse session()
{
    return ScriptedResponse::json(200,
                                  QByteArray(R"({"access_token":"a","refresh_token":"r2","expires_in":3600,)"
                                             R"("token_type":"bearer","user":{"id":"u1"}})"));
}

class AuthAnswersTest : public ::testing::Test
{
protected:
    // Body of a recorded request, counted from the end: 1 is the last, 2 the one before. At least
    // fromEnd requests must have been made, or at() is out of range.
    QJsonObject sent(qsizetype fromEnd = 1) const
    {
        const auto &requests = backend.server.requests;
        return QJsonDocument::fromJson(requests.at(requests.size() - fromEnd).body).object();
    }

    servicetest::ScriptedBackend backend;
    AuthService auth{SupabaseService::instance()};
};

TEST_F(AuthAnswersTest, SignInReadsModeAndOnboardingStrictly)
{
    struct Case
    {
        QByteArray extra;
        bool staff;
        bool onboarded;
    };
    // Only the text staff makes a staff session, and only the JSON value true counts as onboarded:
    // the text "true" and the number 1 both read as false, without an error. The last case has no
    // mode at all.
    const Case cases[] = {{R"("mode":"staff","onboarding_completed":true)", true, true},
                          {R"("mode":"owner","onboarding_completed":"true")", false, false},
                          {R"("onboarding_completed":1)", false, false}};
    for (const Case &c : cases) {
        backend.start();
        backend.server.enqueue(
            ScriptedResponse::json(200, R"({"refresh_token":"r1","user":)" + kUser + "," + c.extra + "}"));
        // login() first posts name and PIN, then trades the refresh token it received for a
        // session, so each case needs this second answer.
        backend.server.enqueue(session());
        const AuthService::SignIn result =
            await(auth.login(QStringLiteral("amina"), QStringLiteral("123456")));
        EXPECT_EQ(result.isStaff, c.staff) << c.extra.constData();
        EXPECT_EQ(result.onboardingCompleted, c.onboarded) << c.extra.constData();
        EXPECT_EQ(result.user.username(), QStringLiteral("amina"));
        EXPECT_EQ(auth.currentUserId(), QStringLiteral("u1"));
        EXPECT_EQ(sent(), (QJsonObject{{QStringLiteral("refresh_token"), QStringLiteral("r1")}}));
        EXPECT_EQ(sent(2), (QJsonObject{{QStringLiteral("username"), QStringLiteral("amina")},
                                        {QStringLiteral("pin"), QStringLiteral("123456")}}));
    }

    // A token of the wrong type must stop the sign-in before the exchange, so no second answer is
    // queued. The fresh start matters: the last case left a session, and the check for none would
    // fail.
    backend.start();
    backend.server.enqueue(ScriptedResponse::json(200, R"({"refresh_token":7,"user":)" + kUser + "}"));
    EXPECT_THROW(await(auth.login(QStringLiteral("amina"), QStringLiteral("123456"))), TypeError);
    EXPECT_FALSE(auth.isAuthenticated());
}

TEST_F(AuthAnswersTest, RetryDelayAndCodeBodies)
{
    struct Case
    {
        QByteArray answer;
        int seconds; // -1: type error
    };
    // A fraction is cut, not rounded: 45.7 gives 45. A missing or null delay falls back to 60
    // seconds, but a number sent as text is an error.
    const Case cases[] = {{R"({"next_retry_in":45.7})", 45},
                          {"{}", 60},
                          {R"({"next_retry_in":null})", 60},
                          {R"({"next_retry_in":"30"})", -1}};
    for (const Case &c : cases) {
        backend.server.enqueue(ScriptedResponse::json(200, c.answer));
        if (c.seconds < 0)
            EXPECT_THROW(await(auth.sendResetCode(QStringLiteral("amina"))), TypeError);
        else
            EXPECT_EQ(await(auth.sendResetCode(QStringLiteral("amina"))), c.seconds) << c.answer.constData();
    }
    // The last case threw while reading its answer, after the request had gone out, so this is
    // that call's body.
    EXPECT_EQ(sent(), (QJsonObject{{QStringLiteral("mode"), QStringLiteral("reset")},
                                   {QStringLiteral("username"), QStringLiteral("amina")}}));

    // Without arguments the body holds the mode alone: address and PIN are left out, not sent as
    // null.
    backend.server.enqueue(ScriptedResponse::json(200, "{}"));
    await(auth.sendEmailCode());
    EXPECT_EQ(sent(), (QJsonObject{{QStringLiteral("mode"), QStringLiteral("verify")}}));
    backend.server.enqueue(ScriptedResponse::json(200, "{}"));
    await(auth.sendEmailCode(QStringLiteral("a@b.mr"), QStringLiteral("123456")));
    EXPECT_EQ(sent(), (QJsonObject{{QStringLiteral("mode"), QStringLiteral("verify")},
                                   {QStringLiteral("email"), QStringLiteral("a@b.mr")},
                                   {QStringLiteral("pin"), QStringLiteral("123456")}}));
}

TEST_F(AuthAnswersTest, SignedOutDoesNothingAndOfflineLogoutCompletes)
{
    // A stray request would get a 204 and go unnoticed by the calls themselves; the loop below
    // catches one that touches the users table.
    backend.answerAll(204);
    EXPECT_EQ(await(auth.getCurrentUser()), std::nullopt);
    await(auth.touchPresence());
    await(auth.updateContact(QStringLiteral("Amina"), std::nullopt));
    await(auth.logout());
    for (const auto &request : backend.server.requests)
        EXPECT_NE(request.path(), "/rest/v1/users");

    // Offline: every request fails, the session is forgotten all the same.
    backend.start(QStringLiteral("u1"));
    ASSERT_TRUE(auth.isAuthenticated());
    backend.server.handler = [](const testsupport::RecordedRequest &) {
        ScriptedResponse dropped;
        dropped.dropImmediately = true;
        return dropped;
    };
    EXPECT_NO_THROW(await(auth.logout()));
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_FALSE(backend.sessionStore->value.has_value());
    // Logout tries both requests even though the first fails: it clears the device token while
    // there is still a session to do it with, then signs out. The size check keeps the index below
    // in range.
    const auto &requests = backend.server.requests;
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests.at(requests.size() - 2).method, "PATCH");
    EXPECT_EQ(QJsonDocument::fromJson(requests.at(requests.size() - 2).body).object(),
              (QJsonObject{{QStringLiteral("fcm_token"), QJsonValue::Null}}));
    EXPECT_TRUE(requests.last().path().startsWith("/auth/v1/logout"));
}

TEST_F(AuthAnswersTest, ProfileMustBeAnObject)
{
    backend.start(QStringLiteral("u1"));
    backend.server.enqueue(ScriptedResponse::json(200, "null"));
    EXPECT_EQ(await(auth.getCurrentUser()), std::nullopt);
    backend.server.enqueue(ScriptedResponse::json(200, "[" + kUser + "]"));
    EXPECT_THROW(await(auth.getCurrentUser()), TypeError);
    backend.server.enqueue(ScriptedResponse::json(200, kUser));
    EXPECT_EQ(await(auth.getCurrentUser())->name(), QStringLiteral("Amina"));

    // The PIN check reads its answer as the deletion flow does: neither true, false nor null is an error.
    backend.server.enqueue(ScriptedResponse::json(200, "1"));
    EXPECT_THROW(await(auth.verifyPin(QStringLiteral("123456"))), TypeError);
    backend.server.enqueue(ScriptedResponse::json(200, "null"));
    EXPECT_FALSE(await(auth.verifyPin(QStringLiteral("123456"))));
    backend.server.enqueue(ScriptedResponse::json(200, "true"));
    EXPECT_TRUE(await(auth.verifyPin(QStringLiteral("123456"))));
    // A waiting request that cannot be read is no answer: false would say none waits.
    backend.server.enqueue(ScriptedResponse::json(500, R"({"message":"boom"})"));
    EXPECT_THROW(await(auth.hasOpenSupportRequest(QStringLiteral("amina"))), std::exception);
    // Creating a request turns a server failure into false, where asking for a waiting one throws
    // on the same answer.
    backend.server.enqueue(ScriptedResponse::json(500, R"({"message":"boom"})"));
    EXPECT_FALSE(await(auth.createSupportRequest(QStringLiteral("amina"))));
    backend.server.enqueue(ScriptedResponse::json(204, {}));
    EXPECT_TRUE(await(auth.createSupportRequest(QStringLiteral("amina"))));
}

} // namespace
