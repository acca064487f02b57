/*
 * Asks Windows for a monitor's DPI, with the screen's device context as fallback, and posts the
 * quit message for a host's loop.
 */
#include "native.h"

#include <windows.h>

namespace engine::native {

unsigned int monitorDpi(void *monitor)
{
    // GetDpiForMonitor lives in Shcore.dll from Windows 8.1 on; older systems have one DPI.
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    // Looked up at run time, so the engine still loads where the library or the function is
    // absent.
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        const bool ok = fn && monitor && SUCCEEDED(fn(static_cast<HMONITOR>(monitor), 0, &x, &y));
        FreeLibrary(shcore);
        if (ok)
            return x;
    }
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned int>(dpi) : 0;
}

// The quit message goes to the calling thread's queue, so call this on the thread that runs the
// host's loop.
void quitHostLoop(int code)
{
    ::PostQuitMessage(code);
}

} // namespace engine::native
