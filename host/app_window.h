#pragma once

#include "engine_project.h"
#include "view_controller.h"
#include "win32_window.h"

#include <memory>

// The main window: shows the engine's view, registers the platform plug-ins and lets the engine
// see every top-level message first.
class AppWindow : public Win32Window
{
public:
    explicit AppWindow(const EngineProject &project);
    ~AppWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    EngineProject m_project;
    std::unique_ptr<ViewController> m_viewController;
};
