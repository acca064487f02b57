// korvani: the Linux program. It runs the engine with the project under "data" beside itself,
// registers the platform plug-ins and shows the window on the engine's first frame.
#include "korvani/engine.h"
#include "korvani/plugins.h"

#include <vector>

namespace {

void UI_CALL showWindow(void *view)
{
    UiViewShow(static_cast<UiViewRef>(view), "korvani");
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<const char *> args(argv + 1, argv + argc);
    UiEngineProperties project{};
    project.struct_size = sizeof(project);
    project.assets_path = "data/ui_assets";
    project.icu_data_path = "data/icudtl.dat";
    project.app_library_path = "data/app.so";
    project.entrypoint_argc = static_cast<int>(args.size());
    project.entrypoint_argv = args.data();

    UiViewControllerRef controller = UiViewControllerCreate(1280, 720, &project);
    if (!controller)
        return 1;
    UiEngineRef engine = UiViewControllerGetEngine(controller);
    UiViewRef view = UiViewControllerGetView(controller);
    if (!engine || !view) {
        UiViewControllerDestroy(controller);
        return 1;
    }
    UiRegisterPlatformPlugins(UiEngineGetPluginRegistry(engine));
    UiEngineSetNextFrameCallback(engine, showWindow, view);
    UiViewControllerForceRedraw(controller);
    const int status = UiRunEventLoop();
    UiViewControllerDestroy(controller);
    return status;
}
