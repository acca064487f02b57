// Landed migrations were edited once, so that they install on a hosted project; the edits must
// leave a locally migrated database exactly as it was. landed/ keeps the files as they were
// (files.txt names them all; the edited ones are copied there), and a database built from them
// is compared with one built from today's platform files and those same migrations.
#include "hosted_world.h"
#include "qt_print.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using hostedtest::HostedWorld;
using hostedtest::cluster;

namespace {

// The commit the landed files are taken from.
constexpr auto kLandedCommit = "2f79834";

} // namespace

TEST(LandedSchema, EditedMigrationsLeaveTheLocalSchemaAsItWas)
{
    const QStringList schemas{QStringLiteral("public"), QStringLiteral("private"), QStringLiteral("functions"),
                              QStringLiteral("storage")};
    const QStringList landed = cluster().schemaDump(QStringLiteral("landed"), schemas);
    const QStringList edited = cluster().schemaDump(QStringLiteral("edited"), schemas);
    ASSERT_GT(landed.size(), 1000);
    for (int i = 0; i < std::min(landed.size(), edited.size()); ++i)
        ASSERT_EQ(edited[i], landed[i]) << "first difference at line " << i << " of the dump";
    EXPECT_EQ(edited.size(), landed.size());
}

// A local database made before the edits keeps working: brought up to date with the files added
// since, it has the schema and the streams of a database made today.
TEST(LandedSchema, AnOlderLocalDatabaseCatchesUp)
{
    const QStringList schemas{QStringLiteral("public"), QStringLiteral("private"), QStringLiteral("functions"),
                              QStringLiteral("storage"), QStringLiteral("realtime")};
    const QStringList today = cluster().schemaDump(QStringLiteral("local"), schemas);
    const QStringList upgraded = cluster().schemaDump(QStringLiteral("upgraded"), schemas);
    ASSERT_GT(today.size(), 1000);
    for (int i = 0; i < std::min(today.size(), upgraded.size()); ++i)
        ASSERT_EQ(upgraded[i], today[i]) << "first difference at line " << i << " of the dump";
    EXPECT_EQ(upgraded.size(), today.size());
    const QString published = QStringLiteral("select schemaname || '.' || tablename from pg_publication_tables "
                                             "where pubname = 'supabase_realtime' order by 1");
    EXPECT_EQ(cluster().rows(QStringLiteral("upgraded"), published), cluster().rows(QStringLiteral("local"), published));
}

// Streaming moved from triggers made by a migration to the publication, whose tables the local
// platform gives the same triggers.
TEST(LandedSchema, TheSameTablesStream)
{
    const auto streamed = [](const QString &db) {
        return cluster().rows(db, QStringLiteral("select c.relnamespace::regnamespace || '.' || c.relname "
                                                 "from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                                 "where t.tgname = 'publish_change' order by 1"));
    };
    EXPECT_EQ(cluster().rows(QStringLiteral("edited"),
                             QStringLiteral("select schemaname || '.' || tablename from pg_publication_tables "
                                            "where pubname = 'supabase_realtime' order by 1")),
              streamed(QStringLiteral("landed")));
    EXPECT_EQ(streamed(QStringLiteral("edited")), streamed(QStringLiteral("landed")));
}

// landed/ must hold the files as they landed: each one named there is, in the repository's
// history, the copy kept there or else the file as it is today.
TEST(LandedSchema, KeptFilesAreThoseOfTheLandedCommit)
{
    const QString source = HostedWorld::source();
    const auto git = [&](const QStringList &args, QByteArray *out) {
        QProcess p;
        p.setWorkingDirectory(source);
        p.start(QStringLiteral("git"), args);
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = p.readAllStandardOutput();
        return ok;
    };
    if (!git({QStringLiteral("cat-file"), QStringLiteral("-e"), QLatin1String(kLandedCommit) + QStringLiteral("^{commit}")},
             nullptr))
        GTEST_SKIP() << "no repository history with the landed commit here";
    QFile list(HostedWorld::landedFolder() + QStringLiteral("/files.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QByteArray listed;
    ASSERT_TRUE(git({QStringLiteral("ls-tree"), QStringLiteral("--name-only"), QLatin1String(kLandedCommit),
                     QStringLiteral("backend/platform/"), QStringLiteral("backend/migrations/")},
                    &listed));
    const QByteArray names = list.readAll();
    EXPECT_EQ(names, listed.replace("backend/", ""));
    for (const QByteArray &name : names.split('\n')) {
        if (name.isEmpty())
            continue;
        SCOPED_TRACE(name.toStdString());
        QByteArray then;
        ASSERT_TRUE(git({QStringLiteral("show"),
                         QLatin1String(kLandedCommit) + QStringLiteral(":backend/") + QString::fromUtf8(name)},
                        &then));
        QFile kept(HostedWorld::landedFolder() + QLatin1Char('/') + QString::fromUtf8(name));
        if (!kept.exists())
            kept.setFileName(source + QStringLiteral("/backend/") + QString::fromUtf8(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == then) << "changed since it landed, and no copy of it kept in landed/";
    }
}
