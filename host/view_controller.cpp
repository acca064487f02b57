/*
 * Wraps the engine's view-controller handle. The constructor packs the project's paths and
 * arguments into a properties struct, creates the controller and keeps the engine and view it
 * reports. When creation fails all three handles stay null, so a caller must check them before
 * use, while redraws do nothing and window messages are reported as not handled.
 */
#include "view_controller.h"

#include <string>
#include <vector>

ViewController::ViewController(int width, int height, const EngineProject &project)
{
    // The pointers borrow strings held by the project, so both the project and this array must
    // stay unchanged until the create call returns.
    std::vector<const char *> argv;
    argv.reserve(project.EntrypointArguments().size());
    for (const std::string &argument : project.EntrypointArguments()) {
        argv.push_back(argument.c_str());
    }
    UiEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = project.AssetsPath().c_str();
    properties.icu_data_path = project.IcuDataPath().c_str();
    properties.app_library_path = project.AppLibraryPath().c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();

    // The engine reports its own failure on standard error.
    m_controller = UiViewControllerCreate(width, height, &properties);
    if (m_controller == nullptr) {
        return;
    }
    m_engine = UiViewControllerGetEngine(m_controller);
    m_view = UiViewControllerGetView(m_controller);
}

ViewController::~ViewController()
{
    UiViewControllerDestroy(m_controller);
}

void ViewController::ForceRedraw()
{
    if (m_controller != nullptr) {
        UiViewControllerForceRedraw(m_controller);
    }
}

std::optional<LRESULT> ViewController::HandleTopLevelWindowProc(HWND window, UINT message,
                                                                WPARAM wparam, LPARAM lparam)
{
    if (m_controller == nullptr) {
        return std::nullopt;
    }
    LRESULT result = 0;
    if (UiViewControllerHandleTopLevelWindowProc(m_controller, window, message, wparam, lparam,
                                                 &result)) {
        // A result of 0 is still an answer; only an empty optional says the engine left the
        // message alone.
        return result;
    }
    return std::nullopt;
}
