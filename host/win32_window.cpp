/*
 * Ties a native window to its C++ object. Creation passes the object along as the create
 * parameter, the window procedure stores it in the window's user data at WM_NCCREATE, and later
 * messages are looked up there and sent to the virtual HandleMessage. The objects share one window
 * class, registered on the first creation and dropped once no object is left. Size and focus
 * changes are passed on to the content window, and colour changes to the frame.
 */
#include "win32_window.h"

#include "resource.h"

#include <dwmapi.h>
#include <korvani/engine.h>

namespace {

constexpr const wchar_t kWindowClassName[] = L"APP_HOST_WIN32_WINDOW";
constexpr const wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// Older SDK headers lack the name; the value is the documented one.
constexpr DWORD kUseImmersiveDarkMode = 20;

// Counts Win32Window objects, whether or not they have a native window at the moment.
int activeWindowCount = 0;
bool windowClassRegistered = false;

int Scale(unsigned int value, double scale)
{
    // The fraction is cut off: at 120 DPI the scale is 120 / 96 = 1.25, so 10 becomes 12 and 1280
    // becomes 1600.
    return static_cast<int>(value * scale);
}

// Scales the non-client area (frame, caption) with the monitor's DPI where the system offers it.
void EnableFullDpiSupportIfAvailable(HWND window)
{
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using EnableNonClientDpiScaling = BOOL(WINAPI *)(HWND);
    // Looked up at run time, because a direct import would keep the program from starting where
    // User32.dll lacks the function.
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void *>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) {
        enable(window);
    }
    ::FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++activeWindowCount;
}

Win32Window::~Win32Window()
{
    // The count drops first, since Destroy unregisters the class only at zero. Called from here,
    // Destroy reaches this class's own empty OnWindowDestroyed and not an override, so a derived
    // class must clean up in its own destructor.
    --activeWindowCount;
    Destroy();
}

bool Win32Window::Create(const std::wstring &title, const Point &origin, const Size &size)
{
    Destroy();

    if (!windowClassRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::WindowProcedure;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // Without a brush the system does not erase the client area before painting, which avoids
        // a flash behind the content window.
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        ::RegisterClassW(&windowClass);
        windowClassRegistered = true;
    }

    // The monitor is picked with the unscaled origin, because the scale is known only once the
    // monitor is.
    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = UiGetDpiForMonitor(monitor) / 96.0;

    HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                    Scale(origin.x, scale), Scale(origin.y, scale),
                                    Scale(size.width, scale), Scale(size.height, scale), nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }
    ApplyWindowTheme(window);
    // An override that returns false makes Create fail, but the native window stays until Destroy
    // runs.
    return OnWindowCreated();
}

bool Win32Window::Show()
{
    return ::ShowWindow(m_windowHandle, SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFullDpiSupportIfAvailable(window);
        // Messages sent while CreateWindowExW is still running already reach HandleMessage, which
        // works on this member, so it cannot wait for the call to return.
        self->m_windowHandle = window;
    } else if (Win32Window *self = FromWindow(window)) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that Destroy does not call DestroyWindow on a window already going
        // away. When Destroy itself began the closing, OnWindowDestroyed runs a second time here,
        // so overrides must accept repeated calls.
        m_windowHandle = nullptr;
        Destroy();
        if (m_quitWhenClosed) {
            ::PostQuitMessage(0);
        }
        return 0;

    case WM_DPICHANGED: {
        // The system suggests a rectangle in screen edges, already sized for the new DPI, so width
        // and height are differences: left 100 and right 1300 give 1200.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        // WM_SIZE can arrive before SetContentWindow has been called, when there is nothing to
        // resize.
        if (m_contentWindow != nullptr) {
            const RECT area = ClientArea();
            ::MoveWindow(m_contentWindow, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, TRUE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (m_contentWindow != nullptr) {
            ::SetFocus(m_contentWindow);
        }
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyWindowTheme(m_windowHandle);
        return 0;
    }
    return ::DefWindowProcW(m_windowHandle, message, wparam, lparam);
}

void Win32Window::Destroy()
{
    OnWindowDestroyed();
    if (m_windowHandle != nullptr) {
        ::DestroyWindow(m_windowHandle);
        m_windowHandle = nullptr;
    }
    if (activeWindowCount == 0) {
        ::UnregisterClassW(kWindowClassName, nullptr);
        windowClassRegistered = false;
    }
}

Win32Window *Win32Window::FromWindow(HWND window)
{
    // Null until WM_NCCREATE has stored the pointer; WM_GETMINMAXINFO, for one, comes earlier and
    // gets default handling.
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Window::SetContentWindow(HWND content)
{
    m_contentWindow = content;
    ::SetParent(content, m_windowHandle);
    const RECT area = ClientArea();
    ::MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 TRUE);
    ::SetFocus(content);
}

RECT Win32Window::ClientArea() const
{
    RECT area{};
    ::GetClientRect(m_windowHandle, &area);
    return area;
}

bool Win32Window::OnWindowCreated()
{
    return true;
}

void Win32Window::OnWindowDestroyed() {}

void ApplyWindowTheme(HWND window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                          RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS) {
        return;
    }
    // The setting is inverted: a stored 0 gives TRUE and a dark frame, 1 gives FALSE. The
    // attribute takes a four-byte BOOL, not a C++ bool.
    const BOOL dark = light == 0;
    ::DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}
