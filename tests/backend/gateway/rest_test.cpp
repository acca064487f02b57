// /rest/v1 against real tables: reads, writes, rpc and errors, as tables of cases.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "raw_client.h"
#include "test_schema.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Shared fixture for the tests below. GoogleTest builds a new object and runs SetUp() for each
// test, so a body may assume the starting rows of the gw_ tables and must not lean on what another
// test wrote.
class RestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first, then build the schema. Exact counts depend on it: BadBodiesChangeNothing
        // expects gw_notes to be empty although other tests insert notes, and reads expect exactly
        // five rows in gw_items.
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }
};

// One GET with the answer it must get. Queries are written already percent-encoded, so %22 stands
// for a double quote and %7B for an opening brace.
struct ReadCase
{
    // Goes only into SCOPED_TRACE, to tell which row of the table failed.
    const char *name;
    const char *query;
    int status;
    const char *body; // compact JSON expected, or nullptr to skip
};

// Runs one table of read-only requests against the seeded rows, without a token. The closing count
// of five rows proves that the two DROP TABLE texts, one as a value and one as a column name, were
// not run as SQL.
TEST_F(RestTest, ReadsFollowPostgrestRules)
{
    // The expected ids follow from the seeded rows. Ids 1 to 5 are named tea, a,b, say "hi", x(y)
    // and the DROP TABLE text. So like.*a* finds 1, 2 and 3 but not 5, whose only A is upper case.
    // A filter on an embedded table trims the nested list and keeps the parent: Gamma stays with
    // []. With !inner the parent goes too, leaving only shop 2. gw_orders refers to gw_shops
    // through both a seller and a courier, hence 300 unless a hint picks one.
    const ReadCase cases[] = {
        {"eq", "/rest/v1/gw_items?select=id&id=eq.3", 200, R"([{"id":3}])"},
        {"in with quoted comma", "/rest/v1/gw_items?select=id&name=in.(%22a,b%22,tea)&order=id", 200,
         R"([{"id":1},{"id":2}])"},
        {"in with escaped quotes", "/rest/v1/gw_items?select=id&name=in.(%22say%20%5C%22hi%5C%22%22)", 200,
         R"([{"id":3}])"},
        {"in with parentheses", "/rest/v1/gw_items?select=id&name=in.(%22x(y)%22)", 200, R"([{"id":4}])"},
        {"or with quoted values",
         "/rest/v1/gw_items?select=id&or=(name.eq.%22a,b%22,name.eq.%22x(y)%22)&order=id", 200,
         R"([{"id":2},{"id":4}])"},
        {"nested not and", "/rest/v1/gw_items?select=id&or=(id.eq.1,not.and(id.gte.2,id.lte.4))&order=id",
         200, R"([{"id":1},{"id":5}])"},
        {"not.or", "/rest/v1/gw_items?select=id&not.or=(id.eq.1,id.eq.2)&order=id", 200,
         R"([{"id":3},{"id":4},{"id":5}])"},
        {"value with dots and plus", "/rest/v1/gw_items?select=id&price=eq.7.5", 200, R"([{"id":3}])"},
        {"like star", "/rest/v1/gw_items?select=id&name=like.*a*&order=id", 200,
         R"([{"id":1},{"id":2},{"id":3}])"},
        {"ilike any", "/rest/v1/gw_items?select=id&name=ilike(any).%7BTEA,X*%7D&order=id", 200,
         R"([{"id":1},{"id":4}])"},
        {"is null", "/rest/v1/gw_items?select=id&rank=is.null&order=id", 200, R"([{"id":2},{"id":5}])"},
        {"not is null", "/rest/v1/gw_items?select=id&price=not.is.null&order=id", 200,
         R"([{"id":1},{"id":2},{"id":3},{"id":5}])"},
        {"array contains", "/rest/v1/gw_items?select=id&tags=cs.%7Bhot%7D", 200, R"([{"id":1}])"},
        {"jsonb contains", "/rest/v1/gw_items?select=id&meta=cs.%7B%22k%22:2%7D", 200, R"([{"id":2}])"},
        {"json path", "/rest/v1/gw_items?select=id,k:meta-%3E%3Ek&meta-%3E%3Ek=eq.1", 200,
         R"([{"id":1,"k":"1"}])"},
        {"sql-looking value is data",
         "/rest/v1/gw_items?select=id&name=eq.it's;%20DROP%20TABLE%20gw_items;%20--", 200, R"([{"id":5}])"},
        {"order nulls first desc", "/rest/v1/gw_items?select=id&order=rank.desc.nullsfirst,id.asc", 200,
         R"([{"id":2},{"id":5},{"id":4},{"id":1},{"id":3}])"},
        {"order nulls last", "/rest/v1/gw_items?select=id&order=rank.asc.nullslast,id.desc", 200,
         R"([{"id":3},{"id":1},{"id":4},{"id":5},{"id":2}])"},
        {"limit offset", "/rest/v1/gw_items?select=id&order=id&limit=2&offset=1", 200,
         R"([{"id":2},{"id":3}])"},
        {"alias and cast", "/rest/v1/gw_items?select=ident:id::text&id=eq.1", 200, R"([{"ident":"1"}])"},
        {"to-one embed", "/rest/v1/gw_items?select=id,gw_shops(name)&id=in.(1,5)&order=id", 200,
         R"([{"id":1,"gw_shops":{"name":"Alpha"}},{"id":5,"gw_shops":null}])"},
        {"to-many embed with order and filter",
         "/rest/v1/gw_shops?select=name,gw_items(id)&gw_items.order=id.desc&gw_items.id=gt.1&order=id", 200,
         R"([{"name":"Alpha","gw_items":[{"id":2}]},{"name":"Beta","gw_items":[{"id":4},{"id":3}]},{"name":"Gamma","gw_items":[]}])"},
        {"inner embed", "/rest/v1/gw_shops?select=id,gw_items!inner(id)&gw_items.id=eq.3", 200,
         R"([{"id":2,"gw_items":[{"id":3}]}])"},
        {"hint by column", "/rest/v1/gw_orders?select=id,gw_shops!courier(name)&order=id", 200,
         R"([{"id":1,"gw_shops":{"name":"Beta"}},{"id":2,"gw_shops":null}])"},
        {"hint by constraint with alias",
         "/rest/v1/gw_orders?select=id,seller:gw_shops!gw_orders_seller_fkey(name)&id=eq.2", 200,
         R"([{"id":2,"seller":{"name":"Beta"}}])"},
        {"ambiguous embed", "/rest/v1/gw_orders?select=id,gw_shops(name)", 300, nullptr},
        {"unknown relationship", "/rest/v1/gw_items?select=id,gw_notes(id)", 400, nullptr},
        {"unknown table", "/rest/v1/gw_nothing", 404, nullptr},
        {"unknown column", "/rest/v1/gw_items?select=nope", 400, nullptr},
        {"unknown filter column", "/rest/v1/gw_items?nope=eq.1", 400, nullptr},
        {"malformed filter", "/rest/v1/gw_items?id=equals", 400, nullptr},
        {"unknown operator", "/rest/v1/gw_items?id=zz.1", 400, nullptr},
        {"unbalanced or", "/rest/v1/gw_items?or=(id.eq.1", 400, nullptr},
        {"bad limit", "/rest/v1/gw_items?limit=ten", 400, nullptr},
        {"bad value type", "/rest/v1/gw_items?id=eq.abc", 400, nullptr},
        {"injection in identifier", "/rest/v1/gw_items?select=id%22;drop%20table%20gw_items;--", 400,
         nullptr},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", QString::fromLatin1(c.query));
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        // Error cases give nullptr here, because the wording of a message is not pinned; their
        // shape is checked further down.
        if (c.body) {
            // Both sides pass through compact(), so spacing in the literal or in the reply cannot
            // make them differ.
            EXPECT_EQ(compact(r.body).toStdString(), compact(c.body).toStdString());
        }
        // The ambiguous embed answers 300 but still carries an error object, so it is tested with
        // the 4xx cases. The four keys must be present even when their value is null, which
        // contains() accepts.
        if (c.status >= 400 || c.status == 300) {
            const QJsonObject e = r.json().object();
            EXPECT_TRUE(e.contains("code") && e.contains("message") && e.contains("details") &&
                        e.contains("hint"))
                << r.body.constData();
        }
    }
    // Nothing above changed the data.
    EXPECT_EQ(
        testsupport::Backend::instance().sql("SELECT count(*)::int AS n FROM gw_items").at(0)["n"].toInt(),
        5);
}

// Covers how a reply tells which rows it holds and how many exist: Content-Range is
// first-last/total, zero-based and inclusive, with * for a part that is unknown or empty.
TEST_F(RestTest, RangesCountsAndSingle)
{
    Reply r =
        call("GET", "/rest/v1/gw_items?select=id&order=id&limit=2", {}, {}, {{"Prefer", "count=exact"}});
    // Partial content: the exact count is 5 and only rows 0 and 1 were sent. The status depends on
    // knowing the total, as the next request shows.
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.header("Content-Range"), "0-1/5");

    // The range asks for offsets 3 to 10 and only 3 and 4 exist, so ids 4 and 5 come back. No
    // count was requested, so the total is * and the status stays 200.
    r = call("GET", "/rest/v1/gw_items?select=id&order=id", {}, {}, {{"Range", "3-10"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(compact(r.body), R"([{"id":4},{"id":5}])");
    EXPECT_EQ(r.header("Content-Range"), "3-4/*");

    // An offset of 9 lies beyond the five counted rows, which is an error. An empty result read
    // from offset 0, as in the request after it, is not.
    r = call("GET", "/rest/v1/gw_items?select=id&offset=9", {}, {}, {{"Prefer", "count=exact"}});
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.json()["code"].toString(), "PGRST103");

    r = call("GET", "/rest/v1/gw_items?select=id&id=eq.99", {}, {}, {{"Prefer", "count=exact"}});
    EXPECT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.header("Content-Range"), "*/0");

    // HEAD must report the same range as GET but has no body, so a failure here prints the
    // Proxy-Status header, the place where an error code can still be seen.
    r = call("HEAD", "/rest/v1/gw_items?select=id", {}, {}, {{"Prefer", "count=exact"}});
    EXPECT_EQ(r.header("Content-Range"), "0-4/5") << r.header("Proxy-Status").constData();
    EXPECT_TRUE(r.body.isEmpty());

    // This media type asks for one bare object instead of an array, and so demands exactly one
    // row.
    const QList<QPair<QByteArray, QByteArray>> single{{"Accept", "application/vnd.pgrst.object+json"}};
    r = call("GET", "/rest/v1/gw_items?select=id,name&id=eq.1", {}, {}, single);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(compact(r.body), R"({"id":1,"name":"tea"})");
    // One query for each side of the rule: id 99 matches no row, and id below 3 matches two.
    for (const char *q : {"/rest/v1/gw_items?id=eq.99", "/rest/v1/gw_items?id=lt.3"}) {
        r = call("GET", QString::fromLatin1(q), {}, {}, single);
        EXPECT_EQ(r.status, 406) << q;
        EXPECT_EQ(r.json()["code"].toString(), "PGRST116");
    }
}

// Walks through one story in which later steps use earlier ones: the note created first is the
// target of the stranger's and the owner's changes, and the upserts leave a row that the final
// DELETE removes. Reordering the steps changes the expected values.
TEST_F(RestTest, WritesHonourPreferencesAndRowRules)
{
    auto &b = testsupport::Backend::instance();
    const auto owner = b.createUser("customer");
    const auto stranger = b.createUser("customer");
    // Asks for the written rows in the reply; without it a successful write answers with an empty
    // body.
    const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};

    Reply r = call("POST", "/rest/v1/gw_notes", R"({"body":"mine"})", owner.accessToken, rep);
    ASSERT_EQ(r.status, 201) << r.body.constData();
    const int id = r.json().array().at(0)["id"].toInt();
    // The request body named no owner, so the row must have received the caller's id on the
    // database side.
    EXPECT_EQ(r.json().array().at(0)["owner"].toString(), owner.id);

    // A JSON array inserts several rows at once. These two notes also matter later, when a
    // single-object PATCH meets more than one row.
    r = call("POST", "/rest/v1/gw_notes", R"([{"body":"a"},{"body":"b"}])", owner.accessToken);
    EXPECT_EQ(r.status, 201);
    EXPECT_TRUE(r.body.isEmpty());

    // Writing as someone else is refused by the row rule.
    r = call("POST", "/rest/v1/gw_notes",
             QStringLiteral(R"({"body":"x","owner":"%1"})").arg(owner.id).toUtf8(), stranger.accessToken);
    // 42501 is PostgreSQL's insufficient_privilege. A signed-in caller gets 403 for it, while the
    // anonymous insert further down gets 401.
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.json()["code"].toString(), "42501");

    // A stranger neither sees nor changes the rows.
    r = call("GET", "/rest/v1/gw_notes", {}, stranger.accessToken);
    EXPECT_EQ(compact(r.body), "[]");
    r = call("PATCH", QStringLiteral("/rest/v1/gw_notes?id=eq.%1").arg(id), R"({"body":"hacked"})",
             stranger.accessToken, rep);
    // Rows hidden by the row rule count as not matching rather than as forbidden, so the update
    // succeeds on zero rows and returns an empty array.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(compact(r.body), "[]");
    r = call("DELETE", QStringLiteral("/rest/v1/gw_notes?id=eq.%1").arg(id), {}, stranger.accessToken);
    // The delete also reports success without touching anything. The status therefore proves
    // nothing about the data, which is why the row is read back with direct SQL next.
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(b.sql("SELECT body FROM gw_notes WHERE id = $1", {id}).at(0)["body"].toString(), "mine");

    // Anonymous callers are told to sign in.
    r = call("POST", "/rest/v1/gw_notes", R"({"body":"anon"})");
    EXPECT_EQ(r.status, 401);

    r = call("PATCH", QStringLiteral("/rest/v1/gw_notes?id=eq.%1").arg(id), R"({"body":"edited"})",
             owner.accessToken, rep);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json().array().at(0)["body"].toString(), "edited");

    // single() on a write that touches no row rolls back and refuses.
    r = call("PATCH", "/rest/v1/gw_notes?id=gt.0", R"({"body":"all"})", owner.accessToken,
             {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
    // By now the owner has three notes, the edited one plus a and b, and id=gt.0 matches them all.
    // Three rows cannot be one object, so the reply is 406, and the count that follows shows that
    // no note kept the new text.
    EXPECT_EQ(r.status, 406);
    EXPECT_EQ(b.sql("SELECT count(*)::int AS n FROM gw_notes WHERE body = 'all'").at(0)["n"].toInt(), 0);

    // Upserts merge or ignore on the key.
    const QByteArray up = R"([{"id":1,"shop_id":1,"name":"green tea"},{"id":9,"shop_id":2,"name":"new"}])";
    // No on_conflict is given, so the table's own key decides. Id 1 exists and is renamed from tea
    // to green tea, while id 9 is inserted. The status is 201 although one of the rows was an
    // update.
    r = call("POST", "/rest/v1/gw_items?select=id,name", up, owner.accessToken,
             {{"Prefer", "return=representation,resolution=merge-duplicates"}});
    EXPECT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(compact(r.body), R"([{"id":1,"name":"green tea"},{"id":9,"name":"new"}])");
    // The clashing row is skipped without an error, so the name must still be green tea from the
    // merge before.
    r = call("POST", "/rest/v1/gw_items?on_conflict=id", R"({"id":1,"name":"ignored"})", owner.accessToken,
             {{"Prefer", "resolution=ignore-duplicates"}});
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(b.sql("SELECT name FROM gw_items WHERE id = 1").at(0)["name"].toString(), "green tea");
    // Without a resolution preference the same clash is an ordinary unique violation, SQLSTATE
    // 23505, reported as 409.
    r = call("POST", "/rest/v1/gw_items", R"({"id":1,"name":"dup"})", owner.accessToken);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.json()["code"].toString(), "23505");

    r = call("DELETE", "/rest/v1/gw_items?id=eq.9", {}, owner.accessToken, rep);
    // With return=representation a DELETE answers 200 and lists the removed rows; the one without
    // it above answered 204.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json().array().size(), 1);
}

// Sends bodies that must fail at different depths, from JSON parsing and size to column checks and
// database constraints. Each must give its status and a non-empty message, and one count at the
// end covers the whole table.
TEST_F(RestTest, BadBodiesChangeNothing)
{
    auto &b = testsupport::Backend::instance();
    const auto user = b.createUser("customer");
    struct Case
    {
        const char *name;
        // QByteArray rather than const char *, since the oversized body is built at run time:
        // 7340032 letters plus 11 bytes of JSON around them, just over 7 MiB. The NUL case sends
        // the six-character escape from a raw literal, so it is valid JSON whose decoded value
        // PostgreSQL text cannot store.
        QByteArray method, path, body;
        int status;
    } cases[] = {
        {"invalid json", "POST", "/rest/v1/gw_notes", "{nope", 400},
        {"unknown column in body", "POST", "/rest/v1/gw_notes", R"({"body":"x","evil":1})", 400},
        {"scalar body", "POST", "/rest/v1/gw_notes", "42", 400},
        {"patch with array", "PATCH", "/rest/v1/gw_notes?id=eq.1", "[]", 400},
        {"not-null violated", "POST", "/rest/v1/gw_notes", R"({"body":null})", 400},
        {"oversized body", "POST", "/rest/v1/gw_notes",
         "{\"body\":\"" + QByteArray(7 * 1024 * 1024, 'x') + "\"}", 413},
        {"nul byte in value", "POST", "/rest/v1/gw_notes", R"({"body":"a\u0000b"})", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, QString::fromLatin1(c.path), c.body, user.accessToken);
        // Only the first 300 bytes are printed, to keep a failure message readable if a reply is
        // large.
        EXPECT_EQ(r.status, c.status) << r.body.left(300).constData();
        EXPECT_FALSE(r.json()["message"].toString().isEmpty()) << r.body.left(300).constData();
    }
    EXPECT_EQ(b.sql("SELECT count(*)::int AS n FROM gw_notes").at(0)["n"].toInt(), 0);
}

// Calls functions without a token and checks how each result kind is shaped: scalar, object, set,
// nothing, or a raised error. In a query string, max_price is an argument of the function, while
// select, id and order work on the rows it returns. An unknown argument name gives 404 like an
// unknown function, since the argument names are part of finding the function. The tags case
// expects 2, so the comma inside "b,c" must not split that element.
TEST_F(RestTest, RpcShapes)
{
    struct Case
    {
        const char *name;
        QByteArray method, path, body;
        int status;
        // Expected body, or nullptr where only the status counts.
        const char *expect;
    } cases[] = {
        {"scalar", "POST", "/rest/v1/rpc/gw_add", R"({"a":2,"b":3})", 200, "5"},
        {"scalar via get",
         "GET",
         "/rest/v1/rpc/gw_cheap?max_price=5&select=id&order=id",
         {},
         200,
         R"([{"id":2},{"id":5}])"},
        {"object", "POST", "/rest/v1/rpc/gw_shop", R"({"p_id":2})", 200,
         R"({"id":2,"name":"Beta","owner":null})"},
        {"set with filters", "POST", "/rest/v1/rpc/gw_cheap?select=id&id=gt.2&order=id",
         R"({"max_price":10})", 200, R"([{"id":3},{"id":5}])"},
        {"array argument", "POST", "/rest/v1/rpc/gw_tags", R"({"p_tags":["a","b,c"]})", 200, "2"},
        {"void", "POST", "/rest/v1/rpc/gw_touch", "{}", 204, nullptr},
        {"raise", "POST", "/rest/v1/rpc/gw_refuse", "{}", 400,
         R"({"code":"P0001","details":null,"hint":null,"message":"out_of_stock"})"},
        {"unknown function", "POST", "/rest/v1/rpc/gw_nothing", "{}", 404, nullptr},
        {"unknown argument", "POST", "/rest/v1/rpc/gw_add", R"({"a":1,"c":2})", 404, nullptr},
        {"get on volatile", "GET", "/rest/v1/rpc/gw_add?a=1&b=2", {}, 405, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, QString::fromLatin1(c.path), c.body);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        if (c.expect) {
            // A result can be a bare scalar such as 5, while a QJsonDocument holds only an array
            // or an object. Wrapping both sides turns it into [5], and objects and sets are
            // wrapped the same way.
            EXPECT_EQ(compact(QByteArray("[") + r.body + "]"), compact(QByteArray("[") + c.expect + "]"));
        }
        if (c.status == 204) {
            EXPECT_TRUE(r.body.isEmpty());
        }
    }
    // Repeats the raising call to look at its header, since the table checks only status and body.
    // The SQLSTATE must appear there too.
    const Reply r = call("POST", "/rest/v1/rpc/gw_refuse", "{}");
    EXPECT_EQ(r.header("Proxy-Status"), "PostgREST; error=P0001");
}

// Separates the kinds of refusal: no key, a wrong key, a token that is not a JWT, a key in the
// place of a token, and an expired token. The code tells the last apart from a malformed one,
// PGRST303 against PGRST301.
TEST_F(RestTest, KeysAndTokensAreChecked)
{
    auto &b = testsupport::Backend::instance();
    // The final false keeps call() from adding the usual apikey header, so this request has none
    // and the next one carries only the wrong key.
    Reply r = call("GET", "/rest/v1/gw_items", {}, {}, {}, false);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()["message"].toString(), "No API key found in request");
    r = call("GET", "/rest/v1/gw_items", {}, {}, {{"apikey", "sb_publishable_wrong"}}, false);
    EXPECT_EQ(r.status, 401);
    r = call("GET", "/rest/v1/gw_items", {}, "not.a.jwt");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()["code"].toString(), "PGRST301");

    // A secret key sent as a bearer beside the publishable key gives no extra rights.
    r = call("GET", "/rest/v1/gw_notes", {}, b.serviceKey());
    EXPECT_EQ(r.status, 401);

    const auto user = b.createUser("shop");
    // The token must be issued before the clock moves. One created afterwards would count its
    // lifetime from the new time and still be valid.
    b.advanceClock(4000);
    r = call("GET", "/rest/v1/gw_items", {}, user.accessToken);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()["code"].toString(), "PGRST303");
    EXPECT_EQ(r.json()["message"].toString(), "JWT expired");
}

// A token's parts are strict base64url: a signature that decodes to the right bytes only when
// stray characters are skipped or spare bits ignored is another token, and is refused everywhere.
TEST_F(RestTest, TokenSignaturesAreStrictBase64url)
{
    // The same five tokens go to REST, storage and realtime in turn, and all three must agree on
    // which one is genuine.
    auto &b = testsupport::Backend::instance();
    const QString valid = b.createUser("customer").accessToken;
    // The signature starts after the last dot; the altered tokens change nothing before it.
    const qsizetype dot = valid.lastIndexOf(QLatin1Char('.'));
    // 32 signature bytes take 43 characters, whose last carries two bits the encoding leaves zero.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    QString spareBits = valid;
    // 43 characters hold 258 bits for 256 bits of signature, so the last character's index is a
    // multiple of 4. Flipping its lowest bit sets a spare bit, for example A (0) becomes B (1) or
    // w (48) becomes x (49), and a lenient decoder would still yield the same 32 bytes.
    spareBits.back() = alphabet.at(alphabet.indexOf(valid.back()) ^ 1);
    // The genuine token comes first, so a refusal of the others is not simply a refusal of
    // everything. The star goes in after the fourth signature character.
    struct Case
    {
        const char *name;
        QString token;
        bool accepted;
    } cases[] = {
        {"as issued", valid, true},
        {"!! appended", valid + QStringLiteral("!!"), false},
        {"* inside", valid.left(dot + 5) + QLatin1Char('*') + valid.mid(dot + 5), false},
        {"padding appended", valid + QLatin1Char('='), false},
        {"spare bits set", spareBits, false},
    };
    QWebSocket ws;
    QHash<QString, QJsonObject> replies; // by ref
    // A message is an array of join ref, ref, topic, event and payload. Only phx_reply events are
    // kept, stored by ref so that each join finds its own answer; a text that is not such an array
    // yields empty values and is ignored.
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &t) {
        const QJsonArray a = QJsonDocument::fromJson(t.toUtf8()).array();
        if (a.at(3).toString() == QLatin1String("phx_reply"))
            replies.insert(a.at(1).toString(), a.at(4).toObject());
    });
    ws.open(realtimeUrl());
    ASSERT_TRUE(waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    int ref = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reply r = call("GET", "/rest/v1/gw_items?select=id&id=eq.1", {}, c.token);
        EXPECT_EQ(r.status, c.accepted ? 200 : 401) << r.body.constData();
        // The object does not exist, so even the genuine token gets an error. What is compared is
        // whether the code is InvalidJWT, not the status.
        r = call("GET", "/storage/v1/object/authenticated/none/x", {}, c.token);
        EXPECT_EQ(r.json()["code"].toString() == QLatin1String("InvalidJWT"), !c.accepted) << r.body.constData();
        // A new ref and a new topic for each case keep the joins on the one socket from being
        // confused with each other.
        const QString joinRef = QString::number(++ref);
        ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonArray{joinRef, joinRef, QStringLiteral("realtime:t%1").arg(ref), "phx_join",
                                     QJsonObject{{"config", QJsonObject{}}, {"access_token", c.token}}})
                .toJson(QJsonDocument::Compact)));
        // Must stop the test on a timeout: indexing the hash with a missing ref would insert an
        // empty object and hide that no reply came.
        ASSERT_TRUE(waitUntil([&] { return replies.contains(joinRef); }));
        EXPECT_EQ(replies[joinRef]["status"].toString(), c.accepted ? "ok" : "error");
    }
}

} // namespace

namespace {

// Statements are kept prepared per connection and a request travels as one pipeline: the same
// request text must still be judged for whoever sends it, and a failure must not leave anything
// behind for the next request.
TEST_F(RestTest, SameRequestIsJudgedForEachCallerAndFailuresLeaveNothingBehind)
{
    // Replays one identical URL as different callers, then mixes failing requests with good ones
    // and compares the final rows.
    auto &b = testsupport::Backend::instance();
    const auto alice = b.createUser("customer");
    const auto bob = b.createUser("customer");
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'alice'), ($2, 'bob')", {alice.id, bob.id});
    // Service calls pass this key as apikey and no bearer token, and they see the notes of every
    // owner.
    const QList<QPair<QByteArray, QByteArray>> service{{"apikey", b.serviceKey().toUtf8()}};
    const QString notes = QStringLiteral("/rest/v1/gw_notes?select=body&order=body");
    struct Case
    {
        const char *who;
        QString token;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        const char *body;
    };
    // The order is the point: each caller follows a different one, and alice returns after the
    // service key has read both notes. Anything left over from an earlier caller would show up as
    // a wrong row or status.
    const Case cases[] = {
        {"alice", alice.accessToken, {}, 200, R"([{"body":"alice"}])"},
        {"bob", bob.accessToken, {}, 200, R"([{"body":"bob"}])"},
        {"anon", QString(), {}, 401, nullptr},
        {"service", QString(), service, 200, R"([{"body":"alice"},{"body":"bob"}])"},
        {"alice again", alice.accessToken, {}, 200, R"([{"body":"alice"}])"},
    };
    for (const Case &c : cases) {
        const Reply r = call("GET", notes, {}, c.token, c.headers);
        EXPECT_EQ(r.status, c.status) << c.who << ": " << r.body.constData();
        if (c.body) {
            EXPECT_EQ(compact(r.body), QByteArray(c.body)) << c.who;
        }
    }

    // A value the column cannot take, a single object over two rows: refused...
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.abc")).status, 400);
    EXPECT_EQ(call("PATCH", QStringLiteral("/rest/v1/gw_notes?id=gt.0"), R"({"body":"x"})", alice.accessToken,
                   {{"Accept", "application/vnd.pgrst.object+json"}, {"Prefer", "return=representation"}})
                  .status,
              200); // only alice's one row is hers to change
    // The same filter with the service key matches both notes, so the single-object demand fails
    // with 406. The y it tried to write must not be found in the last read.
    EXPECT_EQ(call("PATCH", QStringLiteral("/rest/v1/gw_notes?id=gt.0"), R"({"body":"y"})", QString(),
                   {{"apikey", b.serviceKey().toUtf8()},
                    {"Accept", "application/vnd.pgrst.object+json"},
                    {"Prefer", "return=representation"}})
                  .status,
              406);
    // ...and undone, while the next request still runs and commits as its own caller.
    EXPECT_EQ(
        call("POST", QStringLiteral("/rest/v1/gw_notes"), R"({"body":"later"})", bob.accessToken).status,
        201);
    // Three rows, sorted by body: bob untouched, later from his insert, and x where alice's note
    // was changed. No y appears, so the refused update was undone.
    EXPECT_EQ(compact(call("GET", notes, {}, QString(), service).body),
              QByteArray(R"([{"body":"bob"},{"body":"later"},{"body":"x"}])"));
}

} // namespace

namespace {

// Sends every request of every connection at once, then reads the answers of each connection in
// order; an answer is its status and body.
QList<QList<QPair<int, QByteArray>>> sendAtOnce(const QList<QList<QByteArray>> &connections)
{
    auto &b = testsupport::Backend::instance();
    // Keeps every connection open until all the answers have been read.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QList<QByteArray> &requests : connections) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), b.url().port());
        // A non-fatal check, because GoogleTest's ASSERT macros need a function that returns void.
        // A failed connection then shows up as missing answers.
        EXPECT_TRUE(socket->waitForConnected(5000));
        QByteArray all;
        for (const QByteArray &r : requests)
            all += r;
        // One write carries all requests of a connection back to back, without waiting for
        // answers, which is what puts the server's ordering to the test.
        socket->write(all);
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    QList<QList<QPair<int, QByteArray>>> answers;
    for (size_t i = 0; i < sockets.size(); ++i) {
        QTcpSocket &socket = *sockets[i];
        QList<QPair<int, QByteArray>> got;
        QByteArray buffer;
        // Parses as many answers as were requested. The buffer may hold part of an answer or
        // several, so it is tested before the socket is read again.
        while (got.size() < connections.at(qsizetype(i)).size()) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end >= 0) {
                // Header names are case-insensitive, so the head is lowered before the search. The
                // 15 skipped later is the length of "content-length:", and without that header the
                // body counts as empty.
                const QByteArray head = buffer.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                // The 4 covers the blank line after the head. Until the whole body has arrived,
                // control falls through to the wait below.
                if (buffer.size() >= end + 4 + length) {
                    // In "http/1.1 200 ok" the status occupies the three characters from position
                    // 9.
                    got.append({head.mid(9, 3).toInt(), buffer.mid(end + 4, length)});
                    buffer.remove(0, end + 4 + length);
                    // What remains may already be the next answer, so it is parsed at once;
                    // waiting first could time out with that answer sitting in the buffer.
                    continue;
                }
            }
            // After ten seconds without data, or when the connection closes, the list stays short.
            // The caller notices this by comparing sizes.
            if (!socket.waitForReadyRead(10000))
                break;
            buffer += socket.readAll();
        }
        answers.append(got);
    }
    return answers;
}

// Requests from many connections run side by side on several database connections: each is
// still judged for its own caller, and each connection gets its answers in the order it asked,
// also when a quick answer (an unknown route) follows one that needs the database.
TEST_F(RestTest, ConcurrentRequestsKeepTheirCallerAndTheirOrder)
{
    auto &b = testsupport::Backend::instance();
    const auto alice = b.createUser("customer");
    const auto bob = b.createUser("customer");
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'alice'), ($2, 'bob')", {alice.id, bob.id});
    // Builds the raw text of a GET. The blank line ends the request, as there is no body, and
    // keep-alive holds the connection open for the requests behind it.
    auto request = [&](const QString &path, const QString &token) {
        return "GET " + path.toUtf8() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + b.publishableKey().toUtf8() +
               "\r\nAuthorization: Bearer " + token.toUtf8() + "\r\nConnection: keep-alive\r\n\r\n";
    };
    const QString notes = QStringLiteral("/rest/v1/gw_notes?select=body");
    const QString missing = QStringLiteral("/nowhere");
    QList<QList<QByteArray>> connections;
    QList<QList<QPair<int, QByteArray>>> expected;
    // Six connections with twelve requests each, 72 in total. The expected answers are built in
    // the same order as the requests, so position alone links the two.
    for (int c = 0; c < 6; ++c) {
        QList<QByteArray> requests;
        QList<QPair<int, QByteArray>> answers;
        for (int i = 0; i < 12; ++i) {
            // Alternates the callers along a connection and between neighbours: connection 0
            // starts with alice, connection 1 with bob. The same position on adjacent connections
            // thus belongs to different callers.
            const bool forAlice = (c + i) % 2 == 0;
            // Requests 3, 7 and 11 take the unknown route, each behind a database read that its
            // quick answer must not overtake. The empty body is a placeholder, since bodies are
            // compared only for 200.
            if (i % 4 == 3) {
                requests.append(request(missing, alice.accessToken));
                answers.append({404, QByteArray()});
                continue;
            }
            requests.append(request(notes, forAlice ? alice.accessToken : bob.accessToken));
            answers.append({200, forAlice ? R"([{"body":"alice"}])" : R"([{"body":"bob"}])"});
        }
        connections.append(requests);
        expected.append(answers);
    }
    const auto answers = sendAtOnce(connections);
    ASSERT_EQ(answers.size(), expected.size());
    for (qsizetype c = 0; c < answers.size(); ++c) {
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(answers[c].size(), expected[c].size()) << "connection " << c;
        for (qsizetype i = 0; i < answers[c].size(); ++i) {
            EXPECT_EQ(answers[c][i].first, expected[c][i].first) << "connection " << c << " request " << i;
            if (expected[c][i].first == 200) {
                EXPECT_EQ(compact(answers[c][i].second), expected[c][i].second)
                    << "connection " << c << " request " << i;
            }
        }
    }
}

} // namespace

namespace {

// Row rules read the caller's id through auth.uid(): from the id setting the gateway sends beside
// the claims, or from the claims alone when only those are set (SQL run outside the gateway).
TEST_F(RestTest, CallerIdComesFromTheClaimsEitherWay)
{
    auto &b = testsupport::Backend::instance();
    // The settings and the auth.uid() call sit in one function because set_config with true lasts
    // only for the current transaction. That also keeps one case from reaching the next. A null
    // sub leaves the id setting alone, which is the claims-only path.
    b.sql(QStringLiteral(R"(
        CREATE FUNCTION public.gw_uid_as(claims text, sub text) RETURNS text LANGUAGE plpgsql AS $$
        BEGIN
            PERFORM set_config('request.jwt.claims', claims, true);
            IF sub IS NOT NULL THEN
                PERFORM set_config('request.jwt.claim.sub', sub, true);
            END IF;
            RETURN coalesce(auth.uid()::text, 'none');
        END $$;)"));
    const QString a = QStringLiteral("00000000-0000-4000-8000-00000000000a");
    const QString c = QStringLiteral("00000000-0000-4000-8000-00000000000c");
    // Where both are given, the last case makes them differ on purpose: the claims say a, the
    // setting says c, and c must win. Claims without a sub end in none through coalesce.
    const struct
    {
        QString claims;
        QVariant sub;
        QString expected;
    } cases[] = {
        {QStringLiteral(R"({"sub":"%1"})").arg(a), QVariant(), a},
        {QStringLiteral(R"({"sub":"%1"})").arg(a), a, a},
        {QStringLiteral("{}"), QVariant(), QStringLiteral("none")},
        {QString(), QVariant(), QStringLiteral("none")},
        {QStringLiteral(R"({"sub":"%1"})").arg(a), c, c}, // the gateway always sets both from one token
    };
    for (const auto &t : cases) {
        const QJsonArray r =
            b.sql(QStringLiteral("SELECT public.gw_uid_as($1, $2) AS uid"), {t.claims, t.sub});
        EXPECT_EQ(r.at(0)[QLatin1String("uid")].toString(), t.expected) << qPrintable(t.claims);
    }
    // Through the gateway, a signed-in caller's rows are found by that id.
    const auto user = b.createUser("customer");
    b.sql("INSERT INTO gw_notes (owner, body) VALUES ($1, 'mine')", {user.id});
    EXPECT_EQ(
        compact(call("GET", QStringLiteral("/rest/v1/gw_notes?select=body"), {}, user.accessToken).body),
        QByteArray(R"([{"body":"mine"}])"));
}

} // namespace

namespace {

// The fixture's own SQL must fail loudly: a setup statement that silently does nothing would
// let a test pass against the wrong data.
TEST_F(RestTest, FixtureStatementsReportTheirFailures)
{
    testsupport::Backend &backend = testsupport::Backend::instance();
    // Covers a missing table in an UPDATE and an INSERT, a syntax error, and a text whose first
    // statement succeeds and whose second fails. The last would go unnoticed if only the first
    // result were examined.
    for (const char *statement : {"UPDATE no_such_table SET x = 1", "INSERT INTO no_such_table VALUES (1)",
                                  "CREATE TABLE bad (", "SELECT 1; SELECT * FROM no_such_table"}) {
        EXPECT_THROW(backend.sql(QString::fromLatin1(statement)), std::exception) << statement;
    }
    // The counterpart: a valid statement must not throw, or a sql() that threw every time would
    // pass the loop above.
    EXPECT_NO_THROW(backend.sql(QStringLiteral("CREATE TABLE fixture_ok (id int)")));
}

} // namespace
