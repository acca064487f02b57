// Server-function calls with the application's error envelope, and uploads, against the
// scripted server (the failures a real backend will not produce on demand).
#include "services_test_support.h"

#include "core/services/type_error.h"
#include "data/backend/edge_function_exception.h"
#include "data/backend/supabase_service.h"

#include "kit/clock.h"

#include "supabase/clock.h"
#include "supabase/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using servicetest::await;
using testsupport::ScriptedResponse;

namespace {

// Calls SupabaseService against a scripted server and checks what the caller receives. A test
// first sets the server's response, then awaits the call, then inspects the result or exception
// and, on success, the recorded request. An HTTP error status becomes an EdgeFunctionException, a
// success whose body is not a JSON object becomes a TypeError, and a dropped connection stays the
// client library's own NetworkException. The last test needs no server: it checks that the
// client's time and timers follow the kit clock.
class SupabaseServiceTest : public ::testing::Test
{
protected:
    servicetest::ScriptedBackend backend;
    SupabaseService &service = SupabaseService::instance();
};

TEST_F(SupabaseServiceTest, RefusalsBecomeEdgeFunctionExceptions)
{
    struct Case
    {
        const char *name;
        ScriptedResponse response;
        QString error;
        // Set only when the body is a JSON object, with or without an "error" field.
        std::optional<QJsonObject> details;
    };
    const QJsonObject limited{{QStringLiteral("error"), QStringLiteral("rate_limited")},
                              {QStringLiteral("retry_in"), 30}};
    const QJsonObject noError{{QStringLiteral("message"), QStringLiteral("boom")}};
    // The error text is the "error" field if there is one, otherwise the raw body. A JSON null
    // falls back to the reason phrase, "Bad Gateway", but an empty body gives an empty text even
    // though a reason phrase was sent.
    const Case cases[] = {
        {"rate limited", ScriptedResponse::json(429, R"({"error":"rate_limited","retry_in":30})"),
         QStringLiteral("rate_limited"), limited},
        {"plain text", ScriptedResponse::text(500, "upstream exploded"), QStringLiteral("upstream exploded"),
         std::nullopt},
        {"object without error", ScriptedResponse::json(400, R"({"message":"boom"})"),
         QStringLiteral(R"({"message":"boom"})"), noError},
        {"null body", ScriptedResponse::json(502, "null", "Bad Gateway"), QStringLiteral("Bad Gateway"),
         std::nullopt},
        {"empty body", ScriptedResponse::json(503, "", "Service Unavailable"), QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        backend.server.enqueue(c.response);
        try {
            await(service.callFunction(QStringLiteral("login"), {}));
            // Reached only if the call returned normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EdgeFunctionException &e) {
            EXPECT_EQ(e.error(), c.error) << c.name;
            EXPECT_EQ(e.status(), c.response.status) << c.name;
            EXPECT_EQ(e.details(), c.details) << c.name;
        }
    }
    backend.server.enqueue(cases[0].response);
    try {
        await(service.callFunction(QStringLiteral("send-email-otp"), {}));
        ADD_FAILURE() << "no exception";
    } catch (const EdgeFunctionException &e) {
        EXPECT_EQ(e.toString(), QStringLiteral("EdgeFunctionException(429): rate_limited"));
        EXPECT_EQ(e.details()->value(QStringLiteral("retry_in")).toInt(), 30);
    }
}

TEST_F(SupabaseServiceTest, SuccessMustBeAnObject)
{
    // All four have status 200, so only the shape of the body can cause the failure: empty, an
    // array, null and plain text.
    const ScriptedResponse notObjects[] = {
        ScriptedResponse::json(200, ""), ScriptedResponse::json(200, "[1,2]"),
        ScriptedResponse::json(200, "null"), ScriptedResponse::text(200, "ok")};
    for (const ScriptedResponse &response : notObjects) {
        backend.server.enqueue(response);
        EXPECT_THROW(await(service.callFunction(QStringLiteral("change-pin"), {})), TypeError)
            << response.body.constData();
    }

    backend.server.enqueue(ScriptedResponse::json(200, R"({"exists":true})"));
    const QJsonObject body{{QStringLiteral("username"), QStringLiteral("amina")}};
    const QJsonObject answer = await(service.callFunction(QStringLiteral("check-username"), body));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(answer, (QJsonObject{{QStringLiteral("exists"), true}}));
    const testsupport::RecordedRequest &sent = backend.server.requests.last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path(), "/functions/v1/check-username");
    // Compared as parsed JSON, so key order and spacing in the sent body do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), body);
    EXPECT_EQ(sent.header("apikey"), "sb_publishable_test");
}

TEST_F(SupabaseServiceTest, OtherFailuresPassUnchanged)
{
    // Closes the connection without a reply, so there is no status or body to build an
    // EdgeFunctionException from.
    backend.server.handler = [](const testsupport::RecordedRequest &) {
        ScriptedResponse dropped;
        dropped.dropImmediately = true;
        return dropped;
    };
    EXPECT_THROW(await(service.callFunction(QStringLiteral("login"), {})), supabase::NetworkException);

    // Comes last because the call above still needs a client. Without one, client() throws instead
    // of handing back something unusable.
    service.setClient(nullptr);
    EXPECT_FALSE(service.hasClient());
    EXPECT_THROW(service.client(), std::logic_error);
}

TEST_F(SupabaseServiceTest, UploadReplacesAndAnswersThePublicAddress)
{
    backend.answerAll(200, R"({"Key":"product-images/shops/s1/a.png"})");
    const QString address =
        await(service.uploadFile(QStringLiteral("product-images"), QByteArray("\x89PNG", 4),
                                 QStringLiteral("image/png"), QStringLiteral("shops/s1/a.png")));
    EXPECT_EQ(address, backend.server.url().toString() +
                           QStringLiteral("/storage/v1/object/public/product-images/shops/s1/a.png"));
    const testsupport::RecordedRequest &sent = backend.server.requests.last();
    EXPECT_EQ(sent.path(), "/storage/v1/object/product-images/shops/s1/a.png");
    // Tells the storage service to overwrite an existing object instead of refusing the duplicate.
    EXPECT_EQ(sent.header("x-upsert"), "true");
    EXPECT_EQ(sent.header("cache-control"), "max-age=3600");
    EXPECT_EQ(sent.header("content-type"), "image/png");
    // The body is the raw file bytes, with no multipart wrapping.
    EXPECT_EQ(sent.body, QByteArray("\x89PNG", 4));
}

} // namespace

namespace {

TEST(ClientClock, TheClientRunsOnTheKitClock)
{
    const auto options = SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    EXPECT_EQ(options.auth.flowType, supabase::AuthFlowType::Pkce);
    EXPECT_TRUE(options.auth.autoRefreshToken);
    EXPECT_TRUE(options.auth.detectSessionInUri);
    // Asserted, not just expected, because the lines below dereference it.
    ASSERT_TRUE(options.clock);

    kit::ManualClock clock;
    // Installed after the options were built, so the checks below pass only if the client's clock
    // looks up the current kit clock at each use.
    kit::ScopedClock scoped(&clock);
    EXPECT_EQ(options.clock->now(), clock.now().toUTC());
    QObject owner;
    supabase::ClockTimer *timer = options.clock->createTimer(&owner);
    timer->setSingleShot(true);
    int fired = 0;
    QObject::connect(timer, &supabase::ClockTimer::timeout, &owner, [&] { ++fired; });
    timer->start(std::chrono::seconds(10));
    // One millisecond short of the 10 seconds must not fire; the next advance lands exactly on the
    // deadline and must.
    clock.advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(fired, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fired, 1);
    // Three more intervals pass without another shot, because the timer is single-shot.
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isActive());
}

} // namespace
