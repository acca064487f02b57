// scripts/backend keeps all a local backend stores under that backend's own folder.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs scripts/backend as a child process, and also reads its source text, to check where a local
// backend keeps its files. folders() runs the script's "folders" command under a given environment
// and turns the name=path lines it prints into a map. The first test changes the environment
// between two such calls and compares the paths; the second runs nothing and searches the script's
// text for the gateway's launch.
QMap<QString, QString> folders(const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(KORVANI_SOURCE_DIR "/scripts/backend"), QStringLiteral("folders")});
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QMap<QString, QString> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        // Only the first '=' splits, so "storage=/a=b" keeps "/a=b" whole. The empty piece after
        // the last newline gives -1 and is skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

TEST(BackendScriptTest, StorageLivesUnderTheBackendsOwnFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited environment may already name a storage folder, which would hide the default
    // checked first.
    env.remove(QStringLiteral("KORVANI_STORAGE_DIR"));
    env.insert(QStringLiteral("KORVANI_BACKEND_DIR"), dir.path());
    QMap<QString, QString> f = folders(env);
    EXPECT_EQ(f.value(QStringLiteral("state")), dir.path());
    EXPECT_EQ(f.value(QStringLiteral("storage")), dir.path() + QStringLiteral("/storage"));
    EXPECT_EQ(f.value(QStringLiteral("database")), dir.path() + QStringLiteral("/pgdata"));

    // An explicit storage folder still wins.
    env.insert(QStringLiteral("KORVANI_STORAGE_DIR"), dir.path() + QStringLiteral("/elsewhere"));
    f = folders(env);
    EXPECT_EQ(f.value(QStringLiteral("storage")), dir.path() + QStringLiteral("/elsewhere"));
}

TEST(BackendScriptTest, TheGatewayIsStartedWithThatFolder)
{
    // The start command hands the folder to the gateway; the checkout's own folder is never named.
    QFile script(QStringLiteral(KORVANI_SOURCE_DIR "/scripts/backend"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray text = script.readAll();
    const qsizetype launch = text.indexOf("nohup \"$gw\"");
    ASSERT_GT(launch, 0);
    // Searching backwards from the launch finds the nearest assignment before it, so the slice
    // checked below holds only what leads up to that nohup.
    const qsizetype lineStart = text.lastIndexOf("KORVANI_DATABASE_URL=", launch);
    ASSERT_GT(lineStart, 0);
    EXPECT_TRUE(text.mid(lineStart, launch - lineStart).contains("KORVANI_STORAGE_DIR=\"$storage\""));
}

} // namespace
