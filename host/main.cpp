#include "app_window.h"
#include "engine_project.h"
#include "utils.h"

#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t *commandLine, int showCommand)
{
    // Arguments come from the process command line; the window shows itself on its first frame.
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showCommand;

    // Started from a console, write to it; under a debugger without one, open our own.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        AttachDebugConsole();
    }

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(L"data");
    project.SetEntrypointArguments(CommandLineArgumentsUtf8());

    AppWindow window(project);
    if (!window.Create(L"korvani", Win32Window::Point{10, 10}, Win32Window::Size{1280, 720})) {
        return EXIT_FAILURE;
    }
    window.SetQuitWhenClosed(true);

    MSG message{};
    BOOL got = 0;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // WM_QUIT carries the exit code: 0 when the window was closed, 1 when the engine ended
    // because the app's entry point failed.
    const int status = got == 0 ? static_cast<int>(message.wParam) : EXIT_FAILURE;

    ::CoUninitialize();
    return status;
}
