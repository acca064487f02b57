// scripts/deploy-hosted: its checks and what its dry run stages (no project is reachable from
// here), and its migrations push, through the platform's CLI, into a database shaped as a
// hosted project.
#include "hosted_world.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using hostedtest::HostedWorld;

namespace {

// The staged folder must hold exactly these plus _shared, and functionsFolder() builds its input
// from the same list, so a function added to the deploy script has to be added here too.
const QStringList kFunctions{QStringLiteral("check-username"),   QStringLiteral("login"),
                             QStringLiteral("register"),         QStringLiteral("change-pin"),
                             QStringLiteral("change-username"),  QStringLiteral("send-email-otp"),
                             QStringLiteral("verify-email-otp"), QStringLiteral("notify"),
                             QStringLiteral("send-mail"),        QStringLiteral("drain-storage-removals")};

// What one run of the script left behind; the tests judge it by exit code and by text found in the
// two streams.
struct ScriptRun
{
    // Stays -1 when bash did not start, crashed or ran out of time, so it matches none of the exit
    // codes the tests expect.
    int exitCode = -1;
    QString out, err;
};

// Runs the script to its end and collects its output. The default limit is one minute; the real
// pushes pass four.
ScriptRun deploy(const QStringList &args, int timeoutMs = 60000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Credentials from the shell that runs the tests are taken out, so the outcome does not depend
    // on who runs them.
    env.remove(QStringLiteral("SUPABASE_ACCESS_TOKEN"));
    env.remove(QStringLiteral("SUPABASE_DB_PASSWORD"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{HostedWorld::source() + QStringLiteral("/scripts/deploy-hosted")} + args);
    ScriptRun r;
    if (p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    // Read after a time-out as well, so that a failing test can show how far the script came.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Returns void because ASSERT_TRUE can only be used in such a function; functionsFolder(), which
// returns a string, leaves its file checks to this one. A failed open ends this helper but not the
// test that called it.
void writeFile(const QString &path, const QByteArray &text)
{
    // Makes the missing parent folders, which is how each function gets its own folder in
    // functionsFolder().
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A functions folder with every function the app calls, less those named.
QString functionsFolder(const QTemporaryDir &dir, const QStringList &without = {})
{
    // A function named in `without` gets no folder at all, not an empty one. Files from an earlier
    // call on the same directory are not removed.
    const QString root = dir.filePath(QStringLiteral("functions"));
    for (const QString &fn : kFunctions)
        if (!without.contains(fn))
            writeFile(root + QLatin1Char('/') + fn + QStringLiteral("/index.ts"), "// " + fn.toUtf8() + "\n");
    writeFile(root + QStringLiteral("/_shared/sql.ts"), "// shared\n");
    return root;
}

// Twenty lower-case letters, a form the script accepts as a project reference; the refusal test
// sets My-Project against it.
const QString kRef = QStringLiteral("abcdefghijklmnopqrst");

} // namespace

// Each case breaks one rule and must be told so on stderr. Exit code 2 stands for arguments that
// are missing, unknown or do not go together, 1 for a value, file or folder that was given but
// will not do.
TEST(DeployHosted, RefusesWhatItCannotDeploy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString complete = functionsFolder(dir);
    // A directory of its own: in `dir` the notify function has already been written and would
    // still be found.
    QTemporaryDir partialDir;
    const QString partial = functionsFolder(partialDir, {QStringLiteral("notify")});
    const QString secrets = dir.filePath(QStringLiteral("secrets.env"));
    // The comment line is part of the good file, so the cases that use it fail for their own
    // reason.
    writeFile(secrets, "# comment\nMAIL_FROM=shop@example.org\n");
    const QString reserved = dir.filePath(QStringLiteral("reserved.env"));
    // The first line is acceptable, so the refusal has to come from the reserved name on the
    // second.
    writeFile(reserved, "MAIL_FROM=x\nSUPABASE_URL=https://elsewhere\n");
    const QString malformed = dir.filePath(QStringLiteral("malformed.env"));
    writeFile(malformed, "mail from = x\n");

    struct Case
    {
        QStringList args;
        int exitCode;
        QString says;
    };
    const QList<Case> cases{
        {{}, 2, QStringLiteral("--project-ref is required")},
        {{QStringLiteral("--project-ref"), kRef}, 2, QStringLiteral("--secrets is required")},
        {{QStringLiteral("--project-ref")}, 2, QStringLiteral("usage")},
        {{QStringLiteral("--bogus")}, 2, QStringLiteral("unknown argument: --bogus")},
        {{QStringLiteral("--migrations-only")}, 2, QStringLiteral("pushes to --db-url")},
        {{QStringLiteral("--migrations-only"), QStringLiteral("--db-url"), QStringLiteral("postgresql://h/d"),
          QStringLiteral("--project-ref"), kRef},
         2, QStringLiteral("takes no project or secrets")},
        {{QStringLiteral("--project-ref"), kRef, QStringLiteral("--secrets"), secrets, QStringLiteral("--db-url"),
          QStringLiteral("postgresql://h/d")},
         2, QStringLiteral("--db-url goes with --migrations-only")},
        {{QStringLiteral("--project-ref"), QStringLiteral("My-Project"), QStringLiteral("--secrets"), secrets},
         1, QStringLiteral("not a project reference: My-Project")},
        {{QStringLiteral("--project-ref"), kRef, QStringLiteral("--secrets"), secrets, QStringLiteral("--functions"),
          partial},
         1, QStringLiteral("function notify has no ")},
        {{QStringLiteral("--project-ref"), kRef, QStringLiteral("--secrets"), dir.filePath(QStringLiteral("none.env")),
          QStringLiteral("--functions"), complete},
         1, QStringLiteral("no secrets file")},
        {{QStringLiteral("--project-ref"), kRef, QStringLiteral("--secrets"), reserved, QStringLiteral("--functions"),
          complete},
         1, QStringLiteral("SUPABASE_URL is the platform's own")},
        {{QStringLiteral("--project-ref"), kRef, QStringLiteral("--secrets"), malformed, QStringLiteral("--functions"),
          complete},
         1, QStringLiteral("secrets: not NAME=value")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Every case runs dry, so one that was accepted by mistake would still send nothing.
        const ScriptRun r = deploy(QStringList{QStringLiteral("--dry-run")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // A refusal must come before staging is reported, not after it.
        EXPECT_FALSE(r.out.contains(QStringLiteral("Staged in"))) << r.out.toStdString();
    }
}

// The project gets backend/migrations as they are, the functions with their shared code, and
// the names of the secrets; the local platform's files never.
TEST(DeployHosted, DryRunStagesWhatAProjectGets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secrets = dir.filePath(QStringLiteral("secrets.env"));
    // The blank line between the two must be skipped, and the value of ACCOUNT_KEY is distinctive
    // so that it can be searched for in the output below.
    writeFile(secrets, "MAIL_FROM=shop@example.org\n\nACCOUNT_KEY=s3cret-value\n");
    const QString stage = dir.filePath(QStringLiteral("stage"));
    // Naming the stage folder lets the test look into it after the script has ended; it goes away
    // with `dir`.
    const ScriptRun r = deploy({QStringLiteral("--project-ref"), kRef, QStringLiteral("--secrets"), secrets,
                          QStringLiteral("--functions"), functionsFolder(dir), QStringLiteral("--stage"), stage,
                          QStringLiteral("--dry-run")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Dry run: nothing was sent.")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Secrets to set: MAIL_FROM ACCOUNT_KEY")));
    // Only names may be printed, since the output of a deployment often ends up in logs.
    EXPECT_FALSE(r.out.contains(QStringLiteral("s3cret-value")));

    const QString migrations = HostedWorld::source() + QStringLiteral("/backend/migrations");
    const QStringList expected = hostedtest::sqlFiles(migrations);
    // Compared as whole lists, so an extra file fails as a missing one does; the loop below then
    // compares contents byte for byte.
    ASSERT_EQ(hostedtest::sqlFiles(stage + QStringLiteral("/supabase/migrations")), expected);
    for (const QString &name : expected) {
        QFile a(migrations + QLatin1Char('/') + name), b(stage + QStringLiteral("/supabase/migrations/") + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString();
    }
    // A name found in both folders is allowed, because then the output may mean the migration.
    for (const QString &name : hostedtest::sqlFiles(HostedWorld::source() + QStringLiteral("/backend/platform")))
        EXPECT_FALSE(r.out.contains(name) && !expected.contains(name)) << name.toStdString();

    QStringList staged = QDir(stage + QStringLiteral("/supabase/functions"))
                             .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // _shared is staged beside the functions but is not one, so it is added here and left out of
    // the config check below. The list is sorted to match the order of the directory listing.
    QStringList wanted = kFunctions + QStringList{QStringLiteral("_shared")};
    wanted.sort();
    EXPECT_EQ(staged, wanted);
    QFile config(stage + QStringLiteral("/supabase/config.toml"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QString toml = QString::fromUtf8(config.readAll());
    // The setting must stand directly under its function's heading, as the two lines are searched
    // for as one text.
    for (const QString &fn : kFunctions)
        EXPECT_TRUE(toml.contains(QStringLiteral("[functions.%1]\nverify_jwt = false").arg(fn))) << fn.toStdString();

    // The platform's CLI takes the staged project as it is: here, against a database it has
    // pushed nothing to, it would push every migration.
    const QString cli = HostedWorld::source() + QStringLiteral("/deploy/cli/node_modules/.bin/supabase");
    // Without the CLI the test still passes on the checks above; only this last part is left out.
    if (!QFile::exists(cli))
        return;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUPABASE_TELEMETRY_DISABLED"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    // Both streams are merged, so the checks need not know which one the CLI writes its plan to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The host parameter carries the socket directory, so the connection goes to the test cluster
    // and not over the network. With --dry-run the database stays as it was.
    p.start(cli, {QStringLiteral("db"), QStringLiteral("push"), QStringLiteral("--dry-run"), QStringLiteral("--workdir"),
                  stage, QStringLiteral("--db-url"),
                  QStringLiteral("postgresql://postgres@localhost/hosted?host=%1")
                      .arg(HostedWorld::instance().cluster().socketDir())});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray said = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Would push these migrations")) << said.toStdString();
    // Finding the last migration shows that the plan reaches the end of the list.
    EXPECT_TRUE(said.contains(expected.last().toUtf8())) << said.toStdString();
}

// The same command's push, through the platform's CLI, into a database shaped as a project;
// a second push finds nothing to do.
TEST(DeployHosted, PushesEveryMigrationIntoAHostedShapedDatabase)
{
    if (!QFile::exists(HostedWorld::source() + QStringLiteral("/deploy/cli/node_modules/.bin/supabase")))
        GTEST_SKIP() << "the platform's CLI is not installed (scripts/deps installs it)";
    HostedWorld &world = HostedWorld::instance();
    // The database must have its hosted shape before the push, since the migrations are applied on
    // top of it.
    world.shapeAsHosted(QStringLiteral("deployed"));
    const QString url = QStringLiteral("postgresql://postgres@localhost/deployed?host=%1").arg(world.cluster().socketDir());
    const QStringList args{QStringLiteral("--migrations-only"), QStringLiteral("--db-url"), url};
    // No --dry-run here: this push really changes the database.
    const ScriptRun first = deploy(args, 240000);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString() << first.out.toStdString();
    const QStringList files = hostedtest::sqlFiles(HostedWorld::source() + QStringLiteral("/backend/migrations"));
    QStringList versions;
    // The version is the first four characters of the file name, so 0012_x.sql would be recorded
    // as 0012.
    for (const QString &f : files)
        versions << f.left(4);
    EXPECT_EQ(world.cluster().rows(QStringLiteral("deployed"),
                                   QStringLiteral("select version from supabase_migrations.schema_migrations order by 1")),
              versions);
    // Same arguments, same database: the run must succeed and leave one recorded row per file,
    // neither more nor fewer.
    const ScriptRun again = deploy(args, 240000);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(world.cluster().rows(QStringLiteral("deployed"),
                                   QStringLiteral("select count(*) from supabase_migrations.schema_migrations")),
              QStringList{QString::number(files.size())});
}
