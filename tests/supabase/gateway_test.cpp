// The client's main paths against the real gateway and PostgreSQL: REST reads and writes with
// embeds and counts, rpc, functions, auth sessions, storage and realtime changes.
#include "backend_fixture.h"
#include "test_util.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/functions.h"
#include "supabase/realtime.h"
#include "supabase/storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace supabase;
using testsupport::Backend;
using testutil::await;
using testutil::eventually;

namespace {

// The policies admit every row and the grants open the tables, and a test needs both: with row
// level security on, a table without a policy shows no rows, and without the grant the query is
// refused. Inserts also need usage on the sequences behind the serial ids. cl_whoami tells the
// tests which user a call ran as, the trigger on cl_items feeds the realtime test, and the cl_echo
// and cl_limited functions answer the invoke calls for cl-echo and cl-limited.
const char *const kSchema = R"SQL(
create table public.cl_items (
    id serial primary key, name text not null, qty int, tags text[],
    owner uuid default auth.uid(), created_at timestamptz not null default now());
create table public.cl_notes (id serial primary key, item_id int not null references public.cl_items(id), body text);
alter table public.cl_items enable row level security;
alter table public.cl_notes enable row level security;
create policy cl_items_all on public.cl_items for all to anon, authenticated using (true) with check (true);
create policy cl_notes_all on public.cl_notes for all to anon, authenticated using (true) with check (true);
grant all on public.cl_items, public.cl_notes to anon, authenticated;
grant usage on all sequences in schema public to anon, authenticated;
create function public.cl_add(a int, b int) returns int language sql as 'select a + b';
create function public.cl_nothing() returns void language sql as 'select';
create function public.cl_refuse() returns void language plpgsql as $$ begin raise exception 'out_of_stock'; end $$;
create function public.cl_whoami() returns text language sql stable as 'select coalesce(auth.uid()::text, ''anon'')';
grant execute on function public.cl_add, public.cl_nothing, public.cl_refuse, public.cl_whoami to anon, authenticated;
create trigger cl_items_realtime after insert or update or delete on public.cl_items
    for each row execute function realtime.publish_change();
create schema if not exists functions;
create or replace function functions.cl_echo(body jsonb) returns jsonb language sql as 'select jsonb_build_object(''echo'', body)';
create or replace function functions.cl_limited(body jsonb) returns jsonb language sql
    as 'select jsonb_build_object(''error'', ''rate_limited'', ''status'', 429, ''retry_in'', 30)';
grant usage on schema functions to service_role;
grant execute on all functions in schema functions to service_role;
insert into storage.buckets (id, name, public) values ('cl-bucket', 'cl-bucket', true);
create policy cl_objects on storage.objects for all to anon, authenticated
    using (bucket_id = 'cl-bucket') with check (bucket_id = 'cl-bucket');
)SQL";

// GoogleTest builds a new fixture for each test, so SetUp gives each one an empty schema and its
// own client, while the Backend is one shared instance. No test may count on rows or a session
// left by another.
class GatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Backend &backend = Backend::instance();
        // The reset has to come first: kSchema uses plain create table and create policy, which
        // fail if the objects of the previous test are still there.
        backend.resetDatabase();
        backend.sql(QString::fromUtf8(kSchema));
        ClientOptions options;
        // With automatic refresh off, the session's tokens change just where a test asks for it,
        // which the comparisons of refresh tokens rely on.
        options.auth.autoRefreshToken = false;
        client = std::make_unique<Client>(backend.url(), backend.publishableKey(), options);
        await(client->initialize());
    }

    // Stores three rows in one insert and returns them as the database holds them, with their
    // generated ids. Callers go by position: 0 is the tea, 1 the coffee. The comma and the double
    // quotes in the names are there to strain the quoting of filter values, and the third row
    // leaves out qty and tags, so both are null in it.
    QJsonArray insertItems()
    {
        const QJsonArray rows{
            QJsonObject{{QStringLiteral("name"), QStringLiteral("tea, green")},
                        {QStringLiteral("qty"), 3},
                        {QStringLiteral("tags"), QJsonArray{QStringLiteral("hot"), QStringLiteral("leaf")}}},
            QJsonObject{{QStringLiteral("name"), QStringLiteral("coffee")}, {QStringLiteral("qty"), 10}},
            QJsonObject{{QStringLiteral("name"), QStringLiteral("شاي \"نعناع\"")}}};
        // The select() makes the insert answer with the stored rows; without it the data would be
        // null and the callers would get an empty array.
        return await(client->from(QStringLiteral("cl_items")).insert(rows).select().execute()).data.toArray();
    }

    // Made in SetUp and not in a constructor, since the schema must be in place first.
    std::unique_ptr<Client> client;
};

// Runs one set of three rows through the filters. The quantities 3, 10 and null are picked so that
// each filter splits the rows differently and a wrong operator shows up as a wrong list of names.
TEST_F(GatewayTest, ReadsWithFiltersOrderCountAndEmbeds)
{
    const QJsonArray inserted = insertItems();
    // An assertion and not an expectation, because the next line indexes into the array and the
    // rest of the test needs the tea's id.
    ASSERT_EQ(inserted.size(), 3);
    const int teaId = inserted.at(0)[QStringLiteral("id")].toInt();
    // Written by direct SQL, so the embeds below do not depend on the client's own insert. Both
    // notes point at the tea through the one bound parameter.
    Backend::instance().sql(
        QStringLiteral("insert into public.cl_notes (item_id, body) values ($1, 'a'), ($1, 'b')"), {teaId});

    // Reduces an answer to its names in row order. A value that is not an array gives an empty
    // list, so an odd answer fails the comparison instead of crashing.
    auto names = [](const QJsonValue &rows) {
        QStringList out;
        for (const QJsonValue &row : rows.toArray())
            out << row[QStringLiteral("name")].toString();
        return out;
    };
    // Descending with nulls last gives 10, 3, null. PostgreSQL puts nulls first in a descending
    // order by default, so the option has to reach the server for the mint tea to come last.
    const auto ordered = await(client->from(QStringLiteral("cl_items"))
                                   .select(QStringLiteral("name"))
                                   .order(QStringLiteral("qty"), {false, false, {}})
                                   .execute());
    EXPECT_EQ(names(ordered.data), (QStringList{QStringLiteral("coffee"), QStringLiteral("tea, green"),
                                                QStringLiteral("شاي \"نعناع\"")}));

    // The comma inside "tea, green" would split it into two list values if it were sent unquoted,
    // and the inner double quotes of the other name must be escaped. Two rows come back only if
    // both names survive the trip.
    const auto listed =
        await(client->from(QStringLiteral("cl_items"))
                  .select()
                  .in(QStringLiteral("name"), {QStringLiteral("tea, green"), QStringLiteral("شاي \"نعناع\"")})
                  .order(QStringLiteral("id"))
                  .execute());
    EXPECT_EQ(names(listed.data).size(), 2);

    // An empty QVariant stands for null. The test needs is and not eq, as an SQL comparison with
    // null is never true.
    EXPECT_EQ(names(await(client->from(QStringLiteral("cl_items"))
                              .select()
                              .is(QStringLiteral("qty"), QVariant())
                              .execute())
                        .data),
              QStringList{QStringLiteral("شاي \"نعناع\"")});
    EXPECT_EQ(names(await(client->from(QStringLiteral("cl_items"))
                              .select()
                              .ilike(QStringLiteral("name"), QStringLiteral("COF*"))
                              .execute())
                        .data),
              QStringList{QStringLiteral("coffee")});
    // Rows whose tags are null do not match, since containment in null is null and not true.
    EXPECT_EQ(names(await(client->from(QStringLiteral("cl_items"))
                              .select()
                              .contains(QStringLiteral("tags"), QStringList{QStringLiteral("leaf")})
                              .execute())
                        .data),
              QStringList{QStringLiteral("tea, green")});
    // or_ takes its conditions as finished filter text, so the caller has to quote the value; the
    // bare comma in the name would otherwise end the condition. Coffee matches by qty 10 and the
    // tea by name, and the order by id puts the tea first.
    EXPECT_EQ(names(await(client->from(QStringLiteral("cl_items"))
                              .select()
                              .or_(QStringLiteral("qty.gt.5,name.eq.") +
                                   QueryBuilder::quote(QStringLiteral("tea, green")))
                              .order(QStringLiteral("id"))
                              .execute())
                        .data),
              (QStringList{QStringLiteral("tea, green"), QStringLiteral("coffee")}));
    // Chained filters are joined with and. The lower bound is inclusive and the upper one is not:
    // 3 passes, 10 fails at lt, and null is dropped by not_.
    EXPECT_EQ(names(await(client->from(QStringLiteral("cl_items"))
                              .select()
                              .not_(QStringLiteral("qty"), QStringLiteral("is"), QVariant())
                              .gte(QStringLiteral("qty"), 3)
                              .lt(QStringLiteral("qty"), 10)
                              .execute())
                        .data),
              QStringList{QStringLiteral("tea, green")});

    // Both ends of range are inclusive, so 0 to 1 is two rows. The exact count covers the whole
    // match and not the page, hence 3.
    const auto page = await(client->from(QStringLiteral("cl_items"))
                                .select(QStringLiteral("id"), Count::Exact)
                                .order(QStringLiteral("id"))
                                .range(0, 1)
                                .execute());
    EXPECT_EQ(page.data.toArray().size(), 2);
    EXPECT_EQ(page.count, std::optional<qint64>(3));

    // An item has many notes, so the embed is an array. single() makes the data an object, which
    // can be indexed by key directly.
    const auto withNotes = await(client->from(QStringLiteral("cl_items"))
                                     .select(QStringLiteral("name, cl_notes(body)"))
                                     .eq(QStringLiteral("id"), teaId)
                                     .single()
                                     .execute());
    EXPECT_EQ(withNotes.data[QStringLiteral("cl_notes")].toArray().size(), 2);
    // Seen from the note the same foreign key leads to one item, so here the embed is an object
    // and not an array.
    const auto noteWithItem = await(client->from(QStringLiteral("cl_notes"))
                                        .select(QStringLiteral("body, cl_items(name)"))
                                        .eq(QStringLiteral("body"), QStringLiteral("a"))
                                        .single()
                                        .execute());
    EXPECT_EQ(noteWithItem.data[QStringLiteral("cl_items")][QStringLiteral("name")].toString(),
              QStringLiteral("tea, green"));

    // No serial id is negative, so -1 matches nothing. single() treats that as an error, whereas
    // maybeSingle() below answers with null.
    try {
        await(client->from(QStringLiteral("cl_items"))
                  .select()
                  .eq(QStringLiteral("id"), -1)
                  .single()
                  .execute());
        ADD_FAILURE() << "single() on no row";
    } catch (const PostgrestException &error) {
        EXPECT_EQ(error.code, QStringLiteral("PGRST116"));
    }
    EXPECT_TRUE(await(client->from(QStringLiteral("cl_items"))
                          .select()
                          .eq(QStringLiteral("id"), -1)
                          .maybeSingle()
                          .execute())
                    .data.isNull());
}

// The steps build on each other: the extra row x is added and later deleted, while the upsert and
// the update both work on the existing coffee row, so the final count must be back at three.
TEST_F(GatewayTest, WritesUpsertUpdateDelete)
{
    const QJsonArray inserted = insertItems();
    const int coffeeId = inserted.at(1)[QStringLiteral("id")].toInt();
    // Without select() the server is not asked for the row, so a successful insert has null data.
    const auto minimal = await(client->from(QStringLiteral("cl_items"))
                                   .insert(QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}})
                                   .execute());
    EXPECT_TRUE(minimal.data.isNull());

    // The id already exists, and naming it as the conflict column turns the insert into an update:
    // qty goes from 10 to 11 and no row is added.
    const auto upserted = await(client->from(QStringLiteral("cl_items"))
                                    .upsert(QJsonObject{{QStringLiteral("id"), coffeeId},
                                                        {QStringLiteral("name"), QStringLiteral("coffee")},
                                                        {QStringLiteral("qty"), 11}},
                                            QStringLiteral("id"))
                                    .select()
                                    .execute());
    EXPECT_EQ(upserted.data.toArray().at(0)[QStringLiteral("qty")].toInt(), 11);

    // The eq filter confines the update to the coffee; without it all rows would change and
    // single() would have more than one to deal with.
    const auto updated = await(client->from(QStringLiteral("cl_items"))
                                   .update(QJsonObject{{QStringLiteral("qty"), 0}})
                                   .eq(QStringLiteral("id"), coffeeId)
                                   .select()
                                   .single()
                                   .execute());
    EXPECT_EQ(updated.data[QStringLiteral("qty")].toInt(), 0);

    await(client->from(QStringLiteral("cl_items"))
              .delete_()
              .eq(QStringLiteral("name"), QStringLiteral("x"))
              .execute());
    // Counted by direct SQL, so the result does not rest on the client's own reads.
    EXPECT_EQ(Backend::instance()
                  .sql(QStringLiteral("select count(*)::int as n from public.cl_items"))
                  .at(0)[QStringLiteral("n")]
                  .toInt(),
              3);

    // The row lacks name, which has no default. 23502 is PostgreSQL's code for a not-null
    // violation and must come through unchanged.
    try {
        await(client->from(QStringLiteral("cl_items"))
                  .insert(QJsonObject{{QStringLiteral("qty"), 1}})
                  .execute());
        ADD_FAILURE() << "not-null violation accepted";
    } catch (const PostgrestException &error) {
        EXPECT_EQ(error.code, QStringLiteral("23502"));
    }
}

TEST_F(GatewayTest, RpcAnswers)
{
    EXPECT_EQ(
        await(client->rpc(QStringLiteral("cl_add"), {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}))
            .toInt(),
        5);
    // A void function has no value to give, which the client shows as JSON null and not as an
    // error.
    EXPECT_TRUE(await(client->rpc(QStringLiteral("cl_nothing"))).isNull());
    try {
        await(client->rpc(QStringLiteral("cl_refuse")));
        ADD_FAILURE() << "refusal not raised";
    } catch (const PostgrestException &error) {
        // Compares the start of the text alone, leaving details and hint open. P0001 is the code
        // PostgreSQL gives a plain raise exception.
        EXPECT_TRUE(error.toString().startsWith(
            QLatin1String("PostgrestException(message: out_of_stock, code: P0001")))
            << error.what();
    }
}

// Uses cl_whoami as a probe: it returns the user id that the database reads from the call's token,
// or anon if there is none. Asking again after each change of session shows which credentials the
// client really sends.
TEST_F(GatewayTest, SessionFromRefreshTokenSignsCallsAndSignsOut)
{
    const auto user = Backend::instance().createUser(QStringLiteral("customer"));
    EXPECT_EQ(await(client->rpc(QStringLiteral("cl_whoami"))).toString(), QStringLiteral("anon"));
    const Session session = await(client->auth().setSession(user.refreshToken));
    EXPECT_EQ(session.user.id, user.id);
    EXPECT_EQ(await(client->rpc(QStringLiteral("cl_whoami"))).toString(), user.id);

    // A refresh replaces the refresh token as well, and the call after it must already run with
    // the new session.
    const Session refreshed = await(client->auth().refreshSession());
    EXPECT_NE(refreshed.refreshToken, session.refreshToken);
    EXPECT_EQ(await(client->rpc(QStringLiteral("cl_whoami"))).toString(), user.id);
    // The old refresh token, back at once (an answer lost on the way), gets the current one.
    EXPECT_EQ(await(client->auth().refreshSession(session.refreshToken)).refreshToken, refreshed.refreshToken);

    // After signing out, the client has to drop the user's token from later calls too, not just
    // forget the session, so the probe is back at anon.
    await(client->auth().signOut());
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_EQ(await(client->rpc(QStringLiteral("cl_whoami"))).toString(), QStringLiteral("anon"));
}

TEST_F(GatewayTest, FunctionsInvoke)
{
    // The hyphenated name reaches the SQL function cl_echo, which wraps the body it was sent:
    // {"a":1} comes back under the key echo.
    const auto answer =
        await(client->functions().invoke(QStringLiteral("cl-echo"), QJsonObject{{QStringLiteral("a"), 1}}));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.data[QStringLiteral("echo")][QStringLiteral("a")].toInt(), 1);
    try {
        // cl_limited returns normally, with a status field of 429 in its JSON. The gateway makes
        // that the HTTP status, and the client then throws with the body kept in details.
        await(client->functions().invoke(QStringLiteral("cl-limited"), QJsonObject{}));
        ADD_FAILURE() << "refusal not raised";
    } catch (const FunctionException &error) {
        EXPECT_EQ(error.status, 429);
        EXPECT_EQ(error.details[QStringLiteral("error")].toString(), QStringLiteral("rate_limited"));
        EXPECT_TRUE(error.toString().contains(QLatin1String("rate_limited")));
    }
}

// Writes one path three times with different endings after the signature, so the bytes read back
// at the end tell which upload won.
TEST_F(GatewayTest, StorageUploadReplaceAndPublicUrl)
{
    const StorageBucket bucket = client->storage().from(QStringLiteral("cl-bucket"));
    FileOptions options;
    options.contentType = QStringLiteral("image/png");
    // The bytes are a PNG by their signature, as storage checks.
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    await(bucket.upload(QStringLiteral("shop/p 1.png"), png + "first", options));
    options.upsert = true;
    await(bucket.upload(QStringLiteral("shop/p 1.png"), png + "second", options));

    // Without upsert an existing object must not be replaced, so the third upload is refused with
    // 409, which the exception holds as a string.
    options.upsert = false;
    try {
        await(bucket.upload(QStringLiteral("shop/p 1.png"), png + "third", options));
        ADD_FAILURE() << "duplicate upload accepted";
    } catch (const StorageException &error) {
        EXPECT_EQ(error.statusCode, QStringLiteral("409"));
    }

    // Fetched without the client and its key, as a browser would, which works because kSchema
    // marks the bucket public. The reply is declared after the manager so that it is destroyed
    // first; the manager would otherwise delete it as its child and the pointer would delete it
    // again.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(bucket.getPublicUrl(QStringLiteral("shop/p 1.png"))))));
    ASSERT_TRUE(eventually([&] { return reply->isFinished(); }));
    // The second content proves both that the upsert replaced the first and that the refused third
    // upload left the object alone.
    EXPECT_EQ(reply->readAll(), png + "second");
}

// The order matters: the listener is registered before subscribe(), and the insert waits until the
// channel is subscribed, since a change made earlier might not be delivered.
TEST_F(GatewayTest, RealtimeDeliversInsertedRows)
{
    QList<PostgresChangePayload> changes;
    bool subscribed = false;
    RealtimeChannel *channel = client->channel(QStringLiteral("cl-items"));
    channel->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("cl_items"),
                               {}, [&](const PostgresChangePayload &change) { changes << change; });
    channel->subscribe([&](ChannelStatus status, const QString &) {
        // Keeps the flag set once it has been true, so a later status cannot undo it before the
        // wait looks.
        subscribed = subscribed || status == ChannelStatus::Subscribed;
    });
    ASSERT_TRUE(eventually([&] { return subscribed; }));
    await(client->from(QStringLiteral("cl_items"))
              .insert(QJsonObject{{QStringLiteral("name"), QStringLiteral("live")}})
              .execute());
    ASSERT_TRUE(eventually([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes[0].newRecord[QStringLiteral("name")].toString(), QStringLiteral("live"));
    // The callbacks refer to local variables, so the channel is removed, and the removal awaited,
    // before the test returns.
    await(client->removeChannel(channel));
}

} // namespace
