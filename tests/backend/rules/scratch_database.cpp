/*
 * Runs a throwaway PostgreSQL server for the test process and hands out libpq connections to
 * databases copied from one prepared template. The first ScratchCluster::instance() does the slow
 * work in start(): initdb, server start, then the SQL files applied to korvani_template, which
 * createDatabase() copies. On a Connection, as() and asAnon() go through run(), which wraps exec()
 * in a transaction carrying role and claims. Errors come back as text, so failure() should be read
 * before a database is asked for.
 */
#include "scratch_database.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace rulestest {

namespace {

const QString kPgBin = qEnvironmentVariable("KORVANI_PG_BINDIR", QStringLiteral("/usr/lib/postgresql/15/bin"));

// Takes ownership of res and clears it on both exits, so a caller must not touch it afterwards.
// When one PQexec ran several statements, libpq hands over the last result, and rows and affected
// describe that one alone.
Outcome outcomeOf(PGresult *res)
{
    Outcome out;
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        out.error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
        return out;
    }
    out.ok = true;
    out.affected = QByteArray(PQcmdTuples(res)).toInt();
    for (int r = 0; r < PQntuples(res); ++r) {
        QStringList row;
        for (int c = 0; c < PQnfields(res); ++c)
            row << (PQgetisnull(res, r, c) ? QString() : QString::fromUtf8(PQgetvalue(res, r, c)));
        out.rows << row;
    }
    PQclear(res);
    return out;
}

} // namespace

QString Outcome::value(int row, int column) const
{
    if (row >= rows.size() || column >= rows.at(row).size())
        return QStringLiteral("<none>");
    return rows.at(row).at(column);
}

Connection::Connection(const QString &conninfo)
    : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
{
}

Connection::~Connection()
{
    PQfinish(m_conn);
}

Outcome Connection::exec(const QString &sql, const QStringList &params)
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        Outcome out;
        out.error = QString::fromUtf8(PQerrorMessage(m_conn));
        return out;
    }
    if (params.isEmpty()) // simple protocol: a whole file of statements may run at once
        return outcomeOf(PQexec(m_conn, sql.toUtf8().constData()));
    // The pointers refer to bytes held in values, so values must live until PQexecParams returns.
    // Parameters travel as text: a null QString arrives as an empty string, not as SQL null.
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(params.size());
    for (const QString &p : params) {
        values.push_back(p.toUtf8());
        pointers.push_back(values.back().constData());
    }
    return outcomeOf(PQexecParams(m_conn, sql.toUtf8().constData(), int(pointers.size()), nullptr,
                                  pointers.data(), nullptr, nullptr, 0));
}

Outcome Connection::as(const QString &userId, const QString &sql, const QStringList &params,
                       const QJsonObject &appMetadata)
{
    QJsonObject claims{{"sub", userId}, {"role", "authenticated"}, {"aud", "authenticated"}};
    if (!appMetadata.isEmpty())
        claims.insert("app_metadata", appMetadata);
    return run(QStringLiteral("authenticated"), claims, sql, params);
}

Outcome Connection::asAnon(const QString &sql, const QStringList &params)
{
    return run(QStringLiteral("anon"), QJsonObject{{"role", "anon"}}, sql, params);
}

// Role and claims are local to the transaction, so after commit or rollback the connection is the
// superuser's again for the next exec(). The statement must not end the transaction itself, or
// what follows would run without them. If setting the role fails, the aborted transaction makes
// the statement fail too, instead of running it as superuser.
Outcome Connection::run(const QString &role, const QJsonObject &claims, const QString &sql,
                        const QStringList &params)
{
    exec(QStringLiteral("begin"));
    exec(QStringLiteral("select set_config('request.jwt.claims', $1, true)"),
         {QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))});
    exec(QStringLiteral("set local role %1").arg(role));
    Outcome out = exec(sql, params);
    exec(out.ok ? QStringLiteral("commit") : QStringLiteral("rollback"));
    return out;
}

ScratchCluster &ScratchCluster::instance()
{
    static ScratchCluster cluster;
    return cluster;
}

ScratchCluster::ScratchCluster()
{
    // Some exits of start() leave no reason, such as a failed chown; this fills one in, because an
    // empty m_failure means the cluster runs.
    if (!start() && m_failure.isEmpty())
        m_failure = QStringLiteral("the scratch cluster did not start");
}

ScratchCluster::~ScratchCluster()
{
    if (m_started) {
        // Plain system(): this runs after the Qt application object is gone.
        const QString stop = QStringLiteral("%1%2/pg_ctl -D %3/data -m immediate stop >/dev/null 2>&1")
                                 .arg(m_asPostgresUser ? QStringLiteral("runuser -u postgres -- ") : QString(),
                                      kPgBin, m_root);
        [[maybe_unused]] const int rc = std::system(stop.toLocal8Bit().constData());
    }
    // m_root is set before the steps that start the server, so the folder of a half-made cluster
    // goes too. The stop comes first because the server works inside this folder.
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

bool ScratchCluster::runTool(const QString &tool, const QStringList &args, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (m_asPostgresUser)
        process.start(QStringLiteral("runuser"),
                      QStringList{"-u", "postgres", "--", kPgBin + "/" + tool} + args);
    else
        process.start(kPgBin + "/" + tool, args);
    const bool done = process.waitForFinished(120000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!done || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_failure = tool + QStringLiteral(" failed: ") + text;
        return false;
    }
    return true;
}

bool ScratchCluster::start()
{
    if (!QFile::exists(kPgBin + "/initdb")) {
        m_failure = QStringLiteral("PostgreSQL 15 is missing (no initdb in %1)").arg(kPgBin);
        return false;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvani-rules-XXXXXX"));
    if (!dir.isValid())
        return false;
    dir.setAutoRemove(false);
    m_root = dir.path();

    // PostgreSQL refuses to run as root: hand the folder to the postgres account.
    if (geteuid() == 0) {
        const passwd *pw = getpwnam("postgres");
        if (!pw) {
            m_failure = QStringLiteral("running as root and there is no postgres account");
            return false;
        }
        if (chown(m_root.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0)
            return false;
        m_asPostgresUser = true;
    }

    if (!runTool("initdb", {"-D", m_root + "/data", "-U", "postgres", "-A", "trust", "-E", "UTF8",
                            "--locale=C", "--no-sync"}))
        return false;
    // The socket lies in m_root, which conninfo() passes as host, and the empty listen_addresses
    // turns TCP off. Each run has its own folder, so two runs do not meet on one socket.
    // Durability is given up because the data is not kept.
    const QString options = QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off "
                                           "-c synchronous_commit=off -c TimeZone=UTC")
                                .arg(m_root);
    if (!runTool("pg_ctl", {"-D", m_root + "/data", "-w", "-l", m_root + "/server.log", "-o", options,
                            "start"}))
        return false;
    // Set before the database work, so that a failing SQL file still leads to a server stop in the
    // destructor.
    m_started = true;

    Connection admin(conninfo(QStringLiteral("postgres")));
    Outcome made = admin.exec(QStringLiteral("create database korvani_template"));
    if (!made.ok) {
        m_failure = made.error;
        return false;
    }
    // This connection closes when start() returns, which matters later: PostgreSQL refuses to copy
    // a template database while another session is connected to it.
    Connection db(conninfo(QStringLiteral("korvani_template")));
    const QString source = QStringLiteral(KORVANI_SOURCE_DIR) + "/backend/";
    // The platform files all run before the first migration, and each folder goes in file name
    // order, so a file can build only on those before it.
    for (const QString &folder : QStringList{QStringLiteral("platform"), QStringLiteral("migrations")}) {
        QDir d(source + folder);
        const QStringList files = d.entryList({"*.sql"}, QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            m_failure = QStringLiteral("no SQL files in ") + d.path();
            return false;
        }
        for (const QString &name : files) {
            QFile f(d.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                m_failure = QStringLiteral("cannot read ") + f.fileName();
                return false;
            }
            const Outcome applied = db.exec(QString::fromUtf8(f.readAll()));
            if (!applied.ok) {
                m_failure = folder + "/" + name + ": " + applied.error;
                return false;
            }
        }
    }
    return true;
}

QString ScratchCluster::conninfo(const QString &database) const
{
    return QStringLiteral("host=%1 dbname=%2 user=postgres options='-c client_min_messages=warning'")
        .arg(m_root, database);
}

// An old database of that name is dropped first. If it is still in use the drop fails, the create
// then fails on the duplicate name, and the caller gets nullptr. Both names are pasted in
// unquoted, so they must be plain lower-case identifiers.
std::unique_ptr<Connection> ScratchCluster::createDatabase(const QString &name, const QString &templateName)
{
    Connection admin(conninfo(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("drop database if exists %1").arg(name));
    const Outcome made = admin.exec(QStringLiteral("create database %1 template %2").arg(name, templateName));
    if (!made.ok)
        return nullptr;
    return std::make_unique<Connection>(conninfo(name));
}

} // namespace rulestest
