// REST, rpc, functions and storage against a scripted server: headers on the wire, the error
// text forms, and the answers a real gateway will not give (5xx, plain text, broken bodies,
// dropped or silent connections).
#include "scripted_server.h"
#include "test_util.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/functions.h"
#include "supabase/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace supabase;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;
using testutil::await;

namespace {

// Each test gets its own server and client. The server must be declared before the client: members
// are built in that order, and the client's initializer needs the server's URL.
class ScriptedHttp : public ::testing::Test
{
protected:
    // Called while the fixture is still being built, so it must not touch the members. The timeout
    // keeps a call without an answer from stalling the test, and with automatic refresh off no
    // stray request uses up a scripted answer.
    ClientOptions options()
    {
        ClientOptions o;
        o.timeout = 2s;
        o.auth.autoRefreshToken = false;
        return o;
    }
    ScriptedServer server;
    Client client{server.url(), QStringLiteral("sb_publishable_test"), options()};
};

// Runs the body and returns a copy of the exception, so a test can check its fields outside the
// catch. E has to be named by the caller, while F is deduced.
template<typename E, typename F> E expectThrows(F &&body)
{
    try {
        body();
    } catch (const E &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "wrong exception: " << other.what();
        // Any other exception is reported and passed on, since there is no E to return; that ends
        // the test here.
        throw;
    }
    ADD_FAILURE() << "nothing thrown";
    // The function must return an E or throw, so after recording the failure it throws to stop the
    // caller from going on.
    throw std::runtime_error("nothing thrown");
}

// Pins the request exactly as it goes over the wire, so a change in parameter order, prefix or
// header shows up here even if a real server would accept it.
TEST_F(ScriptedHttp, RestRequestCarriesKeyProfileAndClientInfo)
{
    server.enqueue(ScriptedResponse::json(200, R"([{"id":1}])"));
    const auto result = await(client.from(QStringLiteral("orders"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("status"), QStringLiteral("paid"))
                                  .execute());
    EXPECT_EQ(result.data.toArray().size(), 1);
    ASSERT_EQ(server.requests.size(), 1);
    const auto &request = server.requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/rest/v1/orders?select=id&status=eq.paid");
    EXPECT_EQ(request.header("apikey"), "sb_publishable_test");
    // With no user signed in, REST calls send the key as the bearer token too. Functions differ,
    // as FunctionFailuresCarryStatusBodyAndReason checks.
    EXPECT_EQ(request.header("authorization"), "Bearer sb_publishable_test");
    // Reads name their schema in Accept-Profile; writes use Content-Profile, checked in
    // WritesSendBodyAndPreference.
    EXPECT_EQ(request.header("accept-profile"), "public");
    // Only the prefix is compared, so the part after the slash can change freely.
    EXPECT_TRUE(request.header("x-client-info").startsWith("supabase-cpp/"));
}

// Checks the whole error text, since code that searches it for words such as out_of_stock depends
// on its form.
TEST_F(ScriptedHttp, RestErrorsKeepCodeWordsInText)
{
    struct Case
    {
        ScriptedResponse response;
        const char *text;
        int status;
    };
    // Goes from a full answer to ever poorer ones. A JSON error supplies its own fields. Plain
    // text becomes the message, with the HTTP status as code and the reason phrase as details. An
    // empty body uses the reason phrase for the message as well, and broken JSON in a failed
    // answer is quoted raw. Broken JSON with status 200 is an error too, with a message of the
    // client's own.
    const std::vector<Case> cases{
        {ScriptedResponse::json(400,
                                R"({"code":"P0001","details":null,"hint":null,"message":"out_of_stock"})"),
         "PostgrestException(message: out_of_stock, code: P0001, details: null, hint: null)", 400},
        {ScriptedResponse::json(
             409,
             R"({"code":"23505","details":"Key (id)=(1) exists.","hint":null,"message":"duplicate key"})"),
         "PostgrestException(message: duplicate key, code: 23505, details: Key (id)=(1) exists., hint: null)",
         409},
        {ScriptedResponse::text(500, "upstream crashed", "Internal Server Error"),
         "PostgrestException(message: upstream crashed, code: 500, details: Internal Server Error, hint: "
         "null)",
         500},
        {ScriptedResponse::text(502, "", "Bad Gateway"),
         "PostgrestException(message: Bad Gateway, code: 502, details: Bad Gateway, hint: null)", 502},
        {ScriptedResponse::json(503, R"({"code":)", "Service Unavailable"),
         "PostgrestException(message: {\"code\":, code: 503, details: Service Unavailable, hint: null)", 503},
        {ScriptedResponse::json(200, R"([{"id":)"),
         "PostgrestException(message: invalid JSON in response body, code: 200, details: OK, hint: null)",
         200},
    };
    for (const Case &c : cases) {
        // Adds the expected text to any failure in the loop, which shows the case that broke.
        SCOPED_TRACE(c.text);
        server.enqueue(c.response);
        const auto error = expectThrows<PostgrestException>(
            [&] { await(client.from(QStringLiteral("t")).select().execute()); });
        EXPECT_EQ(error.toString().toStdString(), std::string(c.text));
        // The HTTP status is kept apart from the code: the first case has code P0001 but status
        // 400.
        EXPECT_EQ(error.status, c.status);
    }
}

TEST_F(ScriptedHttp, SingleMaybeSingleAndCount)
{
    server.enqueue(ScriptedResponse::json(
        406,
        R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"Cannot coerce the result to a single JSON object"})"));
    const auto single = expectThrows<PostgrestException>(
        [&] { await(client.from(QStringLiteral("t")).select().single().execute()); });
    EXPECT_EQ(single.code, QStringLiteral("PGRST116"));
    // single() leaves the row check to the server by asking for this media type, so the 406 comes
    // from there.
    EXPECT_EQ(server.requests.last().header("accept"), "application/vnd.pgrst.object+json");

    // Three answers with status 200 show that maybeSingle() counts the rows itself: none gives
    // null, one gives the bare object, and two raise an error.
    server.enqueue(ScriptedResponse::json(200, "[]"));
    EXPECT_TRUE(await(client.from(QStringLiteral("t")).select().maybeSingle().execute()).data.isNull());
    server.enqueue(ScriptedResponse::json(200, R"([{"id":7}])"));
    EXPECT_EQ(await(client.from(QStringLiteral("t")).select().maybeSingle().execute())
                  .data.toObject()
                  .value(QStringLiteral("id"))
                  .toInt(),
              7);
    server.enqueue(ScriptedResponse::json(200, R"([{"id":7},{"id":8}])"));
    const auto many = expectThrows<PostgrestException>(
        [&] { await(client.from(QStringLiteral("t")).select().maybeSingle().execute()); });
    // The server reported success, so the client makes up this error itself, with the same code
    // and status that single() would get from PostgREST.
    EXPECT_EQ(many.code, QStringLiteral("PGRST116"));
    EXPECT_EQ(many.status, 406);

    auto counted = ScriptedResponse::json(206, R"([{"id":1},{"id":2}])");
    // The total stands after the slash: rows 0 to 1 of 57 give a count of 57, though the body has
    // two rows.
    counted.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("0-1/57")));
    server.enqueue(counted);
    const auto page = await(
        client.from(QStringLiteral("t")).select(QStringLiteral("*"), Count::Exact).range(0, 1).execute());
    EXPECT_EQ(page.count, std::optional<qint64>(57));
    EXPECT_EQ(server.requests.last().header("prefer"), "count=exact");
}

TEST_F(ScriptedHttp, WritesSendBodyAndPreference)
{
    server.enqueue(ScriptedResponse::json(201, R"([{"id":11,"qty":2}])"));
    const auto inserted = await(client.from(QStringLiteral("order_items"))
                                    .insert(QJsonObject{{QStringLiteral("qty"), 2}})
                                    .select()
                                    .single()
                                    .execute());
    // A reference into the server's list, so it is read out before the next call adds another
    // request.
    const auto &request = server.requests.last();
    EXPECT_EQ(request.method, "POST");
    // A single row goes out as a bare object, not wrapped in an array.
    EXPECT_EQ(request.body, R"({"qty":2})");
    EXPECT_EQ(request.header("content-profile"), "public");
    // select() after a write becomes this preference; it is what makes the server send the row
    // back.
    EXPECT_EQ(request.header("prefer"), "return=representation");
    // The scripted answer is an array although single() asked for an object. The client hands on
    // what it was sent, so the row is read from position 0.
    EXPECT_EQ(inserted.data.toArray().at(0).toObject().value(QStringLiteral("id")).toInt(), 11);

    server.enqueue(ScriptedResponse::text(204, "", "No Content"));
    const auto deleted =
        await(client.from(QStringLiteral("t")).delete_().eq(QStringLiteral("id"), 3).execute());
    EXPECT_TRUE(deleted.data.isNull());
    // A delete carries its filter in the query and adds no select parameter.
    EXPECT_EQ(server.requests.last().target, "/rest/v1/t?id=eq.3");
}

TEST_F(ScriptedHttp, RpcAnswersTheProcedureValue)
{
    // A procedure may answer with a bare value. Such a 3 is valid JSON but neither object nor
    // array, and the client must decode it all the same.
    server.enqueue(ScriptedResponse::json(200, "3"));
    EXPECT_EQ(await(client.rpc(QStringLiteral("count_it"), {{QStringLiteral("a"), 1}})).toInt(), 3);
    EXPECT_EQ(server.requests.last().target, "/rest/v1/rpc/count_it");
    EXPECT_EQ(server.requests.last().body, R"({"a":1})");
    server.enqueue(ScriptedResponse::text(204, "", "No Content"));
    EXPECT_TRUE(await(client.rpc(QStringLiteral("void_fn"))).isNull());
    // A call without arguments still sends an empty object as its body.
    EXPECT_EQ(server.requests.last().body, "{}");
    server.enqueue(ScriptedResponse::json(200, R"("text")"));
    EXPECT_EQ(await(client.rpc(QStringLiteral("f"))).toString(), QStringLiteral("text"));
}

// Covers connections that fail before, during and instead of an answer. All must surface as
// NetworkException and not as a PostgrestException, since there is no complete answer to judge.
TEST_F(ScriptedHttp, TransportFailuresAreNetworkErrors)
{
    ScriptedResponse dropped;
    dropped.dropImmediately = true;
    // The status line says 200, but the connection closes before the 4000 bytes arrive, so success
    // must not be decided from the headers alone.
    ScriptedResponse midBody = ScriptedResponse::json(200, QByteArray(4000, 'x'));
    midBody.dropAfterHeaders = true;
    ScriptedResponse silent;
    silent.silent = true;
    ClientOptions quick = options();
    // The silent server is noticed by the timeout alone, so a short one keeps the test quick.
    quick.timeout = 300ms;
    Client impatient(server.url(), QStringLiteral("k"), quick);
    for (const auto &[response, detail] :
         {std::pair{dropped, "network error"}, std::pair{midBody, "network error"},
          std::pair{silent, "timed out"}}) {
        // A handler answers any number of requests alike, whereas one queued answer would be used
        // up by the first attempt. The copy in the capture lets the handler outlive this round of
        // the loop.
        server.handler = [response = response](const auto &) { return response; }; // Qt resends once
        const auto error = expectThrows<NetworkException>(
            [&] { await(impatient.from(QStringLiteral("t")).select().execute()); });
        EXPECT_TRUE(error.toString().contains(QLatin1String(detail))) << error.what();
    }

    // Nothing listens on this port, so the connection is refused before a request can be sent.
    Client nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testutil::closedPort())),
                   QStringLiteral("k"), options());
    const auto refused = expectThrows<NetworkException>([&] { await(nowhere.rpc(QStringLiteral("f"))); });
    EXPECT_TRUE(refused.toString().contains(QLatin1String("network")));
}

TEST_F(ScriptedHttp, FunctionFailuresCarryStatusBodyAndReason)
{
    struct Case
    {
        ScriptedResponse response;
        const char *text;
    };
    // The details show the body as it came: JSON in compact form, plain text as is, null as the
    // word, an empty body as nothing, and broken JSON raw. A body that cannot be decoded must not
    // hide the status of the failed call.
    const std::vector<Case> cases{
        {ScriptedResponse::json(429, R"({"error":"rate_limited","retry_in":30})", "Too Many Requests"),
         R"(FunctionException(status: 429, details: {"error":"rate_limited","retry_in":30}, reasonPhrase: Too Many Requests))"},
        {ScriptedResponse::text(500, "boom", "Internal Server Error"),
         "FunctionException(status: 500, details: boom, reasonPhrase: Internal Server Error)"},
        {ScriptedResponse::json(404, "null", "Not Found"),
         "FunctionException(status: 404, details: null, reasonPhrase: Not Found)"},
        {ScriptedResponse::json(400, "", "Bad Request"),
         "FunctionException(status: 400, details: , reasonPhrase: Bad Request)"},
        {ScriptedResponse::json(502, "{broken", "Bad Gateway"),
         "FunctionException(status: 502, details: {broken, reasonPhrase: Bad Gateway)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        server.enqueue(c.response);
        const auto error = expectThrows<FunctionException>([&] {
            await(client.functions().invoke(QStringLiteral("notify"), QJsonObject{{QStringLiteral("a"), 1}}));
        });
        EXPECT_EQ(error.toString().toStdString(), std::string(c.text));
    }
    // The loop sends the same call each time, so the last request stands for all of them.
    const auto &request = server.requests.last();
    EXPECT_EQ(request.target, "/functions/v1/notify");
    EXPECT_EQ(request.body, R"({"a":1})");
    EXPECT_EQ(request.header("content-type"), "application/json");
    // A publishable key is not a JWT: no Authorization without a user.
    EXPECT_FALSE(request.headers.contains("authorization"));
}

TEST_F(ScriptedHttp, FunctionBodiesDecodeByContentType)
{
    server.enqueue(ScriptedResponse::json(200, R"({"ok":true})"));
    auto result = await(client.functions().invoke(QStringLiteral("f")));
    EXPECT_TRUE(result.data.toObject().value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(result.status, 200);
    // An empty body is labelled JSON but cannot be parsed as such. It counts as an empty string,
    // not as null and not as an error.
    server.enqueue(ScriptedResponse::json(200, ""));
    result = await(client.functions().invoke(QStringLiteral("f")));
    EXPECT_TRUE(result.data.isString());
    EXPECT_EQ(result.data.toString(), QString());
    // Without a JSON content type the body is returned as text and not parsed.
    server.enqueue(ScriptedResponse::text(200, "plain"));
    EXPECT_EQ(await(client.functions().invoke(QStringLiteral("f"))).data.toString(), QStringLiteral("plain"));
    // In a successful answer broken JSON is an error, unlike in a failed one, where the raw text
    // goes into the details.
    server.enqueue(ScriptedResponse::json(200, "[1,"));
    const auto error =
        expectThrows<SupabaseException>([&] { await(client.functions().invoke(QStringLiteral("f"))); });
    EXPECT_TRUE(error.toString().contains(QLatin1String("invalid JSON")));
}

TEST_F(ScriptedHttp, StorageUploadHeadersErrorsAndPublicUrl)
{
    // The path given below has a leading and a doubled slash. The client cleans it before sending,
    // so /shop//a b.png becomes shop/a%20b.png in the target.
    server.enqueue(ScriptedResponse::json(200, R"({"Id":"u1","Key":"product-images/shop/a b.png"})"));
    FileOptions file;
    file.contentType = QStringLiteral("image/png");
    file.upsert = true;
    const QString key = await(client.storage()
                                  .from(QStringLiteral("product-images"))
                                  .upload(QStringLiteral("/shop//a b.png"), "PNG", file));
    // The returned key is the one in the server's answer, with the bucket in front and the space
    // not encoded.
    EXPECT_EQ(key, QStringLiteral("product-images/shop/a b.png"));
    const auto &request = server.requests.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/storage/v1/object/product-images/shop/a%20b.png");
    EXPECT_EQ(request.header("x-upsert"), "true");
    // The test sets no cache time, so this is the default from FileOptions.
    EXPECT_EQ(request.header("cache-control"), "max-age=3600");
    EXPECT_EQ(request.header("content-type"), "image/png");
    EXPECT_EQ(request.body, "PNG");

    // The HTTP status is 400 while the body says 409. The body's statusCode wins, so callers can
    // recognise a duplicate by it.
    server.enqueue(ScriptedResponse::json(
        400, R"({"statusCode":"409","error":"Duplicate","message":"The resource already exists"})"));
    const auto duplicate = expectThrows<StorageException>(
        [&] { await(client.storage().from(QStringLiteral("b")).upload(QStringLiteral("x"), "1")); });
    EXPECT_EQ(
        duplicate.toString(),
        QStringLiteral(
            "StorageException(message: The resource already exists, statusCode: 409, error: Duplicate)"));
    server.enqueue(ScriptedResponse::text(500, "", "Internal Server Error"));
    const auto crashed = expectThrows<StorageException>(
        [&] { await(client.storage().from(QStringLiteral("b")).update(QStringLiteral("x"), "1")); });
    // With an empty body there is no statusCode to read, so the HTTP status takes its place.
    EXPECT_EQ(crashed.statusCode, QStringLiteral("500"));
    EXPECT_EQ(server.requests.last().method, "PUT");
    // update() replaces by its PUT method and does not send the upsert header.
    EXPECT_FALSE(server.requests.last().headers.contains("x-upsert"));

    server.enqueue(ScriptedResponse::json(200, R"([{"name":"a.png"}])"));
    EXPECT_EQ(await(client.storage().from(QStringLiteral("b")).remove({QStringLiteral("/a.png")})).size(), 1);
    // Paths to remove go in the body, and lose their leading slash just as upload paths do.
    EXPECT_EQ(server.requests.last().body, R"({"prefixes":["a.png"]})");

    // Nothing is queued or awaited here: the address is put together locally, with the space
    // encoded and the slash kept.
    EXPECT_EQ(
        client.storage().from(QStringLiteral("profile-photos")).getPublicUrl(QStringLiteral("u/1 2.png")),
        server.url().toString() + QStringLiteral("/storage/v1/object/public/profile-photos/u/1%202.png"));
}

// The calls run one after the other, so a kept-alive connection can serve them all. A second
// connection would mean that the client opens new ones, for instance by making a network manager
// per call.
TEST_F(ScriptedHttp, OneConnectionForABurst)
{
    server.handler = [](const auto &) { return ScriptedResponse::json(200, "[]"); };
    for (int i = 0; i < 20; ++i)
        await(client.from(QStringLiteral("t")).select().execute());
    EXPECT_EQ(server.connectionCount(), 1);
}

} // namespace
