// Hostile or unusual REST requests through the real gateway: trees nested past the bound, casts
// that carry SQL, bodies without columns, column rights on what a write returns, and what the
// login role may do. Each case checks the answer and that the gateway still serves afterwards.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/gateway.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Sends REST requests to a running gateway as a client would and compares the status, error code
// and JSON body with fixed expectations. Each test starts from a reset database, adds the tables
// or functions it needs with direct SQL, then mostly walks a local table of cases under a trace
// naming the failing one. Where a write matters, direct SQL reads the stored rows back, so the
// check does not rest on the gateway's own answer. Some case tables share state: later cases
// expect the rows, ids or names that earlier ones left, so their order must be kept.
class HostileRestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }

    // Reads one known row without a user token, so it works after a test that signed users in.
    // Only the id is compared, so a test may change the row's other columns, but it must leave row
    // 1 in place. The checks are EXPECT, so a failure here does not stop the remaining cases.
    static void expectStillServes()
    {
        const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=id&id=eq.1"));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(compact(r.body), QByteArray(R"([{"id":1}])"));
    }
};

// Joins `times` copies of the text, and gives an empty string for zero. The size is known
// beforehand and reserved, as the callers ask for up to 20,000 copies.
QString repeated(const QString &text, int times)
{
    QString out;
    out.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// id,up(id,up(id,...)): every level a real embed, through a node's link to itself.
QString embedChain(int depth)
{
    // Built from the inside out, each round wrapping what is there: depth 0 gives id, depth 1
    // gives id,up(id) and depth 2 gives id,up(id,up(id)).
    QString out = QStringLiteral("id");
    for (int i = 0; i < depth; ++i)
        out = QStringLiteral("id,up(") + out + QLatin1Char(')');
    return out;
}

TEST_F(HostileRestTest, NestingIsBoundedAndParsedInOnePass)
{
    // Row 1 ends up as its own parent, so a single row answers an embed chain of any depth, and a
    // refusal cannot come from missing data.
    testsupport::Backend::instance().sql(QStringLiteral(R"(
        CREATE TABLE public.gw_nodes (id int PRIMARY KEY, up int REFERENCES public.gw_nodes (id));
        INSERT INTO public.gw_nodes VALUES (1, NULL);
        UPDATE public.gw_nodes SET up = 1;
        GRANT SELECT ON public.gw_nodes TO anon;
    )"));
    // The cases sit on both sides of each bound. Embeds pass at 8 levels and fail at 9. For logic
    // trees the outer or= counts as a level: with 99 inner or( the tree has 100 levels and passes,
    // with 100 inner ones it has 101 and is refused. The closing parentheses must be one more than
    // the inner groups, or the request would be malformed rather than too deep.
    struct Case
    {
        const char *name;
        QString query;
        int status;
    };
    // A tree just inside the bounds works; past them, or thousands of levels deep (a worker's
    // stack overflowed at about 14,000), the answer is a 400 and nothing is built.
    const Case cases[] = {
        {"embeds at the depth bound", QStringLiteral("select=") + embedChain(8) + QStringLiteral("&id=eq.1"),
         200},
        {"embeds past the depth bound", QStringLiteral("select=") + embedChain(9), 400},
        {"select past the nesting bound", QStringLiteral("select=") + embedChain(101), 400},
        {"select 20,000 deep",
         QStringLiteral("select=") + repeated(QStringLiteral("a("), 20000) + QStringLiteral("id") +
             repeated(QStringLiteral(")"), 20000),
         400},
        {"or at the bound",
         QStringLiteral("or=(") + repeated(QStringLiteral("or("), 99) + QStringLiteral("id.eq.1") +
             repeated(QStringLiteral(")"), 100),
         200},
        {"or past the bound",
         QStringLiteral("or=(") + repeated(QStringLiteral("or("), 100) + QStringLiteral("id.eq.1") +
             repeated(QStringLiteral(")"), 101),
         400},
        {"or 15,000 deep",
         QStringLiteral("or=(") + repeated(QStringLiteral("or("), 15000) + QStringLiteral("id.eq.1") +
             repeated(QStringLiteral(")"), 15001),
         400},
        {"and 15,000 deep, negated",
         QStringLiteral("and=(") + repeated(QStringLiteral("not.and("), 7000) + QStringLiteral("id.eq.1") +
             repeated(QStringLiteral(")"), 7001),
         400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", QStringLiteral("/rest/v1/gw_nodes?") + c.query);
        EXPECT_EQ(r.status, c.status) << r.body.left(300).constData();
        if (c.status == 400) {
            // The status alone would prove little: the select made of a( names a relation that
            // gw_nodes does not have, which could earn a 400 by itself. The word in the details
            // ties the refusal to the depth.
            EXPECT_EQ(r.json()["code"].toString(), "PGRST100");
            EXPECT_TRUE(r.json()["details"].toString().contains(QLatin1String("nested")))
                << r.body.left(300).constData();
        } else {
            // Both kinds of accepted query ask for id 1, so the answer holds that row at its top
            // level whatever was nested below it.
            EXPECT_EQ(r.json().array().at(0)["id"].toInt(), 1) << r.body.left(300).constData();
        }
        // Checked after each case and not once at the end, so that the trace names the request
        // that did the damage.
        expectStillServes();
    }
    // 20,000 levels of or= need more than a request target may carry (the front answers 414), so
    // they go to the gateway's own request path directly: the parser refuses them all the same.
    auto &b = testsupport::Backend::instance();
    for (const char *logic : {"or", "and"}) {
        SCOPED_TRACE(logic);
        // Filled in by hand because `call` is bypassed here: the key and the peer address, which
        // otherwise come with a connection, have to be supplied.
        backend::HttpRequest deep;
        deep.method = "GET";
        deep.path = QStringLiteral("/rest/v1/gw_nodes");
        // The outer parenthesis and 20,000 groups are closed by 20,001 parentheses, so the text is
        // balanced and only its depth is wrong. It comes to 80,009 characters.
        deep.query = {{QLatin1String(logic), QStringLiteral("(") + repeated(QStringLiteral("or("), 20000) +
                                                 QStringLiteral("id.eq.1") +
                                                 repeated(QStringLiteral(")"), 20001)}};
        deep.headers = {{"apikey", b.publishableKey().toUtf8()}};
        deep.peer = QStringLiteral("127.0.0.1");
        // `served` gives status 0 when no answer comes in time, so a request that is never
        // answered fails the next check and does not hang the test.
        const backend::HttpResponse answer = served(deep);
        EXPECT_EQ(answer.status, 400) << answer.body.left(300).constData();
        expectStillServes();
    }
}

// An unquoted value in a logic tree may hold an open parenthesis without starting a group. If the
// parser counted it, the closing parenthesis of the tree would be taken for the value's own and
// the request would be refused or misread.
TEST_F(HostileRestTest, ValuesInLogicTreesEndAtCommaOrParenthesis)
{
    auto &b = testsupport::Backend::instance();
    // The name is chosen for the pattern *x_(*, where the underscore stands for any one character:
    // x, then the underscore, then the parenthesis match. Row 4, found below as x(y), has a y
    // where the pattern wants the parenthesis, so it must stay out of the first answer.
    b.sql("INSERT INTO gw_items (id, name) VALUES (6, 'key x_(a)')");
    struct Case
    {
        const char *name;
        const char *query;
        const char *body;
    };
    // In the nested group the value x(* ends at the comma, which leaves the two closing
    // parentheses for the or and the and. Quotes, the braces of an array (%7B and %7D) and the
    // parentheses of an in-list keep their commas and parentheses as part of the value.
    const Case cases[] = {
        {"like with an open parenthesis", "or=(name.eq.tea,name.like.*x_(*)", R"([{"id":1},{"id":6}])"},
        {"in a nested group", "and=(id.gt.0,or(name.like.x(*,name.eq.tea))", R"([{"id":1},{"id":4}])"},
        {"quoted value keeps its parentheses", "or=(name.eq.%22x(y)%22,id.eq.6)", R"([{"id":4},{"id":6}])"},
        {"array value keeps its commas", "or=(tags.cs.%7Bhot,drink%7D,id.eq.3)", R"([{"id":1},{"id":3}])"},
        {"in-list", "or=(id.in.(1,2),name.eq.%22a,b%22)", R"([{"id":1},{"id":2}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=id&order=id&") +
                                        QString::fromLatin1(c.query));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(compact(r.body), compact(c.body));
    }
}

// A type name cannot be passed to SQL as a bound parameter, so a cast has to be checked before it
// becomes part of a statement. The refused cases cover added keywords, a second statement, an
// unknown type and a function's name; the rest show that real casts still work.
TEST_F(HostileRestTest, CastsMustNameATypeTheDatabaseKnows)
{
    struct Case
    {
        const char *name;
        const char *query;
        int status;
        // Null for a refused cast, whose body is then checked only for not naming the login role.
        const char *body;
    };
    // Pasted in unchecked, the first filter would read id::text IS NULL OR session_user =
    // 'authenticator', which is true for every row if the guess is right, so the rows returned
    // would tell the caller the role's name. Among the accepted casts, id::text turns the number 2
    // into the string "2", and a text cast of an array gives its literal, {hot,drink}.
    const Case cases[] = {
        // The login role would be revealed if the cast text reached the statement.
        {"keywords in a filter cast", "select=id&id::text%20IS%20NULL%20OR%20session_user=eq.authenticator",
         400, nullptr},
        {"keywords in a select cast", "select=id::text%20IS%20NULL%20OR%20true", 400, nullptr},
        {"statement in an order cast", "select=id&order=id::int);%20SELECT%201;--", 400, nullptr},
        {"unknown type", "select=id::no_such_type", 400, nullptr},
        {"function, not a type", "select=id::pg_sleep", 400, nullptr},
        {"select cast", "select=id::text&id=eq.2", 200, R"([{"id":"2"}])"},
        {"filter cast", "select=id&id::text=eq.3", 200, R"([{"id":3}])"},
        {"in-list with a cast", "select=id&id::text=in.(1,3)&order=id", 200, R"([{"id":1},{"id":3}])"},
        {"order cast", "select=id&order=id::text.desc&limit=1", 200, R"([{"id":5}])"},
        {"qualified type", "select=t:tags::pg_catalog.text&id=eq.1", 200, R"([{"t":"{hot,drink}"}])"},
        {"array type", "select=id&tags::text[]=cs.%7Bhot%7D", 200, R"([{"id":1}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?") + QString::fromLatin1(c.query));
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        if (c.body) {
            EXPECT_EQ(compact(r.body), compact(c.body));
        }
        EXPECT_FALSE(r.body.contains("authenticator")) << r.body.constData();
    }
    expectStillServes();
}

TEST_F(HostileRestTest, BodiesWithoutColumnsInsertDefaults)
{
    auto &b = testsupport::Backend::instance();
    // The label is NOT NULL, so a row written with a null in place of its default would fail. The
    // id's default draws from a sequence, which is why anon needs USAGE on it besides INSERT on
    // the table.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_defaults (id serial PRIMARY KEY, label text NOT NULL DEFAULT 'none');
        GRANT SELECT, INSERT ON public.gw_defaults TO anon;
        GRANT USAGE ON SEQUENCE public.gw_defaults_id_seq TO anon;
    )"));
    const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *answer;
        // The rows in the table after this case, counted over all the cases so far: 1, still 1,
        // then 3. The ids run on in the same way, so the last case getting 2 and 3 also shows that
        // the empty array used no sequence value.
        int total;
    };
    // As PostgREST: each element is a row of defaults, so `{}` inserts one and `[]` none.
    const Case cases[] = {
        {"empty object", "{}", R"([{"id":1,"label":"none"}])", 1},
        {"empty array", "[]", "[]", 1},
        {"two empty objects", "[{},{}]", R"([{"id":2,"label":"none"},{"id":3,"label":"none"}])", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("POST", QStringLiteral("/rest/v1/gw_defaults"), c.body, {}, rep);
        EXPECT_EQ(r.status, 201) << r.body.constData();
        EXPECT_EQ(compact(r.body), compact(c.answer));
        EXPECT_EQ(b.sql("SELECT count(*)::int AS n FROM gw_defaults").at(0)["n"].toInt(), c.total);
    }
    // Without a representation too.
    const Reply r = call("POST", QStringLiteral("/rest/v1/gw_defaults"), "{}");
    EXPECT_EQ(r.status, 201) << r.body.constData();
    // With no Prefer header the 201 carries no rows, unlike the cases above, which asked for the
    // representation.
    EXPECT_TRUE(r.body.isEmpty());
}

// One insert writes at most a thousand rows: past that it is refused before any is written,
// upserts as well; a thousand pass.
TEST_F(HostileRestTest, AWriteOfThousandsOfRowsIsRefusedWhole)
{
    auto &b = testsupport::Backend::instance();
    // UPDATE is granted for the upsert: merging duplicates needs that right even when no row is in
    // conflict, and without it the refusal could be one of rights and not of size.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_many (id int PRIMARY KEY);
        GRANT SELECT, INSERT, UPDATE ON public.gw_many TO anon;
    )"));
    // Builds an array of n objects with consecutive ids: rows(1, 2) gives [{"id":1},{"id":2}]. The
    // ids are distinct, so no duplicate key can cause the refusal.
    const auto rows = [](int first, int n) {
        QByteArray body = "[";
        for (int i = 0; i < n; ++i)
            body += (i ? ",{\"id\":" : "{\"id\":") + QByteArray::number(first + i) + '}';
        return body + ']';
    };
    const auto stored = [&b] { return b.sql("SELECT count(*)::int AS n FROM gw_many").at(0)["n"].toInt(); };
    const QList<QPair<QByteArray, QByteArray>> upsert{{"Prefer", "resolution=merge-duplicates"}};
    for (const auto &headers : {QList<QPair<QByteArray, QByteArray>>{}, upsert}) {
        const Reply r = call("POST", QStringLiteral("/rest/v1/gw_many"), rows(1, 1001), {}, headers);
        EXPECT_EQ(r.status, 413) << r.body.constData();
        EXPECT_EQ(r.json()["code"].toString(), "PGRST413");
        EXPECT_EQ(stored(), 0);
    }
    // Exactly at the bound. This is a plain insert of ids from 1, so it relies on the refused
    // requests having stored nothing: a single row left behind would clash with the primary key.
    const Reply r = call("POST", QStringLiteral("/rest/v1/gw_many"), rows(1, 1000));
    EXPECT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(stored(), 1000);
}

TEST_F(HostileRestTest, WritesReturnOnlyTheAskedColumnsTheCallerMayRead)
{
    // Three rights are told apart here: reading, updating and inserting a column. The caller may
    // write fcm_token but not read it, so whether a write succeeds depends on which columns its
    // answer asks for.
    auto &b = testsupport::Backend::instance();
    // Column rights as on the app's users table: some columns are never readable.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_users (
            id uuid PRIMARY KEY, name text, fcm_token text, shop_id int REFERENCES public.gw_shops (id));
        ALTER TABLE public.gw_users ENABLE ROW LEVEL SECURITY;
        CREATE POLICY gw_users_own ON public.gw_users FOR ALL TO authenticated
            USING (id = auth.uid()) WITH CHECK (id = auth.uid());
        GRANT SELECT (id, name, shop_id) ON public.gw_users TO authenticated;
        GRANT UPDATE (name, fcm_token) ON public.gw_users TO authenticated;
        GRANT INSERT (id, name, fcm_token) ON public.gw_users TO authenticated;
    )"));
    const auto user = b.createUser("customer");
    // The row carries the user's own id because the policy compares it with auth.uid(). Shop 2 is
    // the one the embed case expects to find as Beta.
    b.sql("INSERT INTO gw_users (id, name, fcm_token, shop_id) VALUES ($1, 'Ann', 'secret', 2)", {user.id});
    const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
        QByteArray answer;
    };
    const QString me = QStringLiteral("/rest/v1/gw_users?id=eq.") + user.id;
    // The cases run in order on one row. The first sets the name to Anna, which the second expects
    // in its answer while it writes the hidden token. The last two try to set Ann: one has no
    // select and so asks for all columns, the other names fcm_token, and both must end in 403 with
    // the name still Anna.
    const Case cases[] = {
        {"patch, granted columns", "PATCH", me + QStringLiteral("&select=id,name"), R"({"name":"Anna"})", 200,
         QStringLiteral(R"([{"id":"%1","name":"Anna"}])").arg(user.id).toUtf8()},
        {"patch, an embed through a granted key", "PATCH", me + QStringLiteral("&select=name,gw_shops(name)"),
         R"({"fcm_token":"new"})", 200, R"([{"name":"Anna","gw_shops":{"name":"Beta"}}])"},
        {"patch, everything", "PATCH", me, R"({"name":"Ann"})", 403, {}},
        {"patch, a hidden column",
         "PATCH",
         me + QStringLiteral("&select=fcm_token"),
         R"({"name":"Ann"})",
         403,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, c.path, c.body, user.accessToken, rep);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        if (!c.answer.isEmpty()) {
            EXPECT_EQ(compact(r.body), compact(c.answer));
        }
    }
    // Refused answers took their writes back with them.
    EXPECT_EQ(b.sql("SELECT name, fcm_token FROM gw_users").at(0)["name"].toString(), "Anna");
    EXPECT_EQ(b.sql("SELECT name, fcm_token FROM gw_users").at(0)["fcm_token"].toString(), "new");
    // The insert below reuses the user's id, as the policy demands, so the old row has to go
    // first.
    b.sql("DELETE FROM gw_users");
    const Reply r = call("POST", QStringLiteral("/rest/v1/gw_users?select=id,name"),
                         QStringLiteral(R"({"id":"%1","name":"Bo","fcm_token":"t"})").arg(user.id).toUtf8(),
                         user.accessToken, rep);
    EXPECT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(compact(r.body), QStringLiteral(R"([{"id":"%1","name":"Bo"}])").arg(user.id).toUtf8());
}

// The gateway logs in as one role and then switches to the caller's. This checks that SQL run by a
// caller cannot switch further, and that extension functions cannot be reached as procedures.
TEST_F(HostileRestTest, TheLoginRoleCanOnlyBecomeTheApiRoles)
{
    auto &b = testsupport::Backend::instance();
    // Both functions run with the caller's rights, as neither is SECURITY DEFINER. In gw_whoami,
    // current_user is the role switched to, while session_user stays the login role. PostgreSQL
    // judges SET ROLE by the session user's memberships, so gw_become tests what the login role
    // may turn into, not what anon may.
    b.sql(QStringLiteral(R"(
        CREATE FUNCTION public.gw_whoami() RETURNS json LANGUAGE sql AS $$
            SELECT json_build_object('user', current_user, 'login', session_user,
                                     'super', (SELECT rolsuper FROM pg_roles WHERE rolname = session_user))
        $$;
        CREATE FUNCTION public.gw_become(p_role text) RETURNS text LANGUAGE plpgsql AS $$
        BEGIN
            EXECUTE format('SET ROLE %I', p_role);
            RETURN current_user;
        END $$;
        GRANT EXECUTE ON FUNCTION public.gw_whoami(), public.gw_become(text) TO anon;
    )"));
    Reply r = call("POST", QStringLiteral("/rest/v1/rpc/gw_whoami"), "{}");
    EXPECT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["user"].toString(), "anon");
    EXPECT_NE(r.json()["login"].toString(), "postgres");
    // The default of true makes a missing field fail the check, so an answer without it cannot
    // pass for a role without superuser rights.
    EXPECT_FALSE(r.json()["super"].toBool(true));

    r = call("POST", QStringLiteral("/rest/v1/rpc/gw_become"), R"({"p_role":"postgres"})");
    // Error 42501 is a lack of privilege. The caller sent no user token, so it becomes a 401; the
    // signed-in user refused a column in the test above gets a 403.
    EXPECT_EQ(r.status, 401) << r.body.constData();
    EXPECT_EQ(r.json()["code"].toString(), "42501");

    // Extensions are no endpoints: pgcrypto lives outside the API schema.
    const auto user = b.createUser("customer");
    // The empty token stands for an anonymous caller. Both callers must get the same 404, so
    // signing in does not make the functions visible.
    for (const QString &token : {QString(), user.accessToken}) {
        for (const char *fn : {"gen_random_uuid", "gen_random_bytes", "digest", "crypt"}) {
            SCOPED_TRACE(fn);
            r = call("POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(fn), "{}", token);
            EXPECT_EQ(r.status, 404) << r.body.constData();
            EXPECT_EQ(r.json()["code"].toString(), "PGRST202");
        }
    }
    // Defaults and the platform's own use of it still work.
    EXPECT_FALSE(b.sql("SELECT gen_random_uuid() AS id").at(0)["id"].toString().isEmpty());
    EXPECT_FALSE(user.refreshToken.isEmpty());
    expectStillServes();
}

TEST_F(HostileRestTest, ProceduresSetTheStatusAndReadTheRequestHeaders)
{
    auto &b = testsupport::Backend::instance();
    // SECURITY DEFINER lets anon record an attempt in a table it has no rights on. The status is
    // passed as text so that a case can send something that is no number, and the last argument of
    // set_config keeps the setting to this transaction, so it cannot leak into a later request on
    // the same connection. The header names are read in lower case although the client sends them
    // capitalised.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_attempts (id serial PRIMARY KEY, forwarded text, agent text);
        CREATE FUNCTION public.gw_count_and_refuse(p_status text) RETURNS json
        LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
        DECLARE
            v_headers json := current_setting('request.headers', true)::json;
        BEGIN
            INSERT INTO public.gw_attempts (forwarded, agent)
            VALUES (v_headers->>'x-forwarded-for', v_headers->>'x-test-agent');
            PERFORM set_config('response.status', p_status, true);
            RETURN json_build_object('error', 'too_many_attempts');
        END $$;
        GRANT EXECUTE ON FUNCTION public.gw_count_and_refuse(text) TO anon;
    )"));
    struct Case
    {
        const char *name;
        const char *status;
        QList<QPair<QByteArray, QByteArray>> headers;
        int answered;
        const char *forwarded;
    };
    const Case cases[] = {
        {"refusal", "429", {{"X-Test-Agent", "probe"}}, 429, "127.0.0.1"},
        {"behind a proxy",
         "403",
         {{"X-Test-Agent", "probe"}, {"X-Forwarded-For", "10.1.2.3"}},
         403,
         "10.1.2.3, 127.0.0.1"},
        {"not a status", "teapot", {{"X-Test-Agent", "probe"}}, 500, "127.0.0.1"},
    };
    int counted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r =
            call("POST", QStringLiteral("/rest/v1/rpc/gw_count_and_refuse"),
                 QStringLiteral(R"({"p_status":"%1"})").arg(QLatin1String(c.status)).toUtf8(), {}, c.headers);
        EXPECT_EQ(r.status, c.answered) << r.body.constData();
        if (c.answered < 500) {
            EXPECT_EQ(r.json()["error"].toString(), "too_many_attempts");
        }
        // The count made before the refusal stays: the transaction commits as PostgREST's does.
        const QJsonArray rows = b.sql("SELECT forwarded, agent FROM gw_attempts ORDER BY id");
        // One row is expected per case, so the count goes 1, 2, 3, and the row stays even when the
        // unusable status gives a 500. ASSERT is needed because the lines below read the last row,
        // which an empty result would not have.
        ASSERT_EQ(rows.size(), ++counted);
        EXPECT_EQ(rows.last()["forwarded"].toString(), QLatin1String(c.forwarded));
        EXPECT_EQ(rows.last()["agent"].toString(), "probe");
    }
}

// Select and order parameters do not count as filters, so a request with only those is refused
// like a bare one, while a filter on a column or through or= is enough.
TEST_F(HostileRestTest, UpdateAndDeleteNeedAFilter)
{
    auto &b = testsupport::Backend::instance();
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    struct Case
    {
        const char *name;
        QByteArray method;
        QString target;
        QByteArray body;
        int status;
    };
    // Without a filter the statement would reach every row the caller may write.
    const Case cases[] = {
        {"delete everything", "DELETE", QStringLiteral("/rest/v1/gw_items"), {}, 400},
        {"delete with only a select", "DELETE", QStringLiteral("/rest/v1/gw_items?select=id"), {}, 400},
        {"update everything", "PATCH", QStringLiteral("/rest/v1/gw_items"), R"({"price":0})", 400},
        {"update with only an order", "PATCH", QStringLiteral("/rest/v1/gw_items?order=id"), R"({"price":0})",
         400},
        {"update one row", "PATCH", QStringLiteral("/rest/v1/gw_items?id=eq.2"), R"({"price":3})", 204},
        {"update through or", "PATCH", QStringLiteral("/rest/v1/gw_items?or=(id.eq.3,id.eq.4)"),
         R"({"rank":7})", 204},
        {"delete one row", "DELETE", QStringLiteral("/rest/v1/gw_items?id=eq.5"), {}, 204},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, c.target, c.body, user.accessToken);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        if (c.status == 400) {
            EXPECT_EQ(r.json()["code"].toString(), "21000");
            EXPECT_EQ(r.json()["message"].toString(),
                      c.method == "DELETE" ? "DELETE requires a WHERE clause" : "UPDATE requires a WHERE clause");
        }
    }
    // The final state covers all the cases at once. Four rows are left because only row 5 was
    // deleted, row 1 keeps its price of 10 because the refused updates to 0 reached nothing, row 2
    // costs 3, and rows 3 and 4 have rank 7 from the or= update.
    const QJsonArray rows = b.sql(QStringLiteral("SELECT id, price::text AS price, rank FROM gw_items ORDER BY id"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]["price"].toString(), "10");
    EXPECT_EQ(rows[1]["price"].toString(), "3");
    EXPECT_EQ(rows[2]["rank"].toInt(), 7);
    EXPECT_EQ(rows[3]["rank"].toInt(), 7);
    expectStillServes();
}

// A regular expression of a few bytes ((.*){1,255}) held a connection until the statement
// timeout: match and imatch are refused wherever they appear, before any statement is built,
// and the patterns of like and ilike (whose cost grows only with the value) still work.
TEST_F(HostileRestTest, RegularExpressionFiltersAreRefused)
{
    struct Case
    {
        const char *name;
        const char *query;
        const char *body; // compact; nullptr: refused
    };
    // The refused cases put the operator in each place a filter can stand: on a column, on a JSON
    // path (-%3E%3E is ->>), after not, with a modifier, and inside logic trees at one and two
    // levels. The first decodes to (.*){1,255}x.
    const Case cases[] = {
        {"match", "name=match.(.*)%7B1,255%7Dx", nullptr},
        {"imatch on a JSON text", "meta-%3E%3Ek=imatch.%5E1$", nullptr},
        {"negated", "name=not.match.t", nullptr},
        {"with a modifier", "name=match(any).%7Bt,x%7D", nullptr},
        {"in or", "or=(id.eq.1,name.match.t)", nullptr},
        {"nested in and", "and=(id.gt.0,or(name.imatch.T,id.eq.2))", nullptr},
        {"like", "name=like.t*", R"([{"id":1}])"},
        {"ilike in or", "or=(name.ilike.TE*,id.eq.3)", R"([{"id":1},{"id":3}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", QStringLiteral("/rest/v1/gw_items?select=id&order=id&") +
                                        QString::fromLatin1(c.query));
        if (c.body) {
            EXPECT_EQ(r.status, 200) << r.body.constData();
            EXPECT_EQ(compact(r.body), QByteArray(c.body));
            continue;
        }
        EXPECT_EQ(r.status, 400) << r.body.constData();
        EXPECT_EQ(r.json()["code"].toString(), "PGRST100");
        EXPECT_TRUE(r.json()["message"].toString().startsWith(QLatin1String("failed to parse filter (")))
            << r.body.constData();
        // The details separate this refusal from other parse errors, which share the code and
        // could hide that an operator was accepted in one of these places.
        EXPECT_TRUE(
            r.json()["details"].toString().contains(QLatin1String("match and imatch are not accepted")))
            << r.body.constData();
    }
    expectStillServes();
}

TEST_F(HostileRestTest, EmbedsPerRequestAreBounded)
{
    // 40 embeds of the same relation under aliases: inside the bound; one more is refused
    // before any statement is built.
    auto selectWith = [](int embeds) {
        // Each embed gets its own alias, e0, e1 and so on, since the same relation under one name
        // would clash in the answer. With 40 embeds the last is e39, the one read below to show
        // that none was dropped.
        QString select = QStringLiteral("id");
        for (int i = 0; i < embeds; ++i)
            select += QStringLiteral(",e%1:gw_shops(name)").arg(i);
        return QStringLiteral("/rest/v1/gw_items?id=eq.1&select=") + select;
    };
    Reply r = call("GET", selectWith(40));
    ASSERT_EQ(r.status, 200) << r.body.left(300).constData();
    EXPECT_EQ(r.json().array().at(0)["e39"]["name"].toString(), "Alpha");
    r = call("GET", selectWith(41));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["code"].toString(), "PGRST100");
    EXPECT_EQ(r.json()["message"].toString(), "Too many embedded resources");
    EXPECT_TRUE(r.json().object().contains("hint"));
    // A thousand three-level embeds, as a heavy client sent them.
    QString heavy = QStringLiteral("id");
    // Each of these holds three embeds, 3,000 in all, but is only three levels deep, well inside
    // the depth bound of 8. It is therefore the number of embeds that has to stop the request.
    for (int i = 0; i < 1000; ++i)
        heavy += QStringLiteral(",e%1:gw_shops(id,gw_items(id,gw_shops(id)))").arg(i);
    r = call("GET", QStringLiteral("/rest/v1/gw_items?limit=2&select=") + heavy);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["code"].toString(), "PGRST100");
    expectStillServes();
}

} // namespace
