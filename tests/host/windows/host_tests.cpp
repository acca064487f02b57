/*
 * Checks the Windows host program mostly from outside: a test starts it with arguments and probe
 * actions, then compares the exit status, the error output and the order of lines in the probe
 * log. Position in the log stands for time, so many checks find one line and look at what follows
 * it. Other tests call the host's own classes and functions in this process, where they must set
 * and clear the probe variables themselves. Settings read from the registry are changed before the
 * child starts and restored when the test ends.
 */
#include "host_driver.h"
#include "probe_log.h"

#include "app_window.h"
#include "engine_project.h"
#include "utils.h"

#include <gtest/gtest.h>

#include <korvani/engine.h>
#include <korvani/plugins.h>

namespace {

const std::wstring kDesktopKey = L"Control Panel\\Desktop";
const std::wstring kThemeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// The order matters: two tests walk this list and expect the registrations in the log to follow
// it.
const std::vector<std::string> kPluginOrder = {
    "AppLinkPlugin",          "FileDialogPlugin",  "CloudCorePlugin",
    "SecureStoragePlugin",    "UserVerificationPlugin", "PrintDialogPlugin",
    "ShareSheetPlugin",       "SmsCodePlugin",     "BrowserOpenPlugin"};

// Runs the program with the given actions in the probe variable; the default asks for a report of
// the windows and then a close. Tests that need a failure or another working folder fill in
// HostOptions themselves.
HostRun RunProgram(const std::wstring &arguments, const std::wstring &actions = L"report,close")
{
    HostOptions options;
    options.arguments = arguments;
    options.probe[L"KORVANI_PROBE_ACTIONS"] = actions;
    return RunHost(options);
}

// Gives the whole log and error output as one text, used as the message of a failed check so that
// the run can be understood without repeating it.
std::string Joined(const HostRun &run)
{
    std::string text;
    for (const std::string &line : run.log) {
        text += line + "\n";
    }
    return text + "stderr: " + run.errorOutput;
}

} // namespace

// ---- Start-up: arguments, project, exit status ---------------------------------------------

TEST(HostStartup, HandsArgumentsToTheAppWithoutTheProgramName)
{
    // a, "b c", an empty one, an unpaired surrogate, and one after it that must be unharmed.
    const HostRun run = RunProgram(L"a \"b c\" \"\" x\xD800y z");
    // An argument that cannot be converted arrives as an empty string and keeps its place, so the
    // count is still 5 and z stays at index 4.
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    EXPECT_TRUE(run.Has("engine_create argc=5")) << Joined(run);
    const int first = run.Find("arg 0 ");
    ASSERT_GE(first, 0) << Joined(run);
    const std::vector<std::string> expected = {"arg 0 [a]", "arg 1 [b c]", "arg 2 []", "arg 3 []",
                                               "arg 4 [z]"};
    // The arguments must be on consecutive lines from the first one. Using at() turns a log that
    // is too short into a test failure by exception, not a read past the end.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.log.at(first + i), expected[i]);
    }
}

TEST(HostStartup, NoArgumentsGiveAnEmptyList)
{
    const HostRun run = RunProgram(L"");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    EXPECT_TRUE(run.Has("engine_create argc=0")) << Joined(run);
    // The count alone would not show a stray argument line, so its absence is checked as well.
    EXPECT_EQ(run.Find("arg "), -1);
}

TEST(HostStartup, DataFolderIsTheOneBesideTheProgramWhateverTheWorkingFolder)
{
    HostOptions options;
    // This folder is separate from the scratch folder RunHost makes for its own files. It is
    // removed after the run because Windows keeps a folder in use while it is a process's working
    // folder.
    options.workingFolder = NewScratchFolder();
    const HostRun run = RunHost(options);
    ::RemoveDirectoryW(options.workingFolder.c_str());
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);

    // The expected paths are built from the test program's folder, where the host program also
    // lies, so a path taken from the working folder would not match.
    const std::string data = Utf16ToUtf8((TestFolder() + L"\\data").c_str());
    EXPECT_EQ(run.LineStarting("project "), "project assets=" + data + "\\ui_assets icu=" + data +
                                                 "\\icudtl.dat app=" + data + "\\app.so");
}

TEST(HostStartup, ExitsWithOneAndRunsNoLoopWhenTheViewCannotBeMade)
{
    HostOptions options;
    // The probe is told to fail the view, and no actions are given because the program should end
    // by itself.
    options.probe[L"KORVANI_PROBE_FAIL"] = L"view";
    const HostRun run = RunHost(options);
    EXPECT_EQ(run.exitCode, 1u) << Joined(run);
    EXPECT_TRUE(run.Has("view_controller_failed")) << Joined(run);
    EXPECT_NE(run.errorOutput.find("Failed to create view controller."), std::string::npos);
    // Nothing after the failed creation: no plug-ins, no frame, never shown.
    EXPECT_EQ(run.Find("registrar "), -1);
    EXPECT_EQ(run.Find("plugin "), -1);
    EXPECT_EQ(run.Find("frame "), -1);
}

TEST(HostStartup, ExitsWithOneNeverShownWhenTheAppsEntryPointFails)
{
    // The entry point runs once the plug-ins are registered, at the first request for a frame.
    HostOptions options;
    options.probe[L"KORVANI_PROBE_FAIL"] = L"entry";
    const HostRun run = RunHost(options);
    EXPECT_EQ(run.exitCode, 1u) << Joined(run);
    // The position of the failure line is kept so that it can be compared with the last plug-in's
    // line: registration has to be complete by then.
    const int failed = run.Find("entry_failed");
    ASSERT_GE(failed, 0) << Joined(run);
    EXPECT_GT(failed, run.Find("plugin BrowserOpenPlugin")) << Joined(run);
    EXPECT_EQ(run.Find("frame "), -1);
    // Unlike a failed view, the view controller exists here, so it must still be released, and
    // exactly once.
    EXPECT_EQ(run.Count("view_controller_destroy"), 1) << Joined(run);
    EXPECT_NE(run.errorOutput.find("probe engine: entry point failed"), std::string::npos);
}

TEST(HostStartup, ClosingTheWindowEndsWithZeroAfterReleasingTheEngine)
{
    const HostRun run = RunProgram(L"", L"close");
    EXPECT_EQ(run.exitCode, 0u) << Joined(run);
    // The search for the release starts at the close action, so a release before it would not
    // satisfy the check. The count then rules out a second one.
    const int close = run.Find("action close");
    ASSERT_GE(close, 0) << Joined(run);
    EXPECT_GT(run.Find("view_controller_destroy", close), close) << Joined(run);
    EXPECT_EQ(run.Count("view_controller_destroy"), 1);
}

// ---- Plug-ins ------------------------------------------------------------------------------

TEST(HostPlugins, NineRegisteredInOrderOnceEngineAndViewExist)
{
    const HostRun run = RunProgram(L"");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);

    // This index moves forward through the log. Each search starts where the last plug-in was
    // found, so a plug-in registered too early is not found and the test stops there.
    int at = run.Find("view_created window=1");
    ASSERT_GE(at, 0) << Joined(run);
    for (const std::string &name : kPluginOrder) {
        const int registrar = run.Find("registrar name=" + name + " view=1", at);
        ASSERT_GT(registrar, at) << name << "\n" << Joined(run);
        // Each plug-in is handed the registrar made for its own name.
        at = run.Find("plugin " + name + " registrar=" + name + " view=1", registrar);
        // The plug-in's line has to come directly after its registrar's line, which shows that
        // each registrar is used before the next one is requested.
        ASSERT_EQ(at, registrar + 1) << name << "\n" << Joined(run);
    }
    // The loop proves that the nine expected entries exist; the counts prove that there are no
    // extra or repeated ones.
    EXPECT_EQ(run.Count("registrar name="), 9);
    EXPECT_EQ(run.Count("plugin "), 9);
    // Registration comes before the first frame is asked for.
    EXPECT_GT(run.Find("force_redraw"), at);
}

TEST(HostPlugins, RegistryOfAnEngineNotRunningRefusesEveryRegistrar)
{
    const EngineProject project(L"data");
    const UiEngineProperties properties{sizeof(UiEngineProperties),
                                        project.AssetsPath().c_str(),
                                        project.IcuDataPath().c_str(),
                                        project.AppLibraryPath().c_str(), 0, nullptr};
    // The engine is created but not run, which is the state that makes its registry refuse
    // registrars.
    UiEngineRef engine = UiEngineCreate(&properties);
    ASSERT_NE(engine, nullptr);
    ASSERT_FALSE(UiEngineIsRunning(engine));

    // Registration happens in this process, so the log file that RunHost would normally provide is
    // set up by hand.
    const std::wstring scratch = NewScratchFolder();
    const std::wstring logPath = scratch + L"\\probe.log";
    ::SetEnvironmentVariableW(L"KORVANI_PROBE_LOG", logPath.c_str());
    // The capture covers just the registration call, so the text can be compared exactly with nine
    // copies of the message.
    testing::internal::CaptureStderr();
    UiRegisterPlatformPlugins(UiEngineGetPluginRegistry(engine));
    const std::string error = testing::internal::GetCapturedStderr();
    ::SetEnvironmentVariableW(L"KORVANI_PROBE_LOG", nullptr);
    // The log is read before the engine is destroyed, so lines written by its destruction cannot
    // disturb the exact comparison below.
    const std::vector<std::string> log = ReadLines(logPath);
    ::DeleteFileW(logPath.c_str());
    ::RemoveDirectoryW(scratch.c_str());

    std::string expected;
    for (int i = 0; i < 9; ++i) {
        expected += "Cannot get plugin registrar on an engine that isn't running; call Run first.\n";
    }
    EXPECT_EQ(error, expected);
    // Every plug-in was still called, in order, with no registrar.
    std::vector<std::string> expectedLog;
    // Two lines for each plug-in, refusal first, give 18 entries in all. Comparing whole vectors
    // checks order, content and the absence of anything else.
    for (const std::string &name : kPluginOrder) {
        expectedLog.push_back("registrar_refused name=" + name);
        expectedLog.push_back("plugin " + name + " registrar=none view=0");
    }
    EXPECT_EQ(log, expectedLog);
    UiEngineDestroy(engine);
}

TEST(HostPlugins, ProgramExportsTheCloudCoreRegistration)
{
    // With this flag the program is mapped without loading the libraries it depends on or running
    // its start-up code, which is enough to look up an exported name.
    HMODULE program = ::LoadLibraryExW((TestFolder() + L"\\korvani.exe").c_str(), nullptr,
                                       DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(::GetProcAddress(program, "CloudCorePluginRegisterWithRegistrar"), nullptr);
    ::FreeLibrary(program);
}

// ---- Window: placement, first frame, theme, messages ---------------------------------------

TEST(HostWindow, ShownOnlyWhenTheFirstFrameIsDrawn)
{
    const HostRun run = RunProgram(L"");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    // Three consecutive lines pin the moment of showing: the window is hidden at the redraw
    // request and while the frame is drawn, and visible once the callback has finished.
    const int redraw = run.Find("force_redraw");
    ASSERT_GE(redraw, 0) << Joined(run);
    EXPECT_GT(redraw, run.Find("set_next_frame_callback set=1"));
    EXPECT_EQ(run.log[redraw], "force_redraw top_visible=0");
    EXPECT_EQ(run.log.at(redraw + 1), "frame top_visible=0");
    EXPECT_EQ(run.log.at(redraw + 2), "next_frame_callback_done top_visible=1");
}

struct PlacementCase
{
    // No value removes the setting for the test, which is expected to give 96 dpi.
    std::optional<DWORD> logPixels;
    std::string dpi;
    std::string top;
};

// GoogleTest finds this function by the type of its argument and uses it to describe the case in
// its output.
void PrintTo(const PlacementCase &c, std::ostream *out)
{
    *out << "dpi " << c.dpi;
}

class HostPlacement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(HostPlacement, ScaledByTheMonitorDpi)
{
    const PlacementCase &c = GetParam();
    // The value has to be in place before the program starts. The object lives until the end of
    // the test, so the old value comes back even when an assertion returns early.
    ScopedUserValue dpi(kDesktopKey, L"LogPixels", c.logPixels);
    const HostRun run = RunProgram(L"");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    EXPECT_TRUE(run.Has("dpi_for_monitor dpi=" + c.dpi)) << Joined(run);

    const std::string top = run.LineStarting("top ");
    // Only the part before the client size is compared, because the client size depends on the
    // window frame and is not known beforehand.
    EXPECT_EQ(top.substr(0, top.find(" client=")), "top outer=" + c.top) << top;
    EXPECT_NE(top.find(" visible=1 title=korvani class=APP_HOST_WIN32_WINDOW"), std::string::npos) << top;

    // The view was made with the client size and fills the client area.
    const size_t at = top.find("client=") + 7;
    const std::string client = top.substr(at, top.find(' ', at) - at);
    // Rewrites the size in the form of the creation line: "1264x681" becomes "1264 height=681".
    const std::string size = client.substr(0, client.find('x')) + " height=" +
                             client.substr(client.find('x') + 1);
    EXPECT_TRUE(run.Has("view_controller_create width=" + size)) << Joined(run);
    EXPECT_TRUE(run.Has("view parent_ok=1 at 0,0 size=" + client + " focus=1")) << Joined(run);
}

// Size and position are multiplied by dpi/96. At 144 the factor is 1.5, so 1280x720 at 10 becomes
// 1920x1080 at 15. At 120 it is 1.25, and 12.5 is cut down to 12.
INSTANTIATE_TEST_SUITE_P(Dpi, HostPlacement,
                         testing::Values(PlacementCase{std::nullopt, "96", "1280x720 at 10,10"},
                                         PlacementCase{144, "144", "1920x1080 at 15,15"},
                                         PlacementCase{120, "120", "1600x900 at 12,12"}));

struct ThemeCase
{
    std::optional<DWORD> lightTheme;
    int darkValue; // -1: the frame is left alone
};

void PrintTo(const ThemeCase &c, std::ostream *out)
{
    *out << "AppsUseLightTheme " << (c.lightTheme ? std::to_string(*c.lightTheme) : "missing");
}

class HostTheme : public testing::TestWithParam<ThemeCase>
{
};

TEST_P(HostTheme, FrameFollowsTheLightAppsSetting)
{
    ScopedUserValue theme(kThemeKey, L"AppsUseLightTheme", GetParam().lightTheme);
    const HostRun run = RunProgram(L"");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    // With the setting missing, the program must not touch the frame at all, so even a call with
    // value 0 would be an error.
    if (GetParam().darkValue < 0) {
        EXPECT_EQ(run.Find("dwm_set_attribute"), -1) << Joined(run);
    } else {
        EXPECT_EQ(run.Count("dwm_set_attribute"), 1) << Joined(run);
        EXPECT_TRUE(run.Has("dwm_set_attribute attribute=20 value=" + std::to_string(GetParam().darkValue) +
                            " size=4 window_ok=1"))
            << Joined(run);
        // Applied as soon as the window exists, before the engine starts.
        EXPECT_LT(run.Find("dwm_set_attribute"), run.Find("view_controller_create"));
    }
}

// The two values are opposites: a light setting of 0 asks for a dark frame (1), and 1 asks for a
// light one (0).
INSTANTIATE_TEST_SUITE_P(Settings, HostTheme,
                         testing::Values(ThemeCase{std::nullopt, -1}, ThemeCase{0, 1},
                                         ThemeCase{1, 0}));

TEST(HostWindow, ThemeChangeWhileRunningUpdatesTheFrame)
{
    // Starting from light makes the first action a real change. The destructor restores the value
    // from before the test, whatever it has become by then.
    ScopedUserValue theme(kThemeKey, L"AppsUseLightTheme", 1);
    const HostRun run = RunProgram(L"", L"theme-dark,theme-light,close");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    const int dark = run.Find("action theme-dark");
    const int light = run.Find("action theme-light");
    ASSERT_GE(dark, 0) << Joined(run);
    // The update must be the next line after the action, which ties it to that change and not to
    // the call made at start-up.
    EXPECT_EQ(run.log.at(dark + 1), "dwm_set_attribute attribute=20 value=1 size=4 window_ok=1");
    EXPECT_EQ(run.log.at(light + 1), "dwm_set_attribute attribute=20 value=0 size=4 window_ok=1");
}

TEST(HostWindow, EngineSeesMessagesFirstAndFontChangesReloadFonts)
{
    // The same message is sent twice, and between the two the probe engine is told to consume it,
    // so the runs differ in nothing else.
    const HostRun run = RunProgram(L"", L"fontchange,consume-font,fontchange,close");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    const int first = run.Find("action fontchange");
    EXPECT_EQ(run.log.at(first + 1), "offered WM_FONTCHANGE consumed=0");
    EXPECT_EQ(run.log.at(first + 2), "reload_system_fonts");
    // Once the engine consumes the message, the window's own handling never sees it.
    const int second = run.Find("action fontchange", first + 1);
    EXPECT_EQ(run.log.at(second + 1), "offered WM_FONTCHANGE consumed=1");
    // One reload in the whole log belongs to the first message, so the consumed one caused none.
    EXPECT_EQ(run.Count("reload_system_fonts"), 1);
}

TEST(HostWindow, MinimisingAndRestoringReachTheEngine)
{
    // The engine follows the app's state from these (put away while minimised).
    const HostRun run = RunProgram(L"", L"watch-state,minimize,restore,close");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);
    const int minimised = run.Find("action minimize");
    const int restored = run.Find("action restore");
    ASSERT_GE(minimised, 0) << Joined(run);
    ASSERT_GT(restored, minimised) << Joined(run);
    // In WM_SIZE a wparam of 1 means minimised and 0 means restored. The message must lie between
    // the two actions, so a size message from another phase does not count.
    const int sizeMinimised = run.Find("offered WM_SIZE wparam=0x1", minimised);
    EXPECT_GT(sizeMinimised, minimised) << Joined(run);
    EXPECT_LT(sizeMinimised, restored) << Joined(run);
    EXPECT_GT(run.Find("offered WM_SIZE wparam=0x0", restored), restored) << Joined(run);
}

TEST(HostWindow, ResizeDpiChangeAndActivationKeepTheViewFillingAndFocused)
{
    // A report follows both the resize and the DPI change, since the window's state is known in
    // the log only where it was reported.
    const HostRun run = RunProgram(L"", L"resize,report,dpichange,report,unfocus,activate,close");
    ASSERT_EQ(run.exitCode, 0u) << Joined(run);

    const int resized = run.Find("action resize");
    // Searching from the action skips earlier reports. The view's line comes right after the
    // window's line in a report.
    const int firstReport = run.Find("top ", resized);
    ASSERT_GE(firstReport, 0) << Joined(run);
    EXPECT_EQ(run.log[firstReport].substr(0, run.log[firstReport].find(" client=")),
              "top outer=800x600 at 10,10");
    const std::string view = run.log.at(firstReport + 1);
    const size_t at = run.log[firstReport].find("client=") + 7;
    const std::string client = run.log[firstReport].substr(at, run.log[firstReport].find(' ', at) - at);
    // Focus is cut off here because this step is about size; the end of the test covers focus.
    EXPECT_EQ(view.substr(0, view.find(" focus=")), "view parent_ok=1 at 0,0 size=" + client);
    EXPECT_GE(run.Find("view_size " + client, resized), 0) << Joined(run);

    // The window takes the rectangle the system suggests for the new DPI.
    const int dpi = run.Find("action dpichange");
    const int secondReport = run.Find("top ", dpi);
    EXPECT_EQ(run.log[secondReport].substr(0, run.log[secondReport].find(" client=")),
              "top outer=1600x900 at 100,120");

    const int activate = run.Find("action activate");
    // The focus is shown to be gone first, so the view_focus line after the activation must come
    // from the activation itself.
    EXPECT_EQ(run.log.at(run.Find("focus_cleared")), "focus_cleared focus=0");
    EXPECT_GT(run.Find("view_focus", activate), activate) << Joined(run);
}

// ---- Text conversion -------------------------------------------------------------------------

TEST(HostText, Utf16ToUtf8)
{
    // A null pointer is a valid input and gives an empty string, just like empty text.
    struct Case
    {
        const wchar_t *input;
        std::string expected;
    };
    // One unpaired surrogate makes the whole result empty, so "x", the bad unit and "y" give ""
    // and not "xy". A proper pair becomes a single character: D83D DE00 is U+1F600, four bytes in
    // UTF-8.
    const Case cases[] = {
        {nullptr, ""},
        {L"", ""},
        {L"a", "a"},
        {L"b c", "b c"},
        {L"h\u00e9llo w\u00f6rld", "h\xc3\xa9llo w\xc3\xb6rld"},
        {L"\u0645\u062a\u062c\u0631", "\xd9\x85\xd8\xaa\xd8\xac\xd8\xb1"},
        {L"\xD83D\xDE00", "\xf0\x9f\x98\x80"},      // a surrogate pair
        {L"x\xD800y", ""},                          // unpaired high surrogate
        {L"\xDC00", ""},                            // lone low surrogate
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.input), c.expected);
    }
}

// ---- Window object lifecycle, in process ----------------------------------------------------

namespace {

// Looks the class up for this process's own module, so it reports on windows created by the tests
// here and not by a child program.
bool ClassRegistered()
{
    WNDCLASSW info{};
    return ::GetClassInfoW(::GetModuleHandleW(nullptr), L"APP_HOST_WIN32_WINDOW", &info) != FALSE;
}

// Empties this thread's message queue without dispatching anything and tells whether a quit
// message was in it. It goes on after finding one, so nothing is left for the next caller.
bool QuitPosted()
{
    MSG message;
    bool quit = false;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || message.message == WM_QUIT;
    }
    return quit;
}

} // namespace

// The nested scopes set the order of destruction: the inner object goes while the outer one lives,
// then the outer one goes last.
TEST(HostWindowObject, SecondCreateReplacesTheFirstAndTheLastObjectUnregistersTheClass)
{
    HWND first = nullptr;
    {
        Win32Window window;
        ASSERT_TRUE(window.Create(L"one", {10, 10}, {320, 240}));
        first = window.GetHandle();
        EXPECT_FALSE(::IsWindowVisible(first)); // hidden until shown
        {
            Win32Window other;
            ASSERT_TRUE(other.Create(L"other", {10, 10}, {320, 240}));
        }
        // Another object still lives: the class stays.
        EXPECT_TRUE(ClassRegistered());
        // Creating again on the same object must destroy the old window, so the saved handle
        // becomes invalid while the object holds a new one.
        ASSERT_TRUE(window.Create(L"two", {10, 10}, {320, 240}));
        EXPECT_FALSE(::IsWindow(first));
        EXPECT_TRUE(::IsWindow(window.GetHandle()));
    }
    EXPECT_FALSE(ClassRegistered());
}

TEST(HostWindowObject, DestroyingTheWindowPostsQuitOnlyWhenAsked)
{
    for (const bool quitWhenClosed : {false, true}) {
        // Clears messages left by earlier tests or by the previous round, so a quit found below
        // comes from this window.
        QuitPosted();
        Win32Window window;
        ASSERT_TRUE(window.Create(L"quit", {10, 10}, {320, 240}));
        window.SetQuitWhenClosed(quitWhenClosed);
        ::DestroyWindow(window.GetHandle());
        // The window is destroyed directly through the system and not through the object, which
        // must still notice and forget its handle.
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_EQ(QuitPosted(), quitWhenClosed);
    }
}

TEST(HostWindowObject, FailedEngineLeavesNoWindowOrClassBehind)
{
    ::SetEnvironmentVariableW(L"KORVANI_PROBE_FAIL", L"view");
    // Declared outside the scope so that the handle can still be tested after the object is gone.
    HWND window = nullptr;
    {
        AppWindow app(EngineProject(L"data"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.Create(L"korvani", {10, 10}, {1280, 720}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to create view controller.\n");
        // A failed Create leaves the window in place but hidden; it goes away with the object, and
        // so does the class, as the checks after the scope show.
        window = app.GetHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(::IsWindowVisible(window));
    }
    ::SetEnvironmentVariableW(L"KORVANI_PROBE_FAIL", nullptr);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(ClassRegistered());
}

// ---- Debug console -------------------------------------------------------------------------

// Run in a child copy of this program (see main below): opens the debug console and writes.
TEST(HostConsole, DISABLED_ChildOpensConsole)
{
    AttachDebugConsole();
    std::printf("to-console-out\n");
    std::fprintf(stderr, "to-console-err\n");
    // A null argument flushes all open output streams, so both texts are written out before the
    // result is logged.
    std::fflush(nullptr);
    std::string report = ::GetConsoleWindow() != nullptr ? "console=1" : "console=0";
    probe::Log(report);
}

TEST(HostConsole, DebugConsoleTakesTheStandardStreamsAndResyncsTheEngine)
{
    HostOptions options;
    // This test program starts itself, with a filter that selects the disabled test above and a
    // flag that allows it to run.
    options.program = L"host_tests.exe";
    options.creationFlags = DETACHED_PROCESS; // no console to inherit
    options.arguments = L"--gtest_also_run_disabled_tests --gtest_filter=HostConsole.DISABLED_ChildOpensConsole";
    const HostRun run = RunHost(options);
    EXPECT_EQ(run.exitCode, 0u) << Joined(run);
    // Comparing the whole log shows that the engine's streams were resynchronised exactly once,
    // before the child reported its console.
    EXPECT_EQ(run.log, (std::vector<std::string>{"resync_output_streams", "console=1"})) << Joined(run);
    // The writes went to the new console, not to the streams the program was started with.
    EXPECT_EQ(run.errorOutput.find("to-console-"), std::string::npos) << run.errorOutput;
}
