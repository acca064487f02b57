// Every migration pushed to a database shaped as a hosted project, as the platform's CLI does
// (as `postgres`, one transaction per file), and what the push leaves there compared with the
// local backend's database.
#include "hosted_world.h"
#include "qt_print.h"

#include <gtest/gtest.h>

using hostedtest::HostedWorld;
using hostedtest::cluster;

namespace {

// What each API role may do with every object of the app's schemas.
constexpr auto kRights = R"(
select 'function ' || p.oid::regprocedure || ' ' || r.rolname || ' ' ||
       has_function_privilege(r.oid, p.oid, 'execute')
  from pg_proc p cross join pg_roles r
 where p.pronamespace::regnamespace::text in ('public', 'private', 'functions')
   and r.rolname in ('anon', 'authenticated', 'service_role')
union all
select 'relation ' || c.oid::regclass || ' ' || pr || ' ' || r.rolname || ' ' ||
       has_table_privilege(r.oid, c.oid, pr)
  from pg_class c cross join pg_roles r
 cross join unnest(array['select', 'insert', 'update', 'delete', 'truncate', 'references', 'trigger']) pr
 where c.relnamespace::regnamespace::text in ('public', 'private', 'functions')
   and c.relkind in ('r', 'v', 'm', 'p')
   and r.rolname in ('anon', 'authenticated', 'service_role')
union all
select 'sequence ' || c.oid::regclass || ' ' || pr || ' ' || r.rolname || ' ' ||
       has_sequence_privilege(r.oid, c.oid, pr)
  from pg_class c cross join pg_roles r cross join unnest(array['usage', 'select', 'update']) pr
 where c.relnamespace::regnamespace::text in ('public', 'private', 'functions') and c.relkind = 'S'
   and r.rolname in ('anon', 'authenticated', 'service_role')
union all
select 'column ' || c.oid::regclass || '.' || a.attname || ' ' || pr || ' ' || r.rolname || ' ' ||
       has_column_privilege(r.oid, c.oid, a.attnum, pr)
  from pg_class c
  join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
 cross join pg_roles r cross join unnest(array['select', 'insert', 'update', 'references']) pr
 where c.relnamespace::regnamespace::text in ('public', 'private', 'functions')
   and c.relkind in ('r', 'v', 'm', 'p')
   and r.rolname in ('anon', 'authenticated', 'service_role')
union all
select 'schema ' || n.nspname || ' ' || pr || ' ' || r.rolname || ' ' || has_schema_privilege(r.oid, n.oid, pr)
  from pg_namespace n cross join pg_roles r cross join unnest(array['usage', 'create']) pr
 where n.nspname in ('public', 'private', 'functions') and r.rolname in ('anon', 'authenticated', 'service_role')
 order by 1)";

// Names come out as schema.table in sorted order, the same text form as kStreamedTables gives, so
// the two results can be compared as whole lists, on either database.
constexpr auto kPublishedTables = R"(
select schemaname || '.' || tablename from pg_publication_tables
 where pubname = 'supabase_realtime' order by 1)";

// A table counts as streamed when it has a trigger named publish_change, whatever function that
// trigger calls. Trigger names are unique within a table, so a table gives one row at most;
// tgisinternal leaves out the triggers the server makes itself for constraints.
constexpr auto kStreamedTables = R"(
select c.relnamespace::regnamespace || '.' || c.relname from pg_trigger t
  join pg_class c on c.oid = t.tgrelid
 where t.tgname = 'publish_change' and not t.tgisinternal order by 1)";

// Bare file names, not paths: the push takes its own list from the same folder through the same
// sqlFiles, so after a complete push Push::applied equals this list, order included.
QStringList migrationFiles()
{
    return hostedtest::sqlFiles(HostedWorld::source() + QStringLiteral("/backend/migrations"));
}

} // namespace

// The pushes are done while HostedWorld is constructed, on the first use of instance() in the
// program; this test only reads the results kept there. A failed migration is recorded in its Push
// and does not throw, so it shows up here, and the tests below then read a database that was
// pushed only in part.
TEST(HostedPush, EveryMigrationAppliesAsPostgresInOneTransactionEach)
{
    for (const QString &db : {QStringLiteral("hosted"), QStringLiteral("hosted_cron")}) {
        SCOPED_TRACE(db.toStdString());
        // Push results are looked up by database name; a name that was never pushed gives an empty
        // Push, which the comparison of applied files below would catch.
        const hostedtest::Push push = HostedWorld::instance().push(db);
        EXPECT_EQ(push.failedFile, QString()) << push.error.toStdString();
        // Shows how far the push got. With three files of which the second fails, applied holds
        // the first alone and failedFile names the second; the third is not tried.
        EXPECT_EQ(push.applied, migrationFiles());
    }
}

// auth, storage, realtime and extensions are the platform's: the push adds nothing of its own
// there but its policies on stored objects, and no table of the app calls into them by trigger.
TEST(HostedPush, PlatformSchemasGetNothingButStoragePolicies)
{
    // The push runs as `postgres`, so what it creates there is owned by that role, and ownership
    // tells it from the platform's own objects. pg_class covers indexes, sequences and views as
    // well as tables, so any of those would be listed too.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted"), QStringLiteral(R"(
        select kind || ' ' || name from (
            select 'relation' kind, c.oid::regclass::text name, c.relnamespace ns, c.relowner owner from pg_class c
            union all select 'function', p.oid::regprocedure::text, p.pronamespace, p.proowner from pg_proc p
            union all select 'type', t.oid::regtype::text, t.typnamespace, t.typowner from pg_type t) o
         where ns::regnamespace::text in ('auth', 'storage', 'realtime', 'extensions')
           and owner = 'postgres'::regrole order by 1)")),
              QStringList());
    // Looks at the triggers of every table in the database and lists those whose function lies
    // outside public and private. Without the tgisinternal test each foreign key would appear
    // here, because its triggers call functions in pg_catalog.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted"), QStringLiteral(R"(
        select t.tgrelid::regclass || ' ' || t.tgfoid::regprocedure from pg_trigger t
         where not t.tgisinternal
           and (select pronamespace::regnamespace::text from pg_proc where oid = t.tgfoid)
               not in ('public', 'private') order by 1)")),
              QStringList());
    // The whole list is compared, over every table in the storage schema: one policy more, one
    // less, or one for another command fails. None of the three is for DELETE.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted"),
                             QStringLiteral("select policyname || ' ' || cmd from pg_policies "
                                            "where schemaname = 'storage' order by 1")),
              (QStringList{QStringLiteral("korvani_objects_insert INSERT"),
                           QStringLiteral("korvani_objects_select SELECT"),
                           QStringLiteral("korvani_objects_update UPDATE")}));
    // The shape keeps the platform's limit: policies are all `postgres` may add to that table.
    EXPECT_EQ(cluster().refusal(QStringLiteral("hosted"), QStringLiteral("postgres"),
                                QStringLiteral("alter table storage.objects add column note text")),
              QStringLiteral("must be owner of table objects"));
}

// The platform streams the tables of its publication; the local backend streamed them by
// trigger. The same tables, each keeping its whole old row for delete filters.
TEST(HostedPush, FollowedTablesArePublishedWithWholeOldRows)
{
    const QStringList streamedLocally = cluster().rows(QStringLiteral("local"), QLatin1String(kStreamedTables));
    // Two empty lists would compare equal, so without this check the comparisons below could pass
    // with nothing streamed at all.
    ASSERT_FALSE(streamedLocally.isEmpty());
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted"), QLatin1String(kPublishedTables)), streamedLocally);
    EXPECT_EQ(cluster().rows(QStringLiteral("local"), QLatin1String(kPublishedTables)), streamedLocally);
    // Lists the published tables whose replica identity is not full ('f'). A table left at the
    // default would give a row such as "public.shops d": its deletes would carry just the key
    // columns of the old row, and a filter on another column would have nothing to match.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted"), QStringLiteral(R"(
        select c.oid::regclass || ' ' || c.relreplident::text from pg_publication_tables p
          join pg_class c on c.oid = (p.schemaname || '.' || p.tablename)::regclass
         where p.pubname = 'supabase_realtime' and c.relreplident <> 'f')")),
              QStringList());
}

// The platform's default privileges hand anon and authenticated every new public object; after
// the push each role has exactly the rights it has locally, where no such defaults exist.
TEST(HostedPush, ApiRolesHaveTheLocalRightsOnly)
{
    // The has_*_privilege functions report the effective right, counting what a role gets through
    // PUBLIC or through membership. Databases that grant in different ways but to the same effect
    // therefore compare equal, and a right too many shows as clearly as one missing, since
    // refusals are rows as well.
    const QStringList local = cluster().rows(QStringLiteral("local"), QLatin1String(kRights));
    ASSERT_GT(local.size(), 1000);
    const QStringList hosted = cluster().rows(QStringLiteral("hosted"), QLatin1String(kRights));
    // An object present in one database alone changes the number of rows. Stopping here also keeps
    // the index in the loop below within both lists.
    ASSERT_EQ(hosted.size(), local.size());
    // Stops at the first difference, because one extra or missing object shifts all the rows after
    // it and would report them as different too.
    for (int i = 0; i < local.size(); ++i)
        ASSERT_EQ(hosted[i], local[i]) << "first difference at line " << i;
}

TEST(HostedPush, NewPublicObjectsReachOnlyTheRolesGranted)
{
    // The probes are created as `postgres` because default privileges depend on the role that
    // creates an object, and that is the role the migrations are pushed as. aclexplode gives one
    // row per grant; grantee 0 stands for PUBLIC and is left out, so the array holds named roles.
    const QStringList rows = cluster().rowsAfter(
        QStringLiteral("hosted"), QStringLiteral("postgres"),
        QStringLiteral("create table public.probe (id int); "
                       "create function public.probe_fn() returns int language sql as 'select 1';"),
        QStringLiteral("select has_table_privilege('anon', 'public.probe', 'select'), "
                       "has_table_privilege('authenticated', 'public.probe', 'select'), "
                       "has_table_privilege('service_role', 'public.probe', 'select'), "
                       "(select array_agg(a.grantee::regrole::text order by a.grantee::regrole::text) "
                       "   from pg_proc p, aclexplode(p.proacl) a "
                       "  where p.oid = 'public.probe_fn()'::regprocedure and a.grantee <> 0)"));
    // Columns are joined with '|': no select for anon, none for authenticated, select for
    // service_role. In the array `postgres` appears as the owner of the function, beside the one
    // API role granted.
    EXPECT_EQ(rows, QStringList{QStringLiteral("f|f|t|{postgres,service_role}")});
}

// Both databases get the same migration files; the scheduler was enabled before the push in
// hosted_cron only. The files must therefore schedule their jobs where cron exists and still apply
// where it does not.
TEST(HostedPush, TheDatabaseSchedulesItsUpkeepWhereItHasAScheduler)
{
    // Exactly these two jobs, by name: one at minute 0 of each hour, the other at minutes 0, 10,
    // 20 and so on. The last column is `postgres` because the push, run as that role, scheduled
    // them.
    EXPECT_EQ(cluster().rows(
                  QStringLiteral("hosted_cron"),
                  QStringLiteral("select jobname, schedule, command, username from cron.job order by 1")),
              (QStringList{
                  QStringLiteral(
                      "korvani-hourly-upkeep|0 * * * *|select private.purge_deleted_accounts()|postgres"),
                  QStringLiteral("korvani-storage-removals|*/10 * * * *|"
                                 "select private.call_server_function('drain-storage-removals')|postgres")}));
    // The job runs as the user that scheduled it.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted_cron"), QStringLiteral("select private.purge_deleted_accounts()"),
                             QStringLiteral("postgres")),
              QStringList{QStringLiteral("0")});
    // to_regnamespace gives null for a schema that does not exist, where a cast to regnamespace
    // would raise an error, so 't' means the push made no cron schema of its own.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted"), QStringLiteral("select to_regnamespace('cron') is null")),
              QStringList{QStringLiteral("t")});
}

namespace {

// What enabling pg_net and storing the secrets in Vault give `postgres`, as far as a call sees it:
// net.http_post records its request instead of sending it.
constexpr auto kNet = R"(
create schema net;
create table net.calls (url text, body jsonb, headers jsonb, timeout_milliseconds integer);
create function net.http_post(url text, body jsonb default '{}', params jsonb default '{}',
                              headers jsonb default '{}', timeout_milliseconds integer default 5000)
returns bigint language sql security definer as $$
    insert into net.calls values (url, body, headers, timeout_milliseconds) returning 7::bigint
$$;
grant usage on schema net to postgres;
grant select on net.calls to postgres;
)";
// `postgres` may read the view but not the table beneath it; a view reads its table with the
// rights of the view's owner, so the lookup still works. Nothing is encrypted here: the view only
// renames the column.
constexpr auto kVault = R"(
create schema vault;
create table vault.secrets (name text primary key, secret text);
create view vault.decrypted_secrets as select name, secret as decrypted_secret from vault.secrets;
grant usage on schema vault to postgres;
grant select on vault.decrypted_secrets to postgres;
)";
// Must run after kVault and before the switch to `postgres`, which has no right to insert into the
// table. The address ends in a slash on purpose for the check below, which expects a single slash
// before functions/v1.
constexpr auto kSecrets = R"(
insert into vault.secrets values ('korvani_project_url', 'https://abcdefghijklmnopqrst.supabase.co/'),
                                 ('korvani_service_key', 'sb_secret_scheduled');
)";
constexpr auto kScheduledCall = "select private.call_server_function('drain-storage-removals')";

} // namespace

// The scheduled drain calls its function as the service, with the project's address and key
// from Vault; what is missing for that is said, in the scheduler's run log.
TEST(HostedPush, TheScheduledDrainCallsItsFunctionWithTheKeyFromVault)
{
    const QString asPostgres = QStringLiteral("set local role postgres; ");
    const QString net = QLatin1String(kNet), vault = QLatin1String(kVault), secrets = QLatin1String(kSecrets);
    // Each case gets one step further: nothing set up, pg_net alone, an empty Vault, the address
    // without the key, and last both secrets but an address with no scheme and with a path. That
    // last one gets the same message as a missing secret, so the form of the address is checked as
    // well as its presence.
    const struct
    {
        QString setup;
        const char *says;
    } missing[] = {
        {QString(), "pg_net is not enabled: drain-storage-removals was not called"},
        {net, "Vault is not enabled: drain-storage-removals was not called"},
        {net + vault, "korvani_project_url and korvani_service_key must be in Vault"},
        {net + vault +
             QStringLiteral("insert into vault.secrets values ('korvani_project_url', 'https://x.co');"),
         "korvani_project_url and korvani_service_key must be in Vault"},
        {net + vault +
             QStringLiteral("insert into vault.secrets values ('korvani_project_url', 'x.co/a'), "
                            "('korvani_service_key', 'k');"),
         "korvani_project_url and korvani_service_key must be in Vault"},
    };
    for (const auto &c : missing) {
        SCOPED_TRACE(c.says);
        const QString said =
            cluster().refusal(QStringLiteral("hosted_cron"), QStringLiteral("supabase_admin"),
                              c.setup + asPostgres + QLatin1String(kScheduledCall));
        // The message is searched for within the error, so text around it does not matter. A call
        // that went through would not contain it and fails here too.
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
    }
    // The job's own command, as the user that scheduled it.
    const QStringList job = cluster().rows(
        QStringLiteral("hosted_cron"),
        QStringLiteral("select command from cron.job where jobname = 'korvani-storage-removals'"));
    // The job's command is run below through job.first(), which needs a list that is not empty.
    ASSERT_EQ(job.size(), 1);
    // One row means one request. The body is an empty object, both headers carry the key, and the
    // timeout is 60000 where http_post would default to 5000, so the call must pass its own.
    // http_post is security definer, which lets `postgres` record a request with no insert right
    // on net.calls; its select right serves the query.
    EXPECT_EQ(
        cluster().rowsAfter(QStringLiteral("hosted_cron"), QStringLiteral("supabase_admin"),
                            net + vault + secrets + asPostgres + job.first() + QLatin1Char(';'),
                            QStringLiteral("select url, body, headers->>'Authorization', headers->>'apikey', "
                                           "timeout_milliseconds from net.calls")),
        QStringList{
            QStringLiteral("https://abcdefghijklmnopqrst.supabase.co/functions/v1/drain-storage-removals|"
                           "{}|Bearer sb_secret_scheduled|sb_secret_scheduled|60000")});
    // Everything else is in place here, so the name alone can be the reason for the refusal.
    // Joined to the address, '../rest/v1/x' would lead out of the functions path while carrying
    // the service key.
    EXPECT_TRUE(cluster()
                    .refusal(QStringLiteral("hosted_cron"), QStringLiteral("supabase_admin"),
                             net + vault + secrets + asPostgres +
                                 QStringLiteral("select private.call_server_function('../rest/v1/x')"))
                    .contains(QLatin1String("not a server function name")));
    // Nobody but the database itself calls it.
    EXPECT_EQ(cluster().rows(QStringLiteral("hosted_cron"),
                             QStringLiteral("select bool_or(has_function_privilege(r, "
                                            "'private.call_server_function(text)', 'execute')) "
                                            "from unnest(array['anon', 'authenticated', 'service_role']) r")),
              QStringList{QStringLiteral("f")});
}

// Locally a table streams while it is in the publication: joining adds the trigger that fills
// realtime.changes for the gateway, leaving removes it.
TEST(LocalRealtime, TriggersFollowThePublication)
{
    // Dropping a table that is not in the publication is an error, so the statement also needs
    // public.shops to have been published before. The trigger must be gone once it has run, with
    // no further call.
    EXPECT_EQ(cluster().rowsAfter(QStringLiteral("local"), QStringLiteral("supabase_admin"),
                                  QStringLiteral("alter publication supabase_realtime drop table public.shops"),
                                  QStringLiteral("select count(*) from pg_trigger "
                                                 "where tgrelid = 'public.shops'::regclass and tgname = 'publish_change'")),
              QStringList{QStringLiteral("0")});
    // The new table is given no trigger by hand, so the one found comes from joining the
    // publication. The query returns the function and not a count, to show that the trigger calls
    // the one in realtime.
    EXPECT_EQ(cluster().rowsAfter(QStringLiteral("local"), QStringLiteral("supabase_admin"),
                                  QStringLiteral("create table public.probe (id int primary key); "
                                                 "alter publication supabase_realtime add table public.probe"),
                                  QStringLiteral("select tgfoid::regprocedure from pg_trigger "
                                                 "where tgrelid = 'public.probe'::regclass and tgname = 'publish_change'")),
              QStringList{QStringLiteral("realtime.publish_change()")});
}
