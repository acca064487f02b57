// The installed folder as a user receives it: installed into a temporary folder, moved elsewhere,
// and started there with the source and build trees out of reach, against the test backend.
#include "backend_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <utility>

#include <unistd.h>

namespace {

using testsupport::Backend;

struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    QString out;
};

Outcome run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
            int timeoutMs = 120000, const QString &workDir = {})
{
    QProcess p;
    p.setProgram(program);
    // Never a folder of the trees: a working folder inside a hidden tree would still reach it.
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setArguments(args);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    Outcome r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The trees a build path could point into: the checkout (with its build folders) and the build.
QStringList trees()
{
    QStringList list{QDir::cleanPath(QStringLiteral(KORVANI_SOURCE_DIR))};
    const QString build = QDir::cleanPath(QStringLiteral(KORVANI_BUILD_DIR));
    if (!build.startsWith(list.first() + QLatin1Char('/')))
        list.append(build);
    return list;
}

bool inTrees(const QString &path)
{
    for (const QString &tree : trees())
        if (path == tree || path.startsWith(tree + QLatin1Char('/')))
            return true;
    return false;
}

// The program run in a mount namespace of its own where an empty folder covers each tree, when
// this machine allows one; otherwise as it is (the loaded libraries are checked either way). Only
// the program gets the probe preloaded (KORVANI_INSTALL_PRELOAD), not the tools that start it.
QStringList hidingTrees(bool &hidden)
{
    const QString mount = QStringLiteral("for tree; do [ \"$tree\" = -- ] && break; "
                                         "mount -t tmpfs none \"$tree\" || exit 97; shift; done; "
                                         "shift; LD_PRELOAD=\"$KORVANI_INSTALL_PRELOAD\" exec \"$@\"");
    QStringList prefix{geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"),
                       QStringLiteral("--propagation"),
                       QStringLiteral("private"),
                       QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       mount,
                       QStringLiteral("sh")};
    prefix += trees();
    prefix += QStringLiteral("--");
    const Outcome probe = run(QStringLiteral("unshare"), prefix + QStringList{QStringLiteral("true")});
    hidden = probe.finished && probe.exitCode == 0;
    return hidden ? prefix : QStringList{};
}

// Every run path of the folder's programs and libraries, as readelf lists them.
QStringList runPaths(const QString &file)
{
    const Outcome r = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    QStringList paths;
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("(RUNPATH)")) && !line.contains(QLatin1String("(RPATH)")))
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('['));
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        if (open >= 0 && close > open)
            paths += line.mid(open + 1, close - open - 1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    return paths;
}

} // namespace

TEST(InstalledFolder, RunsFromAnywhereWithItsOwnLibrariesAndNoBuildPath)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_FALSE(inTrees(work.path())) << "the temporary folder lies inside the checkout";

    // Installed, then moved: nothing may depend on the prefix it was installed to either.
    const QString staged = work.filePath(QStringLiteral("staged"));
    const Outcome install = run(
        QStringLiteral(KORVANI_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(KORVANI_BUILD_DIR), QStringLiteral("--prefix"), staged},
        {}, 300000);
    ASSERT_TRUE(install.finished && install.exitCode == 0) << install.out.toStdString();
    const QString folder = work.filePath(QStringLiteral("korvani"));
    ASSERT_TRUE(QDir().rename(staged, folder));

    const QDir root(folder);
    QStringList expected{QStringLiteral("korvani"),
                         QStringLiteral("libkorvani_engine.so"),
                         QStringLiteral("libkorvani_platform.so"),
                         QStringLiteral("libkorvani_picture.so"),
                         QStringLiteral("libkorvani_pdf_printer.so"),
                         QStringLiteral("data/app.so"),
                         QStringLiteral("data/libkorvani_kit.so"),
                         QStringLiteral("data/korvani_charts.so"),
                         QStringLiteral("data/korvani_media.so"),
                         QStringLiteral("data/ui_assets/fonts/Cairo_400Regular.ttf"),
                         QStringLiteral("data/ui_assets/fonts/MaterialIcons-Regular.ttf"),
                         QStringLiteral("translations/qtbase_ar.qm")};
    for (const char *plugin : {"app_link", "file_dialog", "secure_storage", "user_verification",
                               "print_dialog", "share_sheet", "sms_code", "browser_open"})
        expected += QStringLiteral("libkorvani_%1_plugin.so").arg(QLatin1String(plugin));
    for (const QString &file : expected)
        EXPECT_TRUE(root.exists(file)) << "missing from the installed folder: " << file.toStdString();

    // A library finds the next one relative to itself, never through a folder of the build.
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.endsWith(QLatin1String(".so")) && !file.endsWith(QLatin1String("/korvani")))
            continue;
        for (const QString &path : runPaths(file))
            EXPECT_TRUE(path.startsWith(QLatin1String("$ORIGIN")))
                << file.toStdString() << " has the run path " << path.toStdString();
    }

    // The probe, preloaded, signs a customer in and opens the charts and the scanner; a copy
    // outside both trees, so that the hidden trees hide nothing it needs.
    const QString probe = work.filePath(QStringLiteral("probe.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANI_INSTALL_PROBE), probe));
    const auto customer =
        Backend::instance().createUser(QStringLiteral("customer"), QStringLiteral("moved_folder"),
                                       QStringLiteral("123456"), QStringLiteral("moved_folder@example.com"));

    const QString log = work.filePath(QStringLiteral("probe.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing that points the program at a library or an asset: it finds its own.
    for (const char *name : {"LD_LIBRARY_PATH", "KORVANI_ASSETS_DIR", "LSAN_OPTIONS", "QT_PLUGIN_PATH",
                             "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its leaks are not this test's business, and the suppressions file sits in a hidden tree.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:intercept_tls_get_addr=0"));
    // Throwaway settings and caches; with no session bus the secure store keeps to memory.
    env.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
    for (const auto &[variable, folder] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
          std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        const QString path = work.filePath(QStringLiteral("home/") + QLatin1String(folder));
        ASSERT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QLatin1String(variable), path);
    }
    env.insert(QStringLiteral("KORVANI_BACKEND_URL"), Backend::instance().url().toString());
    env.insert(QStringLiteral("KORVANI_PUBLISHABLE_KEY"), Backend::instance().publishableKey());
    env.insert(QStringLiteral("KORVANI_INSTALL_PRELOAD"), probe);
    env.insert(QStringLiteral("KORVANI_INSTALL_PROBE"), log);
    env.insert(QStringLiteral("KORVANI_INSTALL_PROBE_USER"), customer.username);
    env.insert(QStringLiteral("KORVANI_INSTALL_PROBE_PIN"), QStringLiteral("123456"));

    bool hidden = false;
    const QStringList command = hidingTrees(hidden);
    const QString program = root.filePath(QStringLiteral("korvani"));
    Outcome app;
    if (hidden) {
        app = run(QStringLiteral("unshare"), command + QStringList{program}, env, 240000, work.path());
    } else {
        std::cerr << "no mount namespace here: the trees stay in place, the loaded libraries are checked\n";
        env.insert(QStringLiteral("LD_PRELOAD"), probe);
        app = run(program, {}, env, 240000, work.path());
    }

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly)) << "the probe never ran:\n" << app.out.toStdString();
    const QStringList lines =
        QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_TRUE(lines.contains(QStringLiteral("done")))
        << "stopped at " << (lines.isEmpty() ? std::string("the start") : lines.last().toStdString()) << ":\n"
        << app.out.toStdString();
    EXPECT_TRUE(app.finished && app.exitCode == 0) << app.out.toStdString();

    QStringList loaded;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("loaded ")))
            loaded += QDir::cleanPath(line.mid(7));
    EXPECT_TRUE(loaded.contains(root.filePath(QStringLiteral("data/korvani_charts.so"))))
        << loaded.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(loaded.contains(root.filePath(QStringLiteral("data/korvani_media.so"))))
        << loaded.join(QLatin1Char('\n')).toStdString();
    for (const QString &file :
         {QStringLiteral("data/app.so"), QStringLiteral("data/libkorvani_kit.so"),
          QStringLiteral("libkorvani_engine.so"), QStringLiteral("libkorvani_platform.so"),
          QStringLiteral("libkorvani_picture.so"), QStringLiteral("libkorvani_print_dialog_plugin.so")})
        EXPECT_TRUE(loaded.contains(root.filePath(file)))
            << file.toStdString() << " was not loaded from the folder";
    for (const QString &path : loaded) {
        EXPECT_FALSE(inTrees(path)) << "loaded from the build: " << path.toStdString();
        if (QFileInfo(path).fileName().contains(QLatin1String("korvani")))
            EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/')) || path == probe) << path.toStdString();
    }
    EXPECT_FALSE(app.out.contains(QLatin1String("cannot load"))) << app.out.toStdString();
}
