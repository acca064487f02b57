/*
 * Builds the engine's view once the native window exists, and offers incoming messages to the
 * engine before the base window. Creation runs in a fixed order: controller, plug-ins, content
 * window, frame callback, first redraw. The window stays hidden until that callback shows it.
 */
#include "app_window.h"

#include <korvani/plugins.h>

AppWindow::AppWindow(const EngineProject &project) : m_project(project) {}

AppWindow::~AppWindow()
{
    m_viewController.reset();
}

bool AppWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }

    const RECT area = ClientArea();
    m_viewController = std::make_unique<ViewController>(area.right - area.left,
                                                        area.bottom - area.top, m_project);
    if (m_viewController->engine() == nullptr || m_viewController->view() == nullptr) {
        return false;
    }

    // Must come before the redraw below: the first frame request starts the app, which looks its
    // plug-ins up.
    UiRegisterPlatformPlugins(UiEngineGetPluginRegistry(m_viewController->engine()));
    SetContentWindow(UiViewGetHwnd(m_viewController->view()));

    // Shown only once the engine has something to show, so the user never sees an empty frame.
    UiEngineSetNextFrameCallback(
        m_viewController->engine(),
        [](void *window) { static_cast<AppWindow *>(window)->Show(); }, this);
    // Requested after the callback is set, so this frame can deliver it.
    m_viewController->ForceRedraw();
    return true;
}

void AppWindow::OnWindowDestroyed()
{
    // The controller goes before the base class finishes the teardown; with the pointer null,
    // later messages skip the engine.
    if (m_viewController) {
        m_viewController = nullptr;
    }
    Win32Window::OnWindowDestroyed();
}

LRESULT AppWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (m_viewController) {
        // A message the engine answers ends here: neither the font reload nor the base window sees
        // it.
        if (const std::optional<LRESULT> result =
                m_viewController->HandleTopLevelWindowProc(window, message, wparam, lparam)) {
            return *result;
        }
    }

    if (message == WM_FONTCHANGE && m_viewController) {
        UiEngineReloadSystemFonts(m_viewController->engine());
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
