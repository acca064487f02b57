#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString err;
};

Outcome launch(const QByteArray &programVar, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    p.setProgram(QString::fromLocal8Bit(qgetenv(programVar.constData())));
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start();
    Outcome r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

TEST(Launcher, TheEntryPointFindsEveryServiceAndANormalEndExitsZero)
{
    // Started from an unrelated folder: the project is found beside the program.
    QTemporaryDir elsewhere;
    const QString services = elsewhere.filePath("services.txt");
    const Outcome r = launch("KORVANI_LAUNCHER", {"--close-when-shown", "--services-file=" + services},
                         elsewhere.path());
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Written by the app's entry point with what it found installed.
    QFile f(services);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the entry point never ran";
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"app_links", "file_dialog", "cloud_core", "secure_storage", "user_verification",
                           "print_dialog", "share_sheet", "sms_code", "browser_open"}));
}

TEST(Launcher, ExitsOneWhenTheEngineCannotStart)
{
    const Outcome missing = launch("KORVANI_LAUNCHER_EMPTY", {});
    EXPECT_EQ(missing.status, QProcess::NormalExit);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("Failed to create view controller.\n")) << missing.err.toStdString();

    // The app's entry point failing (it runs after the view controller is made) ends the run
    // the same way to the user, with its reason.
    const Outcome failing = launch("KORVANI_LAUNCHER", {"--throw"});
    EXPECT_EQ(failing.status, QProcess::NormalExit);
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_TRUE(failing.err.contains("The application's entry point failed: entry failed on purpose\n"))
        << failing.err.toStdString();
}
