#include "korvani/engine.h"
#include "korvani/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString dataFile(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/") + name;
}

// Reads what the stand-in app recorded; the engine loaded the same library, so dlopen gives
// the same instance.
struct TestApp
{
    QLibrary lib{dataFile(QStringLiteral("app.so"))};
    int runs()
    {
        return reinterpret_cast<int (*)()>(lib.resolve("korvani_test_app_runs"))();
    }
    std::vector<std::string> args()
    {
        auto argc = reinterpret_cast<int (*)()>(lib.resolve("korvani_test_app_argc"));
        auto arg = reinterpret_cast<const char *(*)(int)>(lib.resolve("korvani_test_app_arg"));
        std::vector<std::string> out;
        for (int i = 0; i < argc(); ++i)
            out.emplace_back(arg(i));
        return out;
    }
};

struct Project
{
    std::vector<std::string> args;
    std::vector<const char *> argv;
    std::string library;
    UiEngineProperties props{};

    explicit Project(std::vector<std::string> a = {}, std::string lib = {}) : args(std::move(a)), library(std::move(lib))
    {
        for (const auto &s : args)
            argv.push_back(s.c_str());
        props.struct_size = sizeof(props);
        props.app_library_path = library.empty() ? nullptr : library.c_str();
        props.entrypoint_argc = static_cast<int>(argv.size());
        props.entrypoint_argv = argv.data();
    }
};

void countCall(void *data)
{
    ++*static_cast<int *>(data);
}

class EngineTest : public ::testing::Test
{
protected:
    void TearDown() override { UiViewControllerDestroy(controller); }
    UiViewControllerRef controller = nullptr;
};

} // namespace

TEST_F(EngineTest, RunsTheEntryWithItsArgumentsAndFillsTheView)
{
    TestApp app;
    const int before = app.runs();
    Project project({"a", "b c", "", "مرحبا"});
    controller = UiViewControllerCreate(480, 640, &project.props);
    ASSERT_NE(controller, nullptr);

    EXPECT_EQ(app.runs(), before + 1);
    EXPECT_EQ(app.args(), project.args);
    UiEngineRef engine = UiViewControllerGetEngine(controller);
    EXPECT_TRUE(UiEngineIsRunning(engine));
    UiViewRef view = UiViewControllerGetView(controller);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(UiViewGetHwnd(view), UiNativeWindow{});

    auto shell = platform::find<platform::Shell>();
    ASSERT_TRUE(shell);
    QWidget *root = shell->rootView();
    EXPECT_EQ(root->size(), QSize(480, 640));
    EXPECT_NE(root->findChild<QLabel *>(QStringLiteral("testAppLabel")), nullptr);
    EXPECT_EQ(shell->arguments(), QStringList({"a", "b c", "", "مرحبا"}));
    EXPECT_EQ(shell->assetsPath(), QCoreApplication::applicationDirPath() + "/data/ui_assets");
}

TEST_F(EngineTest, ReportsTheNextFrameOnceHiddenOrShown)
{
    Project project;
    controller = UiViewControllerCreate(480, 640, &project.props);
    ASSERT_NE(controller, nullptr);
    UiEngineRef engine = UiViewControllerGetEngine(controller);

    // Hidden, as a host keeps its window until the first frame: a forced redraw draws one.
    int frames = 0;
    UiEngineSetNextFrameCallback(engine, countCall, &frames);
    EXPECT_EQ(frames, 0);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(frames, 1);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(frames, 1) << "the callback is for one frame only";

    // Shown: the window system's frame reports it, after the paint is over.
    UiEngineSetNextFrameCallback(engine, countCall, &frames);
    UiViewShow(UiViewControllerGetView(controller), "korvani");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames == 2; }, 5000));
    UiViewHide(UiViewControllerGetView(controller));

    // Cleared: nothing is called.
    UiEngineSetNextFrameCallback(engine, countCall, &frames);
    UiEngineSetNextFrameCallback(engine, nullptr, nullptr);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(frames, 2);
}

TEST_F(EngineTest, RegistrarOnlyForARunningEngine)
{
    Project project;
    UiEngineRef engine = UiEngineCreate(&project.props);
    ASSERT_NE(engine, nullptr);
    UiPluginRegistryRef registry = UiEngineGetPluginRegistry(engine);

    testing::internal::CaptureStderr();
    UiPluginRegistrarRef refused = UiPluginRegistryGetRegistrarForPlugin(registry, "AppLinkPlugin");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(err, "Cannot get plugin registrar on an engine that isn't running; call Run first.\n");

    ASSERT_TRUE(UiEngineRun(engine));
    UiPluginRegistrarRef r = UiPluginRegistryGetRegistrarForPlugin(registry, "AppLinkPlugin");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(UiPluginRegistrarGetName(r), "AppLinkPlugin");
    EXPECT_EQ(UiPluginRegistrarGetEngine(r), engine);
    EXPECT_NE(UiPluginRegistrarGetView(r), nullptr);
    EXPECT_EQ(UiPluginRegistryGetRegistrarForPlugin(registry, "AppLinkPlugin"), r);
    EXPECT_NE(UiPluginRegistryGetRegistrarForPlugin(registry, "FileDialogPlugin"), r);

    EXPECT_TRUE(UiEngineDestroy(engine));
    EXPECT_FALSE(platform::find<platform::Shell>()) << "services end with the engine";
}

TEST_F(EngineTest, ControllerEngineIsReleasedOnlyWithTheController)
{
    Project project;
    controller = UiViewControllerCreate(100, 100, &project.props);
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(UiEngineDestroy(UiViewControllerGetEngine(controller)));
    EXPECT_TRUE(UiEngineIsRunning(UiViewControllerGetEngine(controller)));
}

TEST_F(EngineTest, RelativePathsCountFromTheProgramFolderNotTheWorkingDirectory)
{
    // A library planted under the working directory must not be the one that runs.
    QTemporaryDir planted;
    ASSERT_TRUE(QDir(planted.path()).mkpath("data"));
    ASSERT_TRUE(QFile::copy(dataFile("failing.so"), planted.path() + "/data/app.so"));
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(planted.path()));

    TestApp app;
    const int before = app.runs();
    Project project({}, "data/app.so");
    controller = UiViewControllerCreate(200, 200, &project.props);
    QDir::setCurrent(oldCwd);

    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(app.runs(), before + 1);
}

TEST_F(EngineTest, ControllerFailuresAreReportedAndLeaveNothing)
{
    const std::string failing = dataFile("failing.so").toStdString();
    const std::string absent = dataFile("absent.so").toStdString();
    const std::string noEntry = dataFile("no_entry.so").toStdString();
    struct Case
    {
        const char *what;
        std::vector<std::string> args;
        std::string library;
        int width;
    } cases[] = {
        {"missing library", {}, absent, 100},
        {"library without entry point", {}, noEntry, 100},
        {"entry point returns an error", {}, failing, 100},
        {"entry point throws", {"--throw"}, {}, 100},
        {"empty size", {}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Project project(c.args, c.library);
        testing::internal::CaptureStderr();
        UiViewControllerRef vc = UiViewControllerCreate(c.width, 100, &project.props);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(vc, nullptr);
        EXPECT_NE(err.find("Failed to create view controller.\n"), std::string::npos) << err;
        EXPECT_FALSE(platform::find<platform::Shell>());
        UiViewControllerDestroy(vc);
    }

    UiEngineProperties bad{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(UiEngineCreate(&bad), nullptr);
    EXPECT_EQ(UiEngineCreate(nullptr), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST_F(EngineTest, ProcessWideCalls)
{
    EXPECT_GT(UiGetDpiForMonitor(nullptr), 0u);
    UiResyncOutputStreams();

    Project project;
    controller = UiViewControllerCreate(100, 100, &project.props);
    ASSERT_NE(controller, nullptr);
    UiLResult result = 42;
    EXPECT_FALSE(UiViewControllerHandleTopLevelWindowProc(controller, UiNativeWindow{}, 0x001D, 0, 0, &result));

    // The asset fonts survive a reload of the system fonts.
    if (!QFile::exists(dataFile("ui_assets/fonts/Cairo_400Regular.ttf")))
        GTEST_SKIP() << "fonts not fetched";
    EXPECT_TRUE(QFontDatabase::families().contains("Cairo"));
    UiEngineReloadSystemFonts(UiViewControllerGetEngine(controller));
    EXPECT_TRUE(QFontDatabase::families().contains("Cairo"));
}
