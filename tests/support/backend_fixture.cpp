/*
 * Gives a test program a real backend: a PostgreSQL database cloned from a template, and a gateway
 * that serves it on a loopback port from a thread of its own. The Backend constructor joins a
 * shared cluster or creates one, makes the database, starts the gateway and then makes the
 * database again with the gateway's address in it. Between tests resetDatabase() restores the rows
 * in place when it can and clones the template otherwise. Tests reach the database directly
 * through sql(), while work on the gateway object itself is passed to its thread by onGateway().
 */
#include "backend_fixture.h"

#include "stall_watch.h"

#include "gateway/gateway.h"
#include "gateway/pg.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr auto kTemplate = "korvani_template";
constexpr auto kPlatformTemplate = "korvani_platform";

// Logs before throwing, so the reason is printed even where the exception is swallowed. Being
// noreturn, it can also end a function such as pgBinDir() that has nothing to return.
[[noreturn]] void fail(const QString &what)
{
    qCritical("backend fixture: %s", qPrintable(what));
    throw std::runtime_error(what.toStdString());
}

// Looks for the folder that holds initdb. The answer of pg_config counts only if initdb is really
// there, since pg_config can be installed without the server; otherwise the versioned folders are
// searched.
QString pgBinDir()
{
    QProcess p;
    p.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (p.waitForFinished(5000) && p.exitCode() == 0) {
        const QString dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (QFile::exists(dir + QStringLiteral("/initdb")))
            return dir;
    }
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The names were sorted ascending and are walked backwards, so with 15 and 16 installed 16 is
    // tried first.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it)
        if (QFile::exists(root.filePath(*it + QStringLiteral("/bin/initdb"))))
            return root.filePath(*it + QStringLiteral("/bin"));
    fail(QStringLiteral("PostgreSQL server binaries not found (install postgresql)"));
}

// PostgreSQL refuses to run as root: run its programs as the postgres user then.
QStringList asServerUser(const QString &program, const QStringList &args)
{
    if (geteuid() != 0)
        return QStringList{program} + args;
    // The "--" ends runuser's own options, so that arguments such as -D reach the program.
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                       program} +
           args;
}

// Runs a set-up command to its end and throws through fail() unless it exits normally with code 0,
// so the steps after a call can rely on its work being done.
void run(const QStringList &command, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    // waitForFinished() is false both when the program never started and when the time ran out.
    // Only the last 4000 characters of the merged output are kept, as the error that stopped a
    // program usually stands at the end.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2").arg(command.join(QLatin1Char(' ')),
                                                 QString::fromLocal8Bit(p.readAll()).right(4000)));
}

// Gives a parameter the text form PostgreSQL parses for its type. Nulls never get here: sql()
// binds them itself.
QByteArray paramText(const QVariant &v)
{
    // JSON values, maps and lists need their own cases because QVariant::toString() yields an
    // empty string for them. A UUID is written without the braces toString() would add, so it also
    // matches ids compared as text.
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? "true" : "false";
    case QMetaType::QUuid: return v.toUuid().toString(QUuid::WithoutBraces).toUtf8();
    case QMetaType::QJsonObject: return QJsonDocument(v.toJsonObject()).toJson(QJsonDocument::Compact);
    case QMetaType::QJsonArray: return QJsonDocument(v.toJsonArray()).toJson(QJsonDocument::Compact);
    case QMetaType::QVariantMap: return QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact);
    case QMetaType::QVariantList: return QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact);
    default: return v.toString().toUtf8();
    }
}

// A reset between tests puts back the rows the migrations seeded and empties every other
// table in place, so the database, the server sessions behind the gateway's pools and their
// warm caches survive: cloning the template and reconnecting cost several times more, mostly
// in starting server processes. Anything a reset cannot put back (schema, grants, roles,
// database settings) makes reset() answer false, and the caller clones afresh.
constexpr auto kQuickResetSetup = R"SQL(
CREATE SCHEMA korvani_test;
REVOKE ALL ON SCHEMA korvani_test FROM PUBLIC;
CREATE TABLE korvani_test.seeded (tbl regclass PRIMARY KEY, cols text NOT NULL, rows jsonb NOT NULL);
CREATE TABLE korvani_test.sequences (seq regclass PRIMARY KEY, last_value bigint NOT NULL, is_called boolean NOT NULL);
CREATE TABLE korvani_test.stamp (schema_version bigint, globals text);

CREATE FUNCTION korvani_test.tables() RETURNS SETOF regclass LANGUAGE sql STABLE AS $$
    SELECT c.oid::regclass FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE c.relkind IN ('r', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'korvani_test')
       AND n.nspname NOT LIKE 'pg\_%'
$$;

-- Bumped by the platform's event trigger on every DDL statement, GRANT and REVOKE included.
CREATE FUNCTION korvani_test.schema_version() RETURNS bigint LANGUAGE plpgsql STABLE AS $$
DECLARE v bigint;
BEGIN
    IF to_regclass('platform.schema_version') IS NULL THEN
        RETURN NULL;
    END IF;
    EXECUTE 'SELECT max(version) FROM platform.schema_version' INTO v;
    RETURN v;
END $$;

-- What event triggers do not see: roles, memberships and this database's settings.
CREATE FUNCTION korvani_test.globals() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT md5(concat_ws('/',
        (SELECT string_agg(concat_ws('|', rolname, rolsuper, rolinherit, rolcreaterole, rolcanlogin,
                                     rolbypassrls, rolconnlimit, rolconfig::text), ',' ORDER BY rolname) FROM pg_roles),
        (SELECT string_agg(concat_ws('|', roleid, member), ',' ORDER BY roleid, member) FROM pg_auth_members),
        (SELECT string_agg(concat_ws('|', setdatabase, setrole, setconfig::text), ',' ORDER BY setdatabase, setrole)
           FROM pg_db_role_setting s
          WHERE s.setdatabase = 0 OR s.setdatabase = (SELECT oid FROM pg_database WHERE datname = current_database()))))
$$;

CREATE FUNCTION korvani_test.take_snapshot() RETURNS void LANGUAGE plpgsql AS $$
DECLARE t regclass; cols text; n bigint; rows jsonb; s record;
BEGIN
    FOR t IN SELECT korvani_test.tables() LOOP
        EXECUTE format('SELECT count(*), jsonb_agg(to_jsonb(x)) FROM %s x', t) INTO n, rows;
        CONTINUE WHEN n = 0;
        SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
          FROM pg_attribute a
         WHERE a.attrelid = t AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated = '';
        INSERT INTO korvani_test.seeded VALUES (t, cols, rows);
    END LOOP;
    FOR s IN SELECT c.oid::regclass AS seq FROM pg_class c JOIN pg_namespace ns ON ns.oid = c.relnamespace
              WHERE c.relkind = 'S' AND ns.nspname NOT LIKE 'pg\_%' LOOP
        EXECUTE format('INSERT INTO korvani_test.sequences SELECT %L, last_value, is_called FROM %s', s.seq, s.seq);
    END LOOP;
    INSERT INTO korvani_test.stamp VALUES (korvani_test.schema_version(), korvani_test.globals());
END $$;

CREATE FUNCTION korvani_test.reset() RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE t regclass; r record;
BEGIN
    IF korvani_test.schema_version() IS DISTINCT FROM (SELECT schema_version FROM korvani_test.stamp)
       OR korvani_test.globals() IS DISTINCT FROM (SELECT globals FROM korvani_test.stamp) THEN
        RETURN false;
    END IF;
    -- A statement of the last test still running (its client gone) could write after the reset.
    IF EXISTS (SELECT 1 FROM pg_stat_activity
                WHERE datname = current_database() AND pid <> pg_backend_pid()
                  AND backend_type = 'client backend' AND state <> 'idle') THEN
        RETURN false;
    END IF;
    -- A test that loaded bulk data (the large seed) leaves more to delete than a clone costs,
    -- and the dead rows would slow the next test's every scan.
    IF (SELECT coalesce(sum(n_live_tup + n_dead_tup), 0) FROM pg_stat_user_tables
         WHERE schemaname <> 'korvani_test') > 20000 THEN
        RETURN false;
    END IF;
    -- Replica mode skips foreign-key checks and row triggers (the change feed's among them).
    SET LOCAL session_replication_role = replica;
    SET LOCAL lock_timeout = '2s';
    FOR t IN SELECT korvani_test.tables() LOOP
        EXECUTE format('DELETE FROM %s', t);
    END LOOP;
    FOR r IN SELECT * FROM korvani_test.seeded LOOP
        EXECUTE format('INSERT INTO %s (%s) OVERRIDING SYSTEM VALUE SELECT %s FROM jsonb_populate_recordset(NULL::%s, $1)',
                       r.tbl, r.cols, r.cols, r.tbl) USING r.rows;
    END LOOP;
    FOR r IN SELECT * FROM korvani_test.sequences LOOP
        PERFORM setval(r.seq, r.last_value, r.is_called);
    END LOOP;
    RETURN true;
END $$;
)SQL";

// Runs the gateway on an event loop of its own, which lets a test block its thread while the
// gateway answers. The config must be complete before start(); gateway and port may be read once
// ready has been acquired.
class GatewayThread : public QThread {
public:
    backend::GatewayConfig config;
    backend::Gateway *gateway = nullptr;
    quint16 port = 0;
    QSemaphore ready;

protected:
    void run() override
    {
        // Built inside run() so that the gateway belongs to this thread, and destroyed here too
        // once exec() returns.
        backend::Gateway gw(config);
        gateway = &gw;
        port = gw.listen();
        // Released even when listen() gave port 0, so the constructor wakes up and can report the
        // failure instead of waiting for good.
        ready.release();
        exec();
        // Cleared while gw still exists, so the pointer is never left aimed at a destroyed object;
        // from here on onGateway() does nothing.
        gateway = nullptr;
    }
};

} // namespace

// Everything the fixture owns, from the temporary folder to the gateway's thread. The destructor
// of Backend calls stop() before deleting it, because the thread and the server use these members
// until then.
struct Backend::Impl {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/korvani-pg-XXXXXX")};
    QString bin;
    QString dataDir;
    QString serverOptions;
    // Leads to the "postgres" database, since a database cannot be dropped or created from a
    // connection to itself; dbConninfo leads to the test's own.
    QByteArray adminConninfo;
    QByteArray dbConninfo;
    QByteArray database = "korvani";
    QByteArray templateName = kTemplate;
    // Under ctest every program shares one cluster (tests/support/test_cluster) and owns only
    // its database; a program that restarts the server keeps a cluster of its own.
    bool sharedCluster = false;
    std::unique_ptr<backend::PgConnection> db;
    GatewayThread thread;
    // Seconds added to the gateway's clock. Atomic because the test's thread changes it while the
    // gateway's thread reads it.
    std::atomic<qint64> clockOffset{0};
    bool started = false;
    // Reports what a statement of this program's database waits for once it runs past a limit.
    std::unique_ptr<StallWatch> stallWatch;
    // Whether the current database holds the snapshot a quick reset restores.
    bool quickReset = false;
    // Numbers the generated user names and goes on across resets, so a generated name does not
    // come back later in the same program.
    int userCounter = 0;

    // Immediate mode skips the shutdown checkpoint, which is fine for data about to be deleted.
    // Both stop() and the watcher use this command.
    QStringList stopCommand() const
    {
        return asServerUser(bin + QStringLiteral("/pg_ctl"),
                            {QStringLiteral("-D"), dataDir, QStringLiteral("-m"), QStringLiteral("immediate"),
                             QStringLiteral("stop")});
    }

    // A test program killed by a time-out or a crash never runs its destructors: a detached
    // watcher stops the cluster and removes its folder once this process is gone.
    void watchOwner() const
    {
        // The command passes through a shell here, so each part is quoted to stay one word even if
        // the temporary path holds a space.
        QStringList quoted;
        for (const QString &part : stopCommand())
            quoted.append(QLatin1Char('\'') + part + QLatin1Char('\''));
        // kill -0 sends no signal and only tells whether the process still exists, so the loop
        // looks once a second. The first exec lets go of the inherited streams; otherwise a runner
        // reading the test's output through a pipe would wait for the watcher as well.
        const QString script = QStringLiteral("exec </dev/null >/dev/null 2>&1; "
                                              "while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                              "%2; rm -rf '%3'")
                                   .arg(QString::number(getpid()), quoted.join(QLatin1Char(' ')), dir.path());
        // setsid puts the watcher in a session of its own, so a signal sent to the test's process
        // group does not take it down too.
        QProcess::startDetached(QStringLiteral("setsid"), {QStringLiteral("sh"), QStringLiteral("-c"), script});
    }

    // Takes things down from the users to the server: the watch, the gateway's thread and the
    // fixture's connection go first, then the database or the whole cluster. Each part is checked
    // before use, so a second call finds little left to do.
    void stop()
    {
        stallWatch.reset();
        if (thread.isRunning()) {
            // quit() ends the exec() in GatewayThread::run(); wait() then holds until the gateway
            // on that thread's stack is destroyed.
            thread.quit();
            thread.wait();
        }
        db.reset();
        if (sharedCluster) {
            try {
                backend::PgConnection admin(adminConninfo);
                // FORCE ends sessions still open on the database, which would otherwise make the
                // drop fail.
                admin.command("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
            } catch (const std::exception &) {
                // The cluster's own cleanup removes it with everything else.
            }
        }
        // True only for a cluster this program started itself, so a shared one is never stopped
        // from here.
        if (started) {
            const QStringList stop = stopCommand();
            QProcess::execute(stop.first(), stop.mid(1));
            started = false;
        }
    }
};

// Builds the backend on the first call and hands out the same one afterwards. It is deleted by a
// Qt post routine, which runs as the application object goes away, rather than during static
// destruction, when Qt parts it needs might be gone.
Backend &Backend::instance()
{
    static Backend *backend = [] {
        auto *b = new Backend();
        qAddPostRoutine([] { delete &Backend::instance(); });
        return b;
    }();
    return *backend;
}

// The steps build on each other: find the binaries, pick or create the cluster, fill in the
// gateway's config, make the database, start the gateway. A failing step throws, and the test sees
// it from instance().
Backend::Backend() : d(new Impl)
{
    if (!d->dir.isValid())
        fail(QStringLiteral("cannot create a temporary folder"));
    d->bin = pgBinDir();
    const QString root = d->dir.path();
    const QString shared = qEnvironmentVariable("KORVANI_TEST_CLUSTER");
    // Leaves out the app's migrations and its access-token hook, for programs that test the
    // platform SQL alone.
    const bool platformOnly = qEnvironmentVariableIntValue("KORVANI_FIXTURE_PLATFORM_ONLY") != 0;
    QString socketDir = root;
    if (!shared.isEmpty() && qEnvironmentVariableIntValue("KORVANI_FIXTURE_OWN_CLUSTER") == 0) {
        d->sharedCluster = true;
        socketDir = shared;
        // Programs running side by side share the cluster, so the name joins the process id and a
        // random number, as in korvani_4242_17.
        d->database = QByteArray("korvani_") + QByteArray::number(getpid()) + '_' +
                      QByteArray::number(QRandomGenerator::global()->bounded(1000000));
        // A shared cluster is expected to hold both templates already. A cluster of the program's
        // own has just one, always called kTemplate, whether or not the migrations went into it.
        d->templateName = platformOnly ? kPlatformTemplate : kTemplate;
        d->adminConninfo = QStringLiteral("host=%1 dbname=postgres user=postgres").arg(socketDir).toUtf8();
    } else {
        d->dataDir = root + QStringLiteral("/data");
        QDir().mkpath(d->dataDir);
        // As root the server programs run as postgres, who must own the folder to write the data,
        // the log and the socket. It comes after mkpath() so that the data folder is included.
        if (geteuid() == 0)
            run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres:postgres"), root});
        // Started before initdb, so a program killed during the slow set-up still has its folder
        // removed.
        d->watchOwner();
        // Trust authentication lets the fixture and the gateway log in by role name alone, which
        // is why the connection strings carry no password.
        run(asServerUser(d->bin + QStringLiteral("/initdb"),
                         {QStringLiteral("-D"), d->dataDir, QStringLiteral("-A"), QStringLiteral("trust"),
                          QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--no-sync"), QStringLiteral("--locale=C")}));
        // An empty listen_addresses turns TCP off, leaving only the socket in the fixture's
        // folder, so clusters started side by side cannot clash over a port. The fsync,
        // synchronous_commit and full_page_writes settings trade crash recovery for speed, as the
        // data is thrown away.
        d->serverOptions =
            QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off -c synchronous_commit=off "
                           "-c full_page_writes=off -c max_connections=200 -c TimeZone=UTC "
                           "-c track_commit_timestamp=on")
                .arg(root);
        run(asServerUser(d->bin + QStringLiteral("/pg_ctl"),
                         {QStringLiteral("-D"), d->dataDir, QStringLiteral("-l"), root + QStringLiteral("/server.log"),
                          QStringLiteral("-o"), d->serverOptions, QStringLiteral("-w"), QStringLiteral("start")}));
        // Set only after pg_ctl, told to wait by -w, reported a running server; stop() relies on
        // it.
        d->started = true;
        d->adminConninfo = QStringLiteral("host=%1 dbname=postgres user=postgres").arg(root).toUtf8();

        // The template: platform SQL, then the app's migrations, in file-name order.
        backend::PgConnection admin(d->adminConninfo);
        admin.command(QByteArray("CREATE DATABASE ") + kTemplate);
        admin.close();
        const QString source = QStringLiteral(KORVANI_SOURCE_DIR);
        QStringList folders{source + QStringLiteral("/backend/platform")};
        if (!platformOnly)
            folders.append(source + QStringLiteral("/backend/migrations"));
        for (const QString &folder : folders) {
            const QDir dir(folder);
            // ON_ERROR_STOP makes psql exit with an error at the first failing statement; without
            // it psql would carry on and a half-built template would go unnoticed. Each file has a
            // process of its own, so no connection stays on the template, which CREATE DATABASE
            // needs free of other sessions.
            for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
                run({d->bin + QStringLiteral("/psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), root, QStringLiteral("-U"),
                     QStringLiteral("postgres"), QStringLiteral("-d"), QLatin1String(kTemplate), QStringLiteral("-f"),
                     dir.filePath(file)});
        }
    }
    d->dbConninfo =
        QStringLiteral("host=%1 dbname=%2 user=postgres").arg(socketDir, QString::fromLatin1(d->database)).toUtf8();

    // A fresh random text of 48 letters for each program. The JWT secret is the whole of it, and
    // the three keys below use its first, middle and last 16 letters, so their parts do not
    // overlap.
    QByteArray secret(48, Qt::Uninitialized);
    for (char &c : secret)
        c = char('a' + QRandomGenerator::global()->bounded(26));
    backend::GatewayConfig &cfg = d->thread.config;
    // Port 0 lets the system choose a free one; the number chosen is read from thread.port after
    // listen().
    cfg.port = 0;
    cfg.storageDir = root + QStringLiteral("/storage");
    cfg.jwtSecret = secret;
    cfg.publishableKey = QStringLiteral("sb_publishable_test_") + QString::fromLatin1(secret.left(16));
    cfg.serviceKey = QStringLiteral("sb_secret_test_") + QString::fromLatin1(secret.mid(16, 16));
    cfg.issuer = QStringLiteral("korvani-test");
    cfg.sessionSecret = secret.right(16) + "-session";
    // The app's schema marks staff sessions through the access-token hook, as on a hosted project.
    if (!platformOnly)
        cfg.accessTokenHook = QStringLiteral("public.custom_access_token_hook");
    // The edge-function mode: the server functions run under Deno from deploy/functions, as on a
    // hosted project (the programs' "_edge" variants set this).
    if (qEnvironmentVariable("KORVANI_FUNCTIONS_RUNTIME") == QLatin1String("deno")) {
        const QString source = QStringLiteral(KORVANI_SOURCE_DIR);
        cfg.edgeFunctions = true;
        cfg.denoPath = qEnvironmentVariable("KORVANI_DENO",
                                            source + QStringLiteral("/tools/deno/node_modules/deno/deno"));
        cfg.functionsDir = source + QStringLiteral("/deploy/functions");
    }
    // The gateway logs in as the platform's login role, never as the superuser the setup uses.
    cfg.conninfo =
        QStringLiteral("host=%1 dbname=%2 user=authenticator").arg(socketDir, QString::fromLatin1(d->database)).toUtf8();
    // The database's own race rules are tried with one account's (or one address's) calls side by
    // side on every connection, as a hosted project's pool runs them; the gateway's shares per
    // caller and per address, and the connections it keeps for users, are tried where they are
    // set again.
    cfg.restConnectionsPerUser = cfg.restConnections;
    cfg.platformConnectionsPerUser = cfg.platformConnections;
    cfg.edgeWorkersPerCaller = cfg.edgeWorkers;
    cfg.restConnectionsPerAddress = cfg.restConnections;
    cfg.platformConnectionsPerAddress = cfg.platformConnections;
    cfg.edgeWorkersPerAddress = cfg.edgeWorkers;
    cfg.connectionsKeptForUsers = 0;
    Impl *impl = d;
    // Runs on the gateway's thread, hence the atomic load. After advanceClock(3600) the gateway
    // sees a time one hour ahead, while now() inside PostgreSQL stays as it is. The Impl pointer
    // remains valid because stop() joins the thread before Impl is deleted.
    cfg.now = [impl] { return QDateTime::currentDateTimeUtc().addSecs(impl->clockOffset.load()); };
    // The database has to exist before the gateway starts. With no gateway yet, onGateway() does
    // nothing and the port is 0, so this first database gets no storage address.
    resetDatabase();
    d->thread.start();
    d->thread.ready.acquire();
    if (!d->thread.port)
        fail(QStringLiteral("the gateway could not listen on 127.0.0.1"));
    // Now that the gateway's address is known, the first database is made again with it.
    d->quickReset = false;
    // A quick reset would bring back the first snapshot, which lacks the address row; cloning adds
    // the row and takes a new snapshot with it.
    resetDatabase();
    d->stallWatch = std::make_unique<StallWatch>(d->dbConninfo, StallWatch::limitFromEnvironment());
}

Backend::~Backend()
{
    d->stop();
    delete d;
}

// Runs fn on the gateway's thread and returns when it is done, so fn may use the gateway's objects
// and the caller's locals. It must not be called from the gateway's own thread, where the blocking
// call would wait for itself. Without a running gateway, fn is skipped silently.
void Backend::onGateway(const std::function<void(backend::Gateway &)> &fn)
{
    backend::Gateway *gw = d->thread.gateway;
    if (!gw)
        return;
    // An exception must not travel through Qt's event loop, so it is caught on the gateway's
    // thread and thrown again on the caller's.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        gw,
        [&] {
            try {
                fn(*gw);
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

// Brings back the starting state: empty storage folder, true clock, seeded rows. The quick way is
// tried first; if it answers false, everything below builds a new database, which also undoes
// changes to the schema and to the database's settings.
void Backend::resetDatabase()
{
    QDir(d->thread.config.storageDir).removeRecursively();
    QDir().mkpath(d->thread.config.storageDir);
    d->clockOffset = 0;
    if (d->quickReset && quickResetDatabase())
        return;
    // The gateway lets go of its connections before the database under them is dropped.
    onGateway([](backend::Gateway &gw) { gw.resetConnections(); });
    d->db.reset();
    backend::PgConnection admin(d->adminConninfo);
    admin.command("DROP DATABASE IF EXISTS " + d->database + " WITH (FORCE)");
    // Database names cannot be bound as parameters, so they are joined into the text; these come
    // from the fixture itself.
    admin.command("CREATE DATABASE " + d->database + " TEMPLATE " + d->templateName);
    // New PINs and e-mail codes hashed at bcrypt's lowest cost, unless a program checks the real one.
    if (qEnvironmentVariableIntValue("KORVANI_FIXTURE_FULL_SECRET_COST") == 0)
        admin.command("ALTER DATABASE " + d->database + " SET korvani.secret_cost = '4'");
    admin.close();
    // Opened after the ALTER DATABASE above, because such a setting only reaches sessions that
    // start later.
    d->db = std::make_unique<backend::PgConnection>(d->dbConninfo);
    // The app's schema accepts picture addresses of this storage only: the gateway's own base.
    if (d->thread.port)
        d->db->script(QStringLiteral("DO $$ BEGIN IF to_regclass('private.storage_bases') IS NOT NULL THEN "
                                     "INSERT INTO private.storage_bases VALUES ('http://127.0.0.1:%1'); "
                                     "END IF; END $$")
                          .arg(d->thread.port)
                          .toUtf8());
    // Loaded after the storage address was inserted, so that the snapshot contains that row and
    // each quick reset puts it back.
    d->db->script(kQuickResetSetup);
    // Has to stay the last change here: the snapshot also stamps the schema version and the roles,
    // and any DDL after it would make korvani_test.reset() answer false from then on.
    d->db->command("SELECT korvani_test.take_snapshot()");
    d->quickReset = true;
}

// Restores the rows without replacing the database. False means that the caller has to clone,
// whether the SQL function declined or something threw.
bool Backend::quickResetDatabase()
{
    onGateway([](backend::Gateway &gw) { gw.realtime().reset(); });
    try {
        if (!d->db)
            d->db = std::make_unique<backend::PgConnection>(d->dbConninfo);
        // Ends a transaction the last test may have left open in this session; the reset would
        // otherwise run inside it and see its state.
        d->db->rollbackQuietly();
        // Whatever a test left in the fixture's own session.
        d->db->script("RESET ALL; RESET SESSION AUTHORIZATION; UNLISTEN *; DISCARD TEMP; "
                      "SELECT pg_advisory_unlock_all()");
        // The cast matters: a boolean comes back from PostgreSQL as "t", but cast to text it reads
        // "true". The function runs as one statement, so an error halfway undoes its deletes as
        // well.
        return d->db->exec("SELECT korvani_test.reset()::text").text(0, 0) == QLatin1String("true");
    } catch (const std::exception &) {
        // A lock held past the time limit, a lost session: the clone below starts clean.
        d->db.reset();
        return false;
    }
}

// Restarts the server with its data kept, for tests of how the gateway copes with lost
// connections. Other programs would lose theirs too, hence the refusal on a shared cluster.
void Backend::restartDatabase()
{
    if (d->sharedCluster)
        fail(QStringLiteral("restarting the server needs a cluster of the program's own "
                            "(KORVANI_FIXTURE_OWN_CLUSTER=1)"));
    // This session would not survive the restart; sql() and quickResetDatabase() open a new one
    // when they find none.
    d->db.reset();
    // Fast mode disconnects the clients and shuts down cleanly, unlike the immediate mode of
    // stop(), so committed rows are still there afterwards. With -w the call returns once the
    // server is up again.
    run(asServerUser(d->bin + QStringLiteral("/pg_ctl"),
                     {QStringLiteral("-D"), d->dataDir, QStringLiteral("-l"),
                      d->dir.path() + QStringLiteral("/server.log"), QStringLiteral("-o"), d->serverOptions,
                      QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                      QStringLiteral("restart")}));
}

QUrl Backend::url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->thread.port)); }
QString Backend::publishableKey() const { return d->thread.config.publishableKey; }
QString Backend::serviceKey() const { return d->thread.config.serviceKey; }
QString Backend::storageDir() const { return d->thread.config.storageDir; }
QByteArray Backend::jwtSecret() const { return d->thread.config.jwtSecret; }
QByteArray Backend::databaseConninfo() const { return d->dbConninfo; }
// Steps add up: 60 and then 30 put the clock 90 seconds ahead, until resetDatabase() sets it back
// to zero.
void Backend::advanceClock(qint64 seconds) { d->clockOffset += seconds; }

// Runs a statement as the superuser and returns its rows as JSON objects keyed by column name.
// PostgreSQL builds the JSON itself, so the query is wrapped in another; a statement that returns
// no rows is run as it stands and gives an empty array.
QJsonArray Backend::sql(const QString &query, const QVariantList &params)
{
    if (!d->db)
        d->db = std::make_unique<backend::PgConnection>(d->dbConninfo);
    QList<backend::PgParam> bound;
    for (const QVariant &v : params)
        bound.append(v.isNull() ? backend::PgParam() : backend::PgParam(paramText(v)));
    const QString trimmed = query.trimmed();
    const QString head = trimmed.left(8).toLower();
    QByteArray wrapped;
    // For example, "SELECT 1 AS x" comes back as [{"x":1}]. json_agg over no rows is NULL, which
    // coalesce turns into an empty array. The query lands inside parentheses, so it must not end
    // in a semicolon.
    if (head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with")) ||
        head.startsWith(QLatin1String("values")))
        wrapped = "SELECT coalesce(json_agg(_q), '[]')::text FROM (" + trimmed.toUtf8() + ") _q";
    else if (trimmed.contains(QLatin1String("returning"), Qt::CaseInsensitive))
        wrapped = "WITH _q AS (" + trimmed.toUtf8() + ") SELECT coalesce(json_agg(_q), '[]')::text FROM _q";
    // A transaction left open or failed by an earlier call would make this statement fail or stay
    // uncommitted.
    d->db->rollbackQuietly();
    if (wrapped.isEmpty()) {
        // Without parameters the text may hold several statements, as the scripts of the reset do;
        // with parameters it has to be a single one.
        if (bound.isEmpty())
            d->db->script(trimmed.toUtf8());
        else
            d->db->exec(trimmed.toUtf8(), bound);
        return {};
    }
    const backend::PgResult r = d->db->exec(wrapped, bound);
    return QJsonDocument::fromJson(r.value(0, 0)).array();
}

// Adds an account straight in the tables, skipping the sign-up flow, and signs it in. What gets
// written depends on the schema loaded: with the platform alone there is just the auth.users row
// and the session.
TestUser Backend::createUser(const QString &role, const QString &username, const QString &pin,
                             const QString &verifiedEmail)
{
    TestUser u;
    u.role = role;
    u.pin = pin;
    u.username = username.isEmpty() ? QStringLiteral("%1_%2").arg(role).arg(++d->userCounter) : username;
    // Comes first because the database generates the id here, and the rows below and the session
    // all use it.
    u.id = sql(QStringLiteral("INSERT INTO auth.users (email) VALUES (NULL) RETURNING id::text AS id"))
               .at(0).toObject().value(QStringLiteral("id")).toString();
    // The app's own rows, when its schema is loaded.
    const QJsonArray tables = sql(QStringLiteral(
        "SELECT c.table_name, c.column_name FROM information_schema.columns c "
        "WHERE c.table_schema = 'public' AND c.table_name IN ('users', 'shops')"));
    // Holds entries such as "users.role", so that columns absent from the loaded schema are left
    // out of the inserts instead of failing them.
    QSet<QString> cols;
    for (const QJsonValue &t : tables)
        cols.insert(t[QStringLiteral("table_name")].toString() + QLatin1Char('.') + t[QStringLiteral("column_name")].toString());
    if (cols.contains(QStringLiteral("users.id"))) {
        QStringList names{QStringLiteral("id")};
        QVariantList values{u.id};
        const QList<QPair<QString, QVariant>> wanted{{QStringLiteral("username"), u.username},
                                                     {QStringLiteral("role"), role},
                                                     {QStringLiteral("name"), QStringLiteral("Test ") + u.username},
                                                     {QStringLiteral("language"), QStringLiteral("ar")}};
        for (const auto &[name, value] : wanted)
            if (cols.contains(QStringLiteral("users.") + name)) {
                names.append(name);
                values.append(value);
            }
        QStringList marks;
        // PostgreSQL numbers parameters from 1, so three columns give "$1, $2, $3", in step with
        // the order of values.
        for (int i = 1; i <= names.size(); ++i)
            marks.append(QStringLiteral("$%1").arg(i));
        sql(QStringLiteral("INSERT INTO public.users (%1) VALUES (%2)").arg(names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
            values);
        // A shop's row takes the id of its owner, so one id finds both.
        if (role == QLatin1String("shop") && cols.contains(QStringLiteral("shops.id"))) {
            QStringList sn{QStringLiteral("id")};
            QVariantList sv{u.id};
            // The first group is the counter plus 1000; the second is a random number below
            // 1679616, which is 36 to the power 4, so it fits four base-36 digits. With counter 3
            // and random number 46655 the code is KV-1003-0ZZZ.
            const QString code = QStringLiteral("KV-%1-%2").arg(d->userCounter + 1000, 4, 10, QLatin1Char('0'))
                                     .arg(QString::number(QRandomGenerator::global()->bounded(1679616), 36).toUpper().rightJustified(4, QLatin1Char('0')));
            const QList<QPair<QString, QVariant>> shopCols{{QStringLiteral("shop_name"), QStringLiteral("Shop ") + u.username},
                                                           {QStringLiteral("shop_type"), QStringLiteral("grocery")},
                                                           {QStringLiteral("invite_code"), code}};
            for (const auto &[name, value] : shopCols)
                if (cols.contains(QStringLiteral("shops.") + name)) {
                    sn.append(name);
                    sv.append(value);
                }
            QStringList sm;
            for (int i = 1; i <= sn.size(); ++i)
                sm.append(QStringLiteral("$%1").arg(i));
            sql(QStringLiteral("INSERT INTO public.shops (%1) VALUES (%2)").arg(sn.join(QLatin1String(", ")), sm.join(QLatin1String(", "))), sv);
        }
        // The owner PIN, hashed as the backend does it (at bcrypt's lowest cost, to stay quick),
        // once its account helpers are loaded.
        if (!sql(QStringLiteral("SELECT 1 AS x WHERE to_regprocedure('private.hash_secret(text, integer)') "
                                "IS NOT NULL"))
                 .isEmpty())
            sql(QStringLiteral("INSERT INTO private.user_secrets (user_id, pin_hash) "
                               "VALUES ($1, private.hash_secret($2, 4))"),
                {u.id, pin});
        // Also marks onboarding as completed. Unlike the inserts above, this does not look the
        // columns up first, so the schema must have all three.
        if (!verifiedEmail.isEmpty())
            sql(QStringLiteral("UPDATE public.users SET email = $2, email_verified = true, "
                               "onboarding_completed = true WHERE id = $1"),
                {u.id, verifiedEmail});
    }
    // Comes last, when the user's rows are in place. The lambda may write to u directly, because
    // onGateway() blocks this thread until it has run.
    onGateway([&](backend::Gateway &gw) {
        const backend::Session s = gw.auth().createSession(u.id);
        u.accessToken = s.accessToken;
        u.refreshToken = s.refreshToken;
    });
    return u;
}

// Lists the mails newest first, so the first entry is the latest one. An empty username matches
// every mail.
QJsonArray Backend::mailOutbox(const QString &username)
{
    // The LEFT JOIN keeps mails without a matching user, whose username is then null; they show up
    // only in the unfiltered list.
    return sql(QStringLiteral("SELECT m.to_address AS \"to\", m.subject, m.body, m.language, m.purpose, "
                              "u.username, m.created_at FROM private.mail_outbox m "
                              "LEFT JOIN public.users u ON u.id = m.user_id "
                              "WHERE $1 = '' OR u.username = $1 ORDER BY m.id DESC"),
               {username});
}

} // namespace testsupport
