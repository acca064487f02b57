#pragma once

#include "engine_project.h"

#include <korvani/engine.h>

#include <optional>

// Owns the engine's view controller: the engine and its view live as long as this object.
class ViewController
{
public:
    ViewController(int width, int height, const EngineProject &project);
    ~ViewController();

    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    UiEngineRef engine() const { return m_engine; }
    UiViewRef view() const { return m_view; }

    void ForceRedraw();
    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam);

private:
    UiViewControllerRef m_controller = nullptr;
    UiEngineRef m_engine = nullptr;
    UiViewRef m_view = nullptr;
};
