// A stand-in for the UI engine: implements the engine's C interface with a plain child window,
// records every call the host makes, and after the first frame runs the actions listed in
// KORVANI_PROBE_ACTIONS (comma separated) against the host's window.
#define KORVANI_ENGINE_BUILD
#include <korvani/engine.h>

#include "probe_log.h"

#include <shellscalingapi.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Gives the host a running engine whose visible output is a log and a filled rectangle.
// UiViewControllerCreate builds a controller that owns one engine and one view, and plug-in
// registrars hang off the engine. UiViewControllerForceRedraw posts a private frame message; when
// the host's event loop dispatches it, ViewProcedure fires the pending next-frame callback and
// RunActions then drives the host's top-level window. RunActions reaches the controller through
// the shared activeController, whose flags change what UiViewControllerHandleTopLevelWindowProc
// logs and consumes. The engine must be running before registrars are requested, and the view must
// be attached to the host's window before the frame arrives.
struct UiPluginRegistrar_
{
    std::string name;
    // Not owned: the engine's registrars map owns this object, so the engine outlives it.
    UiEngineRef engine;
};

struct UiEngine_
{
    std::vector<std::string> arguments;
    // Set by UiEngineRun; until then registrar requests are refused.
    bool running = false;
    // One-shot: ViewProcedure clears it before making the call.
    UiVoidCallback nextFrame = nullptr;
    void *nextFrameData = nullptr;
    // Borrowed from the controller, and null until UiViewControllerCreate has made the view.
    UiViewRef view = nullptr;
    // Owns the registrars by plug-in name; pointers handed out stay valid until the engine is
    // deleted.
    std::map<std::string, std::unique_ptr<UiPluginRegistrar_>> registrars;
};

struct UiView_
{
    HWND window = nullptr;
    UiEngineRef engine = nullptr;
};

// Members are destroyed in reverse order, so the view goes before the engine it points to. Keep
// the engine declared first.
struct UiViewController_
{
    std::unique_ptr<UiEngine_> engine;
    std::unique_ptr<UiView_> view;
    // Set by the consume-font action; makes the controller claim WM_FONTCHANGE instead of leaving
    // it to the host.
    bool consumeFontChange = false;
    bool logStateMessages = false;
};

namespace {

// Taken from the WM_APP range so it cannot collide with a system message. Its lparam carries the
// UiEngine_ pointer.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr wchar_t kViewClass[] = L"KorvaniProbeView";

std::string Utf8(const std::wstring &text)
{
    if (text.empty()) {
        return {};
    }
    // A length of -1 makes the count include the terminator: "abc" gives 4, so the string gets 3
    // characters and the second call's terminator lands on the string's own closing null. A failed
    // conversion gives 0 and an empty result.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Empty parts are dropped, so "report,,close" gives two actions. Spaces are kept, so " close"
// would match no action.
std::vector<std::string> Split(const std::string &text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// The controller created last. RunActions receives just a window handle and needs this to set the
// controller's flags.
UiViewController_ *activeController = nullptr;

void ReportWindow(const char *what, HWND window)
{
    // A client rectangle starts at 0,0, so its right and bottom are already the width and height;
    // the outer one is in screen coordinates and needs the subtraction.
    RECT outer{};
    RECT client{};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    wchar_t title[256] = {};
    wchar_t className[256] = {};
    ::GetWindowTextW(window, title, 256);
    ::GetClassNameW(window, className, 256);
    probe::Log(probe::Format("%s outer=%ldx%ld at %ld,%ld client=%ldx%ld visible=%d title=%s class=%s",
                             what, outer.right - outer.left, outer.bottom - outer.top, outer.left,
                             outer.top, client.right, client.bottom, ::IsWindowVisible(window) ? 1 : 0,
                             Utf8(title).c_str(), Utf8(className).c_str()));
}

// Writes the current user's real setting, 0 for dark and 1 for light, and the value stays after
// the program ends.
void SetLightTheme(DWORD value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      L"AppsUseLightTheme", REG_DWORD, &value, sizeof(value));
}

// Runs the whole list inside the frame message. Sent messages are handled before the next action
// starts, while close is posted and so takes effect after the rest of the list. An unknown action
// is logged and otherwise ignored. Each further frame message runs the list again.
void RunActions(HWND view)
{
    HWND top = ::GetAncestor(view, GA_ROOT);
    std::string actions = Utf8(probe::Environment(L"KORVANI_PROBE_ACTIONS"));
    // With no actions given, the run still reports once and ends by itself.
    if (actions.empty()) {
        actions = "report,close";
    }
    for (const std::string &action : Split(actions)) {
        probe::Log("action " + action);
        if (action == "report") {
            ReportWindow("top", top);
            RECT rect{};
            ::GetWindowRect(view, &rect);
            // Converted to the top window's client coordinates, so a view that fills the client
            // area from its corner reports 0,0.
            POINT origin{rect.left, rect.top};
            ::ScreenToClient(top, &origin);
            probe::Log(probe::Format("view parent_ok=%d at %ld,%ld size=%ldx%ld focus=%d",
                                     ::GetParent(view) == top ? 1 : 0, origin.x, origin.y,
                                     rect.right - rect.left, rect.bottom - rect.top,
                                     ::GetFocus() == view ? 1 : 0));
        } else if (action == "resize") {
            ::SetWindowPos(top, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (action == "dpichange") {
            // A 1600x900 window at 100,120, offered with 120 dpi, which is 125% of 96. The message
            // is sent, not posted, so this local rectangle is still alive while the host reads it.
            RECT suggested{100, 120, 100 + 1600, 120 + 900};
            ::SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
        } else if (action == "fontchange") {
            ::SendMessageW(top, WM_FONTCHANGE, 0, 0);
        } else if (action == "consume-font") {
            // Affects font changes that come later in the list, so it has to precede fontchange to
            // be seen.
            activeController->consumeFontChange = true;
        } else if (action == "watch-state") {
            activeController->logStateMessages = true;
        } else if (action == "minimize" || action == "restore") {
            ::ShowWindow(top, action == "minimize" ? SW_MINIMIZE : SW_RESTORE);
        } else if (action == "theme-dark" || action == "theme-light") {
            // The setting is written before the message goes out, so a host that rereads it in
            // response finds the new value.
            SetLightTheme(action == "theme-dark" ? 0 : 1);
            ::SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        } else if (action == "unfocus") {
            ::SetFocus(nullptr);
            // Expected to log 0. If a later activate makes the host return the focus to the view,
            // WM_SETFOCUS records view_focus.
            probe::Log(probe::Format("focus_cleared focus=%d", ::GetFocus() == view ? 1 : 0));
        } else if (action == "activate") {
            ::SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0);
        } else if (action == "close") {
            ::PostMessageW(top, WM_CLOSE, 0, 0);
        }
    }
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case kFrameMessage: {
        // The pointer posted by UiViewControllerForceRedraw; the engine must still exist when the
        // message is dispatched.
        auto *engine = reinterpret_cast<UiEngine_ *>(lparam);
        HWND top = ::GetAncestor(window, GA_ROOT);
        // Logged before and after the callback, so the pair shows whether the callback is what
        // made the host's window visible.
        probe::Log(probe::Format("frame top_visible=%d", ::IsWindowVisible(top) ? 1 : 0));
        if (engine->nextFrame != nullptr) {
            UiVoidCallback callback = engine->nextFrame;
            // Cleared before the call, so the callback fires once and may register a new one that
            // is not wiped afterwards.
            engine->nextFrame = nullptr;
            callback(engine->nextFrameData);
            probe::Log(probe::Format("next_frame_callback_done top_visible=%d",
                                     ::IsWindowVisible(top) ? 1 : 0));
        }
        RunActions(window);
        return 0;
    }
    case WM_SIZE:
        probe::Log(probe::Format("view_size %dx%d", LOWORD(lparam), HIWORD(lparam)));
        return 0;
    case WM_SETFOCUS:
        probe::Log("view_focus");
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint validates the dirty region; without it Windows would keep sending WM_PAINT.
        HDC dc = ::BeginPaint(window, &paint);
        HBRUSH brush = ::CreateSolidBrush(RGB(240, 200, 40));
        ::FillRect(dc, &paint.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Compares the whole variable, so a run can simulate one failure: "engine", "view" or "entry".
// Unset, it matches none of them.
bool Failing(const wchar_t *what)
{
    return probe::Environment(L"KORVANI_PROBE_FAIL") == what;
}

} // namespace

extern "C" {

UiEngineRef UI_CALL UiEngineCreate(const UiEngineProperties *properties)
{
    // Refuses a caller built against a smaller properties struct, whose later fields could not be
    // read; a larger one is accepted.
    if (properties == nullptr || properties->struct_size < sizeof(UiEngineProperties)) {
        return nullptr;
    }
    probe::Log(probe::Format("project assets=%s icu=%s app=%s",
                             properties->assets_path ? properties->assets_path : "(null)",
                             properties->icu_data_path ? properties->icu_data_path : "(null)",
                             properties->app_library_path ? properties->app_library_path : "(null)"));
    auto *engine = new UiEngine_;
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        engine->arguments.emplace_back(properties->entrypoint_argv[i]);
        probe::Log(probe::Format("arg %d [%s]", i, properties->entrypoint_argv[i]));
    }
    probe::Log(probe::Format("engine_create argc=%d", properties->entrypoint_argc));
    return engine;
}

bool UI_CALL UiEngineRun(UiEngineRef engine)
{
    // Leaves running false, so registrar requests stay refused.
    if (Failing(L"engine")) {
        std::cerr << "probe engine: run refused" << std::endl;
        return false;
    }
    engine->running = true;
    probe::Log("engine_run");
    return true;
}

bool UI_CALL UiEngineIsRunning(UiEngineRef engine)
{
    return engine != nullptr && engine->running;
}

// For engines obtained directly from UiEngineCreate. A controller's engine belongs to its
// controller and would be freed twice if passed here.
bool UI_CALL UiEngineDestroy(UiEngineRef engine)
{
    delete engine;
    return true;
}

void UI_CALL UiEngineReloadSystemFonts(UiEngineRef)
{
    probe::Log("reload_system_fonts");
}

void UI_CALL UiEngineSetNextFrameCallback(UiEngineRef engine, UiVoidCallback callback, void *userData)
{
    probe::Log(probe::Format("set_next_frame_callback set=%d", callback != nullptr ? 1 : 0));
    // Replaces a callback still waiting; null cancels it.
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

UiPluginRegistryRef UI_CALL UiEngineGetPluginRegistry(UiEngineRef engine)
{
    // There is no separate registry object: the handle is the engine pointer under another type,
    // and UiPluginRegistryGetRegistrarForPlugin casts it back.
    return reinterpret_cast<UiPluginRegistryRef>(engine);
}

UiPluginRegistrarRef UI_CALL UiPluginRegistryGetRegistrarForPlugin(UiPluginRegistryRef registry,
                                                                   const char *pluginName)
{
    auto *engine = reinterpret_cast<UiEngine_ *>(registry);
    if (engine == nullptr || !engine->running) {
        std::cerr << UI_REGISTRAR_REFUSED_MESSAGE << std::endl;
        probe::Log(probe::Format("registrar_refused name=%s", pluginName));
        return nullptr;
    }
    probe::Log(probe::Format("registrar name=%s view=%d", pluginName, engine->view != nullptr ? 1 : 0));
    // The first request for a name inserts an empty slot that is filled below; later requests get
    // the same registrar.
    auto &registrar = engine->registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<UiPluginRegistrar_>(UiPluginRegistrar_{pluginName, engine});
    }
    return registrar.get();
}

const char *UI_CALL UiPluginRegistrarGetName(UiPluginRegistrarRef registrar)
{
    return registrar->name.c_str();
}

UiEngineRef UI_CALL UiPluginRegistrarGetEngine(UiPluginRegistrarRef registrar)
{
    probe::Log("registrar_get_engine name=" + registrar->name);
    return registrar->engine;
}

UiViewRef UI_CALL UiPluginRegistrarGetView(UiPluginRegistrarRef registrar)
{
    // Read through the engine at each call, so a registrar obtained before the view existed still
    // finds it later.
    return registrar->engine->view;
}

UiViewControllerRef UI_CALL UiViewControllerCreate(int width, int height,
                                                    const UiEngineProperties *properties)
{
    probe::Log(probe::Format("view_controller_create width=%d height=%d", width, height));
    auto controller = std::make_unique<UiViewController_>();
    controller->engine.reset(UiEngineCreate(properties));
    // The order decides what is logged: a simulated "view" failure stops before engine_run, while
    // "engine" is refused inside UiEngineRun. In each case the controller's destructor frees the
    // engine.
    if (!controller->engine || Failing(L"view") || !UiEngineRun(controller->engine.get())) {
        std::cerr << UI_VIEW_CONTROLLER_FAILED_MESSAGE << std::endl;
        probe::Log("view_controller_failed");
        return nullptr;
    }

    // A window class can be registered once per process, so later controllers reuse it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = ViewProcedure;
        viewClass.hInstance = ::GetModuleHandleW(nullptr);
        viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClass;
        ::RegisterClassW(&viewClass);
        registered = true;
    }
    controller->view = std::make_unique<UiView_>();
    controller->view->engine = controller->engine.get();
    // Created under the message-only parent, so it stays off screen until the host moves it into
    // its own window. Until then, its root is not the host's window.
    controller->view->window = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                                                 height, HWND_MESSAGE, nullptr,
                                                 ::GetModuleHandleW(nullptr), nullptr);
    controller->engine->view = controller->view.get();
    probe::Log(probe::Format("view_created window=%d", controller->view->window != nullptr ? 1 : 0));
    activeController = controller.get();
    // Ownership passes to the caller, who gives it back through UiViewControllerDestroy.
    return controller.release();
}

void UI_CALL UiViewControllerDestroy(UiViewControllerRef controller)
{
    if (controller == nullptr) {
        return;
    }
    probe::Log("view_controller_destroy");
    // The window goes first: destroying it discards frame messages still queued for it, which
    // carry a pointer to the engine deleted below.
    if (controller->view && controller->view->window != nullptr) {
        ::DestroyWindow(controller->view->window);
    }
    // Leaves the pointer alone if a newer controller has taken it over.
    if (activeController == controller) {
        activeController = nullptr;
    }
    delete controller;
}

UiEngineRef UI_CALL UiViewControllerGetEngine(UiViewControllerRef controller)
{
    return controller->engine.get();
}

UiViewRef UI_CALL UiViewControllerGetView(UiViewControllerRef controller)
{
    return controller->view.get();
}

void UI_CALL UiViewControllerForceRedraw(UiViewControllerRef controller)
{
    HWND top = ::GetAncestor(controller->view->window, GA_ROOT);
    // Records whether the host's window is already visible when it asks for a frame. The frame
    // itself is posted, so the callback and the actions run later, from the event loop.
    probe::Log(probe::Format("force_redraw top_visible=%d", ::IsWindowVisible(top) ? 1 : 0));
    // The app's entry point runs on the first request for a frame; failing, it draws nothing and
    // ends the host's loop with 1.
    if (Failing(L"entry")) {
        std::cerr << "probe engine: entry point failed" << std::endl;
        probe::Log("entry_failed");
        ::PostQuitMessage(1);
        return;
    }
    ::PostMessageW(controller->view->window, kFrameMessage, 0,
                   reinterpret_cast<LPARAM>(controller->engine.get()));
}

// True means the message was consumed and result holds the answer; false leaves the handling to
// the host.
bool UI_CALL UiViewControllerHandleTopLevelWindowProc(UiViewControllerRef controller, HWND, UINT message,
                                                       WPARAM wparam, LPARAM, LRESULT *result)
{
    if (controller->logStateMessages) {
        // Messages other than these four give null and are not logged.
        const char *name = message == WM_SIZE           ? "WM_SIZE"
                           : message == WM_ACTIVATE     ? "WM_ACTIVATE"
                           : message == WM_ACTIVATEAPP  ? "WM_ACTIVATEAPP"
                           : message == WM_SHOWWINDOW   ? "WM_SHOWWINDOW"
                                                        : nullptr;
        if (name != nullptr) {
            probe::Log(probe::Format("offered %s wparam=0x%llx", name,
                                     static_cast<unsigned long long>(wparam)));
        }
    }
    if (message == WM_FONTCHANGE) {
        probe::Log(probe::Format("offered WM_FONTCHANGE consumed=%d", controller->consumeFontChange ? 1 : 0));
        if (controller->consumeFontChange) {
            *result = 0;
            return true;
        }
    }
    return false;
}

HWND UI_CALL UiViewGetHwnd(UiViewRef view)
{
    return view->window;
}

void UI_CALL UiViewShow(UiViewRef view, const char *)
{
    ::ShowWindow(view->window, SW_SHOW);
}

void UI_CALL UiViewHide(UiViewRef view)
{
    ::ShowWindow(view->window, SW_HIDE);
}

unsigned int UI_CALL UiGetDpiForMonitor(HMONITOR monitor)
{
    UINT x = 96;
    UINT y = 96;
    // Falls back to 96 dpi, which is 100% scaling, when the monitor cannot be queried.
    if (FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y))) {
        x = 96;
    }
    probe::Log(probe::Format("dpi_for_monitor dpi=%u", x));
    return x;
}

void UI_CALL UiResyncOutputStreams(void)
{
    probe::Log("resync_output_streams");
}

int UI_CALL UiRunEventLoop(void)
{
    MSG message;
    // Stops on WM_QUIT, which returns 0, and also on an error, which returns -1.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

void UI_CALL UiQuitEventLoop(int exitCode)
{
    ::PostQuitMessage(exitCode);
}

void UI_CALL UiProcessEvents(void)
{
    MSG message;
    // Handles what is queued and returns once the queue is empty, where UiRunEventLoop would wait
    // for more.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

} // extern "C"
