/*
 * Drives the engine's C interface the way a host program does and checks what the host and the
 * application each get to see. Small libraries in the data folder play the application, and
 * TestApp reads back what app.so recorded through the functions it exports. Project builds the
 * properties for the create calls, and the fixture destroys the controller a test leaves in its
 * field. Run counts can carry over from one test to the next, so tests compare them with a count
 * taken beforehand. Creating a controller does not yet run the application: a forced redraw or a
 * turn of the event loop does.
 */
#include "korvani/engine.h"
#include "korvani/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Paths start at the test program's own folder, so they hold whatever the working directory is.
QString dataFile(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/") + name;
}

// Reads what the stand-in app recorded; the engine loaded the same library, so dlopen gives
// the same instance.
struct TestApp
{
    // QLibrary loads the file at the first resolve and does not unload it when it is destroyed, so
    // a TestApp can come and go without resetting the counts.
    QLibrary lib{dataFile(QStringLiteral("app.so"))};
    int runs()
    {
        return reinterpret_cast<int (*)()>(lib.resolve("korvani_test_app_runs"))();
    }
    // The services the last run of the entry point found.
    QString services()
    {
        auto services = reinterpret_cast<const char *(*)()>(lib.resolve("korvani_test_app_services"));
        // The pointer belongs to the library and is good only until the entry point runs again, so
        // the text is copied at once.
        return QString::fromUtf8(services());
    }
    // Copies the arguments one by one through the exported count and getter. An empty argument
    // stays in the list as an empty string.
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

// Owns the strings that props points to. It must outlive the calls that read props and must not be
// copied, since a copy's props would still point into the first object.
struct Project
{
    std::vector<std::string> args;
    std::vector<const char *> argv;
    std::string library;
    UiEngineProperties props{};

    explicit Project(std::vector<std::string> a = {}, std::string lib = {}) : args(std::move(a)), library(std::move(lib))
    {
        // The pointers are taken from the member strings, not from the parameters, and args must
        // not change afterwards: growing it could move the strings and leave argv dangling.
        for (const auto &s : args)
            argv.push_back(s.c_str());
        props.struct_size = sizeof(props);
        // A null path asks for the engine's default library. These tests expect that to be app.so,
        // as TestApp sees its run count go up.
        props.app_library_path = library.empty() ? nullptr : library.c_str();
        props.entrypoint_argc = static_cast<int>(argv.size());
        props.entrypoint_argv = argv.data();
    }
};

// The callback's data is a pointer to an int counter, which must still be alive when the frame is
// reported.
void countCall(void *data)
{
    ++*static_cast<int *>(data);
}

// A platform service as a host's plug-in installs it.
class FakeSmsCode final : public platform::SmsCode
{
public:
    // Being installed is enough for these tests: the application lists the services it can find
    // and does not ask whether they are available.
    bool isAvailable() const override { return false; }
    QCoro::Task<std::optional<QString>> listenForCode() override { co_return std::nullopt; }
};

class EngineTest : public ::testing::Test
{
protected:
    // Runs after each test, also one that left the field null, so the destroy call gets null in
    // those cases.
    void TearDown() override { UiViewControllerDestroy(controller); }
    UiViewControllerRef controller = nullptr;
};

} // namespace

// Follows the arguments and the size from the host to the application and back out through the
// shell.
TEST_F(EngineTest, RunsTheEntryWithItsArgumentsAndFillsTheView)
{
    TestApp app;
    const int before = app.runs();
    // The arguments include a space, an empty string and non-Latin text, so splitting, dropping or
    // a wrong encoding would show.
    Project project({"a", "b c", "", "مرحبا"});
    controller = UiViewControllerCreate(480, 640, &project.props);
    ASSERT_NE(controller, nullptr);
    // This starts the application; the checks below need its entry point to have run.
    UiViewControllerForceRedraw(controller);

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
    // The application adds this label to the root view it was given, so finding it here shows that
    // both sides have the same view.
    EXPECT_NE(root->findChild<QLabel *>(QStringLiteral("testAppLabel")), nullptr);
    EXPECT_EQ(shell->arguments(), QStringList({"a", "b c", "", "مرحبا"}));
    EXPECT_EQ(shell->assetsPath(), QCoreApplication::applicationDirPath() + "/data/ui_assets");
}

// A plug-in installed between creation and the first frame must be visible to the entry point, so
// the start has to wait for one of two triggers.
TEST_F(EngineTest, TheEntryRunsOnceTheHostHasRegisteredItsPlugIns)
{
    // Either the host's first request for a frame or the loop's first turn starts the app.
    const struct
    {
        const char *what;
        void (*trigger)(UiViewControllerRef);
    } cases[] = {
        {"first frame", [](UiViewControllerRef c) { UiViewControllerForceRedraw(c); }},
        {"loop turn", [](UiViewControllerRef) { UiProcessEvents(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        const int before = app.runs();
        Project project;
        // A local handle and not the fixture's field, because each case destroys its controller
        // before the next one begins.
        UiViewControllerRef vc = UiViewControllerCreate(200, 200, &project.props);
        ASSERT_NE(vc, nullptr);
        EXPECT_EQ(app.runs(), before) << "not while the host is still setting up";

        UiEngineRef engine = UiViewControllerGetEngine(vc);
        UiPluginRegistrarRef registrar =
            UiPluginRegistryGetRegistrarForPlugin(UiEngineGetPluginRegistry(engine), "SmsCodePlugin");
        ASSERT_NE(registrar, nullptr);
        platform::install<platform::SmsCode>(std::make_shared<FakeSmsCode>());

        c.trigger(vc);
        EXPECT_EQ(app.runs(), before + 1);
        // The application writes one line for each service it finds, so this exact text also says
        // that it found no other service from its list.
        EXPECT_EQ(app.services(), "sms_code\n") << "the entry point sees the plug-in's service";
        // Both triggers are pulled again, whichever one started the application, and the count
        // must not move.
        UiViewControllerForceRedraw(vc);
        UiProcessEvents();
        EXPECT_EQ(app.runs(), before + 1) << "once";
        UiViewControllerDestroy(vc);
    }
}

TEST_F(EngineTest, ReportsTheNextFrameOnceHiddenOrShown)
{
    Project project;
    controller = UiViewControllerCreate(480, 640, &project.props);
    ASSERT_NE(controller, nullptr);
    UiEngineRef engine = UiViewControllerGetEngine(controller);

    // Hidden, as a host keeps its window until the first frame: a forced redraw draws one.
    int frames = 0;
    // Setting the callback does not call it; the count is still 0 until a frame is drawn.
    UiEngineSetNextFrameCallback(engine, countCall, &frames);
    EXPECT_EQ(frames, 0);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(frames, 1);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(frames, 1) << "the callback is for one frame only";

    // Shown: the window system's frame reports it, after the paint is over.
    UiEngineSetNextFrameCallback(engine, countCall, &frames);
    UiViewShow(UiViewControllerGetView(controller), "korvani");
    // The window system decides when the frame comes, so the test waits up to five seconds for the
    // count to go from 1 to 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames == 2; }, 5000));
    UiViewHide(UiViewControllerGetView(controller));

    // Cleared: nothing is called.
    UiEngineSetNextFrameCallback(engine, countCall, &frames);
    // Setting a null callback replaces the one still waiting, so the redraw below leaves the count
    // at 2.
    UiEngineSetNextFrameCallback(engine, nullptr, nullptr);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(frames, 2);
}

// Uses an engine without a controller, which stays stopped until UiEngineRun. The registry can be
// had before that, but a registrar cannot.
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
    // Registrars are kept by name: the same name gives back the same one, another name a different
    // one.
    EXPECT_EQ(UiPluginRegistryGetRegistrarForPlugin(registry, "AppLinkPlugin"), r);
    EXPECT_NE(UiPluginRegistryGetRegistrarForPlugin(registry, "FileDialogPlugin"), r);

    // Destroying succeeds here because no controller owns this engine.
    EXPECT_TRUE(UiEngineDestroy(engine));
    EXPECT_FALSE(platform::find<platform::Shell>()) << "services end with the engine";
}

// The controller owns its engine: a direct destroy is refused with false, the engine keeps
// running, and the fixture releases both at the end.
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
    // The planted copy carries the name of the real library but its entry point returns an error,
    // so picking it would leave the real one's count unchanged.
    ASSERT_TRUE(QFile::copy(dataFile("failing.so"), planted.path() + "/data/app.so"));
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(planted.path()));

    TestApp app;
    const int before = app.runs();
    Project project({}, "data/app.so");
    controller = UiViewControllerCreate(200, 200, &project.props);
    // The working directory belongs to the whole process, so it is put back before any check can
    // leave the test. The library has already been opened by then, during creation.
    QDir::setCurrent(oldCwd);

    ASSERT_NE(controller, nullptr);
    UiViewControllerForceRedraw(controller);
    EXPECT_EQ(app.runs(), before + 1);
}

// Errors found during creation give a null controller, a message on the error stream and no shell
// left behind.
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
        // The handle is null here, and destroying it must do nothing.
        UiViewControllerDestroy(vc);
    }

    // All fields are zero, so even struct_size does not match; both this and a null pointer must
    // be turned down.
    UiEngineProperties bad{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(UiEngineCreate(&bad), nullptr);
    EXPECT_EQ(UiEngineCreate(nullptr), nullptr);
    // The text is not compared, but the capture has to be ended before another one can start.
    testing::internal::GetCapturedStderr();
}

// Here creation succeeds and the failure comes only when the first redraw runs the entry point.
// The engine stops and its view and services go, but the controller is still the host's to
// destroy.
TEST_F(EngineTest, AFailingEntryPointEndsTheEngineAndTheLoop)
{
    const std::string failing = dataFile("failing.so").toStdString();
    const struct
    {
        const char *what;
        std::vector<std::string> args;
        std::string library;
        std::string reason;
    } cases[] = {
        {"returns an error", {}, failing, "The application's entry point returned 3.\n"},
        {"throws", {"--throw"}, {}, "The application's entry point failed: entry failed on purpose\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Project project(c.args, c.library);
        UiViewControllerRef vc = UiViewControllerCreate(100, 100, &project.props);
        ASSERT_NE(vc, nullptr);
        UiEngineRef engine = UiViewControllerGetEngine(vc);
        int frames = 0;
        // This callback is still waiting when the start fails, and it must not be called.
        UiEngineSetNextFrameCallback(engine, countCall, &frames);

        testing::internal::CaptureStderr();
        UiViewControllerForceRedraw(vc);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(frames, 0) << "no frame of an app that did not start";
        EXPECT_FALSE(UiEngineIsRunning(engine));
        EXPECT_EQ(UiViewControllerGetView(vc), nullptr);
        EXPECT_FALSE(platform::find<platform::Shell>());

        // The host's loop ends with 1, though the failure came before it ran.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { UiQuitEventLoop(99); });
        bound.start(5000);
        EXPECT_EQ(UiRunEventLoop(), 1);
        bound.stop();
        UiViewControllerDestroy(vc);
    }
}

// Feeds the window messages to the controller in turn and checks the state the shell reports after
// each one.
TEST_F(EngineTest, WindowMessagesTellWhetherTheAppIsPutAway)
{
    Project project;
    controller = UiViewControllerCreate(100, 100, &project.props);
    ASSERT_NE(controller, nullptr);
    auto shell = platform::find<platform::Shell>();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->hostState(), Qt::ApplicationActive);
    QList<Qt::ApplicationState> changes;
    QObject::connect(shell.get(), &platform::Shell::hostStateChanged,
                     [&](Qt::ApplicationState s) { changes << s; });

    // Win32 values: WM_SIZE 0x05, WM_ACTIVATE 0x06 (low word WA_*, high word minimised),
    // WM_SHOWWINDOW 0x18, WM_ACTIVATEAPP 0x1C, WM_FONTCHANGE 0x1D.
    const struct
    {
        const char *what;
        UiMessage message;
        UiWParam wparam;
        Qt::ApplicationState expected;
    } steps[] = {
        {"minimised", 0x0005, 1, Qt::ApplicationHidden},
        {"deactivated while minimised", 0x0006, 0x10000, Qt::ApplicationHidden},
        {"activated while still minimised", 0x0006, 0x10001, Qt::ApplicationHidden},
        {"restored", 0x0005, 0, Qt::ApplicationActive},
        {"another program in front", 0x001C, 0, Qt::ApplicationInactive},
        {"maximised", 0x0005, 2, Qt::ApplicationInactive},
        {"clicked", 0x0006, 2, Qt::ApplicationActive},
        {"another window maximised", 0x0005, 4, Qt::ApplicationActive},
        {"hidden", 0x0018, 0, Qt::ApplicationHidden},
        {"shown", 0x0018, 1, Qt::ApplicationActive},
        {"deactivated", 0x0006, 0, Qt::ApplicationInactive},
        {"program in front again", 0x001C, 1, Qt::ApplicationActive},
        {"unrelated message", 0x001D, 0, Qt::ApplicationActive},
    };
    QList<Qt::ApplicationState> expectedChanges;
    Qt::ApplicationState last = Qt::ApplicationActive;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        UiLResult result = 42;
        EXPECT_FALSE(UiViewControllerHandleTopLevelWindowProc(controller, UiNativeWindow{}, step.message,
                                                              step.wparam, 0, &result))
            << "read, never consumed";
        EXPECT_EQ(shell->hostState(), step.expected);
        // Only a real change is expected to send the signal. Starting from active, the thirteen
        // steps give eight changes: the first three, for example, all end hidden and count once.
        if (step.expected != last)
            expectedChanges << step.expected;
        last = step.expected;
    }
    EXPECT_EQ(changes, expectedChanges);
}

TEST_F(EngineTest, ProcessWideCalls)
{
    // No monitor is given, and a usable value above zero must still come back.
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
    // The reload must keep fonts that the application brought along, not just those of the system.
    UiEngineReloadSystemFonts(UiViewControllerGetEngine(controller));
    EXPECT_TRUE(QFontDatabase::families().contains("Cairo"));
}
