#include "hosted_world.h"

#include <QFile>
#include <QTextStream>
#include <stdexcept>

namespace hostedtest {

namespace {

QString here()
{
    return HostedWorld::source() + QStringLiteral("/tests/backend/hosted");
}

} // namespace

QString HostedWorld::source()
{
    return QStringLiteral(KORVANI_SOURCE_DIR);
}

QString HostedWorld::landedFolder()
{
    return here() + QStringLiteral("/landed");
}

HostedWorld &HostedWorld::instance()
{
    static HostedWorld world;
    return world;
}

HostedWorld::HostedWorld()
{
    const QString backend = source() + QStringLiteral("/backend/");
    QStringList current;
    for (const QString &f : sqlFiles(backend + QStringLiteral("platform")))
        current << QStringLiteral("platform/") + f;
    for (const QString &f : sqlFiles(backend + QStringLiteral("migrations")))
        current << QStringLiteral("migrations/") + f;
    buildLocal(QStringLiteral("local"), current);

    // The landed files are named in landed/files.txt; those edited since are kept in landed/.
    QFile list(landedFolder() + QStringLiteral("/files.txt"));
    if (!list.open(QIODevice::ReadOnly))
        throw std::runtime_error("landed/files.txt is missing");
    QStringList landed, platformFirst, migrations;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            (line.startsWith("platform/") ? platformFirst : migrations) << QString::fromUtf8(line.trimmed());
    landed = platformFirst + migrations;
    // Today's local platform (whose stand-ins the edited migrations may need) and the landed
    // migrations as they are now.
    QStringList edited;
    for (const QString &name : current)
        if (name.startsWith(QLatin1String("platform/")) || migrations.contains(name))
            edited << name;
    buildLocal(QStringLiteral("landed"), landed);
    buildLocal(QStringLiteral("edited"), edited);
    // A local database migrated before the edits, brought up to date as scripts/backend does:
    // the files it has not applied yet, platform first.
    QStringList since;
    for (const QString &name : current)
        if (!landed.contains(name))
            since << name;
    buildLocal(QStringLiteral("upgraded"), landed, since);

    for (const QString &db : {QStringLiteral("hosted"), QStringLiteral("hosted_cron")}) {
        shapeAsHosted(db);
        if (db == QLatin1String("hosted_cron")) {
            const QString err =
                m_cluster.applyFile(db, QStringLiteral("supabase_admin"), here() + QStringLiteral("/pg_cron.sql"));
            if (!err.isEmpty())
                throw std::runtime_error(("enabling the scheduler failed: " + err).toStdString());
        }
        m_pushes.insert(db, pushAsPostgres(db));
    }
}

void HostedWorld::shapeAsHosted(const QString &database)
{
    m_cluster.createDatabase(database);
    const QString err = m_cluster.applyFile(database, QStringLiteral("supabase_admin"),
                                            here() + QStringLiteral("/hosted_project.sql"),
                                            {QStringLiteral("db=") + database});
    if (!err.isEmpty())
        throw std::runtime_error(("shaping " + database + " failed: " + err).toStdString());
}

// A file of `names` is read from landed/ when a copy is kept there (but for the databases of
// today's files), else from the source tree; then the files of `current` from the source tree.
void HostedWorld::buildLocal(const QString &database, const QStringList &names, const QStringList &current)
{
    m_cluster.createDatabase(database);
    const bool fromLanded = database != QLatin1String("local") && database != QLatin1String("edited");
    QStringList paths;
    for (const QString &name : names) {
        const QString kept = landedFolder() + QLatin1Char('/') + name;
        paths << (fromLanded && QFile::exists(kept) ? kept : source() + QStringLiteral("/backend/") + name);
    }
    for (const QString &name : current)
        paths << source() + QStringLiteral("/backend/") + name;
    const ScratchCluster::Applied applied = m_cluster.applyFiles(database, QStringLiteral("supabase_admin"), paths);
    if (applied.count != paths.size())
        throw std::runtime_error(("building " + database + ": " + applied.error).toStdString());
}

// As the platform's CLI pushes: each migration in its own transaction, stopping at the first
// that fails.
Push HostedWorld::pushAsPostgres(const QString &database)
{
    const QString folder = source() + QStringLiteral("/backend/migrations/");
    const QStringList files = sqlFiles(folder);
    QStringList paths;
    for (const QString &file : files)
        paths << folder + file;
    const ScratchCluster::Applied applied = m_cluster.applyFiles(database, QStringLiteral("postgres"), paths);
    Push push;
    push.applied = files.mid(0, applied.count);
    if (applied.count < files.size()) {
        push.failedFile = files[applied.count];
        push.error = applied.error;
    }
    return push;
}

} // namespace hostedtest
