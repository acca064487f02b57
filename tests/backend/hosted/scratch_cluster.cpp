/*
 * Runs a throwaway PostgreSQL server in a temporary folder and gives tests ways to build databases
 * in it and look at them. The constructor finds the server programs, creates the cluster and
 * starts it, and the other methods count on that server running until the destructor stops it. SQL
 * files go through the psql program, whose exit code decides success, while queries open a
 * connection of their own for each call. Schema text comes from pg_dump and is filtered line by
 * line, so that two dumps can be compared.
 */
#include "scratch_cluster.h"

#include "gateway/pg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <stdexcept>
#include <unistd.h>

namespace hostedtest {

namespace {

// Being noreturn, it can end a function that returns a value, as in pgBinDir.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// pg_config can be installed without the server, so its folder counts only if initdb is in it;
// otherwise the versioned folders are searched.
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
    const QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Names are walked backwards, so 16 is tried before 15, and a version without initdb is passed
    // over.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it)
        if (QFile::exists(root.filePath(*it + QStringLiteral("/bin/initdb"))))
            return root.filePath(*it + QStringLiteral("/bin"));
    fail(QStringLiteral("PostgreSQL server binaries not found (install postgresql)"));
}

// PostgreSQL's server programs refuse to run as root.
QStringList asServerUser(const QString &program, const QStringList &args)
{
    if (geteuid() != 0)
        return QStringList{program} + args;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                       QStringLiteral("--"), program} +
           args;
}

struct Outcome
{
    bool ok = false;
    QByteArray out, err;
};

// A program that cannot start, runs past the time-out, crashes or exits with other than 0 gives ok
// = false; nothing is thrown, so the caller decides what a failure means.
Outcome runProgram(const QStringList &command, int timeoutMs = 120000)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    Outcome o;
    o.ok = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
    return o;
}

void mustRun(const QStringList &command)
{
    const Outcome o = runProgram(command);
    if (!o.ok)
        fail(QStringLiteral("%1 failed: %2").arg(command.join(QLatin1Char(' ')),
                                                 QString::fromLocal8Bit(o.err + o.out).right(4000)));
}

} // namespace

struct ScratchCluster::Impl
{
    // Holds the data, the log and the socket. It is removed when Impl is destroyed, which comes
    // after the destructor's body has stopped the server.
    QTemporaryDir dir{QStringLiteral("/tmp/korvani-hosted-XXXXXX")};
    QString bin = pgBinDir();
    bool started = false;

    QByteArray conninfo(const QString &database, const QString &user) const
    {
        // A host that begins with a slash is taken by libpq as a socket folder. The values go in
        // unquoted, so names must hold no spaces or quotes.
        return QStringLiteral("host=%1 dbname=%2 user=%3").arg(dir.path(), database, user).toUtf8();
    }
    // -X keeps a personal psqlrc out of the run. ON_ERROR_STOP makes psql stop at the first SQL
    // error with a non-zero exit code, without which a failed script would pass as applied.
    QStringList psql(const QString &database, const QString &user) const
    {
        return {bin + QStringLiteral("/psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir.path(), QStringLiteral("-U"), user,
                QStringLiteral("-d"), database};
    }
};

ScratchCluster::ScratchCluster() : d(std::make_unique<Impl>())
{
    if (!d->dir.isValid())
        fail(QStringLiteral("cannot create a temporary folder"));
    const QString data = d->dir.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    // Under root the server programs run as postgres, who must own the folder before initdb writes
    // there; the data folder is made first so that -R covers it.
    if (geteuid() == 0)
        mustRun({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres:postgres"), d->dir.path()});
    // A program killed on a time-out leaves no server behind: a watcher stops it and removes the folder.
    QStringList stop;
    // Each part is quoted for the sh line below, so none may contain a single quote.
    for (const QString &part : asServerUser(d->bin + QStringLiteral("/pg_ctl"),
                                            {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("immediate"),
                                             QStringLiteral("stop")}))
        stop << QLatin1Char('\'') + part + QLatin1Char('\'');
    // Started before initdb, so a kill during set-up is covered too. setsid keeps it out of the
    // signals sent to the program's group, and the redirections let go of the inherited output,
    // which would otherwise stay open for whoever reads it. After a normal exit the stop and the
    // removal find nothing left to do.
    QProcess::startDetached(QStringLiteral("setsid"),
                            {QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("exec </dev/null >/dev/null 2>&1; "
                                            "while kill -0 %1 2>/dev/null; do sleep 1; done; %2; rm -rf '%3'")
                                 .arg(QString::number(getpid()), stop.join(QLatin1Char(' ')), d->dir.path())});
    // Trust lets a connection name whichever role it wants without a password, which rows,
    // rowsAfter and refusal need to act as different users.
    mustRun(asServerUser(d->bin + QStringLiteral("/initdb"),
                         {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                          QStringLiteral("supabase_admin"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--no-sync"), QStringLiteral("--locale=C")}));
    // With no TCP address and the socket in its own folder, several clusters can run at once
    // without a clash of ports. The settings turned off only protect data through a crash, and
    // this data is thrown away.
    const QString options = QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off -c TimeZone=UTC")
                                .arg(d->dir.path());
    // -w returns once the server accepts connections, so the first query need not retry; -l sends
    // the server's output to a file instead of the pipes of runProgram.
    mustRun(asServerUser(d->bin + QStringLiteral("/pg_ctl"),
                         {QStringLiteral("-D"), data, QStringLiteral("-l"), d->dir.path() + QStringLiteral("/server.log"),
                          QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")}));
    d->started = true;
}

ScratchCluster::~ScratchCluster()
{
    // The outcome is ignored, since a destructor must not throw. An immediate stop skips the
    // closing checkpoint, as the folder goes next.
    if (d->started)
        runProgram(asServerUser(d->bin + QStringLiteral("/pg_ctl"),
                                {QStringLiteral("-D"), d->dir.path() + QStringLiteral("/data"), QStringLiteral("-m"),
                                 QStringLiteral("immediate"), QStringLiteral("stop")}),
                   60000);
}

QString ScratchCluster::socketDir() const
{
    return d->dir.path();
}

void ScratchCluster::createDatabase(const QString &name)
{
    // Connects to the postgres database because one cannot be dropped from within; DROP and CREATE
    // DATABASE also refuse to run inside a transaction, so each is sent alone.
    backend::PgConnection admin(d->conninfo(QStringLiteral("postgres"), QStringLiteral("supabase_admin")));
    // A database left by an earlier round of the same program (--gtest_repeat) is made anew.
    admin.command("DROP DATABASE IF EXISTS " + backend::quoteIdent(name) + " WITH (FORCE)");
    admin.command("CREATE DATABASE " + backend::quoteIdent(name));
}

QString ScratchCluster::applyFile(const QString &database, const QString &user, const QString &path,
                                  const QStringList &variables)
{
    // An error anywhere in the file undoes all of it. Each variable is written name=value, as
    // psql's -v takes it.
    QStringList command = d->psql(database, user) << QStringLiteral("--single-transaction");
    for (const QString &v : variables)
        command << QStringLiteral("-v") << v;
    command << QStringLiteral("-f") << path;
    const Outcome o = runProgram(command);
    if (o.ok)
        return {};
    const QString err = QString::fromLocal8Bit(o.err).trimmed();
    // An empty result means the file applied, so a silent failure needs a text of its own.
    return err.isEmpty() ? QStringLiteral("psql failed without a message") : err;
}

ScratchCluster::Applied ScratchCluster::applyFiles(const QString &database, const QString &user,
                                                   const QStringList &paths)
{
    // One psql for all: starting one per file costs more than most files take.
    QByteArray script;
    // The number is echoed before BEGIN, so it is known even if the first statement fails. With
    // three files and an error in the second, the last line is "applying 1" and count becomes 1:
    // file 0 is committed, file 1 is rolled back as psql leaves, file 2 is never read.
    for (int i = 0; i < paths.size(); ++i)
        script += "\\echo applying " + QByteArray::number(i) + "\nBEGIN;\n\\i " + paths[i].toUtf8() +
                  "\nCOMMIT;\n";
    QProcess p;
    p.start(d->psql(database, user).first(), d->psql(database, user).mid(1));
    p.write(script);
    // The end of input is what makes psql finish; without it the wait would last until the
    // time-out.
    p.closeWriteChannel();
    Applied applied;
    const bool ok = p.waitForFinished(240000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    applied.count = int(paths.size());
    if (!ok) {
        // The file under way when psql stopped is the last one it announced.
        applied.count = 0;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (line.startsWith("applying "))
                applied.count = line.mid(9).toInt();
    }
    if (!ok) {
        applied.error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (applied.error.isEmpty())
            applied.error = QStringLiteral("psql failed without a message");
    }
    return applied;
}

namespace {

QStringList rowTexts(const backend::PgResult &r)
{
    QStringList out;
    for (int i = 0; i < r.rows(); ++i) {
        QStringList cols;
        // Keeps a null apart from an empty text: a row of 1 and null reads 1|<null>.
        for (int j = 0; j < r.columns(); ++j)
            cols << (r.isNull(i, j) ? QStringLiteral("<null>") : r.text(i, j));
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

QStringList ScratchCluster::rows(const QString &database, const QString &query, const QString &user)
{
    backend::PgConnection c(d->conninfo(database, user));
    return rowTexts(c.exec(query.toUtf8()));
}

QStringList ScratchCluster::rowsAfter(const QString &database, const QString &user, const QString &setup,
                                      const QString &query)
{
    backend::PgConnection c(d->conninfo(database, user));
    c.command("BEGIN");
    c.script(setup.toUtf8());
    // The rows are copied to strings before the rollback undoes what setup did.
    const QStringList out = rowTexts(c.exec(query.toUtf8()));
    c.command("ROLLBACK");
    return out;
}

// Only errors of the statement are returned; failing to connect or begin throws. Nothing is
// committed, so constraints deferred to commit are not checked unless the statement asks for it.
QString ScratchCluster::refusal(const QString &database, const QString &user, const QString &statement)
{
    backend::PgConnection c(d->conninfo(database, user));
    c.command("BEGIN");
    QString error;
    try {
        c.script(statement.toUtf8());
    } catch (const backend::PgError &e) {
        error = e.message;
    }
    // A failure here, such as a lost connection, must not hide the error already caught.
    try {
        c.command("ROLLBACK");
    } catch (const backend::PgError &) {
    }
    return error;
}

QString ScratchCluster::schemaText(const QString &database, const QStringList &schemas)
{
    QStringList command{d->bin + QStringLiteral("/pg_dump"), QStringLiteral("--schema-only"), QStringLiteral("-h"),
                        d->dir.path(), QStringLiteral("-U"), QStringLiteral("supabase_admin")};
    for (const QString &s : schemas)
        command << QStringLiteral("-n") << s;
    command << database;
    const Outcome o = runProgram(command);
    if (!o.ok)
        fail(QStringLiteral("pg_dump failed: %1").arg(QString::fromLocal8Bit(o.err)));
    return QString::fromUtf8(o.out);
}

QStringList ScratchCluster::schemaDump(const QString &database, const QStringList &schemas)
{
    return schemaLines(schemaText(database, schemas));
}

QStringList schemaLines(const QString &dump)
{
    // Comments, session settings and the dump's one-off restrict keys say nothing of the schema.
    static const QRegularExpression noise(
        QStringLiteral("^(--|SET |SELECT pg_catalog\\.set_config|\\\\restrict |\\\\unrestrict |$)"));
    QStringList lines;
    for (const QString &line : dump.split(QLatin1Char('\n')))
        if (!noise.match(line).hasMatch())
            lines << line;
    return lines;
}

// Gives bare names, so callers put the folder in front. Name order is the order of applying, which
// holds for numbers of equal width such as 0155 and 0180.
QStringList sqlFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

} // namespace hostedtest
