// Stands in for the system's dwmapi.dll (loaded with WINEDLLOVERRIDES=dwmapi=n,b) so the tests
// can see which frame mode the host asks for: Wine itself ignores the dark-mode attribute.
#include <windows.h>

#include "probe_log.h"

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD attribute,
                                                                      LPCVOID value, DWORD size)
{
    const int flag = (value != nullptr && size == sizeof(BOOL)) ? *static_cast<const BOOL *>(value) : -1;
    probe::Log(probe::Format("dwm_set_attribute attribute=%lu value=%d size=%lu window_ok=%d",
                             static_cast<unsigned long>(attribute), flag,
                             static_cast<unsigned long>(size), ::IsWindow(window) ? 1 : 0));
    return S_OK;
}
