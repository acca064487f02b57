// The C functions of korvani/engine.h over the engine classes.
#include "korvani/engine.h"

#include "engine_core.h"
#include "event_loop.h"
#include "native.h"
#include "root_view.h"

#include <QApplication>

#include <cstdio>
#include <iostream>

using engine::Engine;
using engine::Registrar;

// The controller handle is a pointer to this struct, which is the sole owner of its engine:
// deleting the struct destroys the engine. UiViewControllerCreate builds it only around an engine
// that has run, so the functions below check the controller for null but not its engine.
struct UiViewController_
{
    std::unique_ptr<Engine> engine;
};

namespace {

// An engine handle is the Engine's own address under an opaque type. Nothing is checked at run
// time, so a handle must be cast back to exactly the type it was made from; null stays null.
Engine *toEngine(UiEngineRef ref)
{
    return reinterpret_cast<Engine *>(ref);
}

UiEngineRef toRef(Engine *e)
{
    return reinterpret_cast<UiEngineRef>(e);
}

UiViewRef toViewRef(engine::RootView *v)
{
    return reinterpret_cast<UiViewRef>(v);
}

engine::RootView *toView(UiViewRef ref)
{
    return reinterpret_cast<engine::RootView *>(ref);
}

void writeLine(const char *text)
{
    // Flushed at once, so the line is out even when stderr has been redirected to a buffered
    // stream.
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

extern "C" {

UiEngineRef UI_CALL UiEngineCreate(const UiEngineProperties *properties)
{
    // release() passes ownership to the host, which gives it back through UiEngineDestroy. An
    // empty result becomes a NULL handle.
    return toRef(Engine::create(properties).release());
}

bool UI_CALL UiEngineRun(UiEngineRef engine)
{
    return engine && toEngine(engine)->run();
}

bool UI_CALL UiEngineIsRunning(UiEngineRef engine)
{
    return engine && toEngine(engine)->isRunning();
}

// NULL counts as success because there is nothing to end. An engine held by a controller is
// refused with false: deleting it here would leave the controller's unique_ptr to delete it a
// second time.
bool UI_CALL UiEngineDestroy(UiEngineRef engine)
{
    if (!engine)
        return true;
    if (toEngine(engine)->ownedByController)
        return false;
    delete toEngine(engine);
    return true;
}

void UI_CALL UiEngineReloadSystemFonts(UiEngineRef engine)
{
    if (engine)
        toEngine(engine)->reloadFonts();
}

void UI_CALL UiEngineSetNextFrameCallback(UiEngineRef engine, UiVoidCallback callback, void *user_data)
{
    if (engine)
        toEngine(engine)->setNextFrameCallback(callback, user_data);
}

UiPluginRegistryRef UI_CALL UiEngineGetPluginRegistry(UiEngineRef engine)
{
    // The registry is the engine's address under another type, and
    // UiPluginRegistryGetRegistrarForPlugin casts it straight back to Engine, so the two casts
    // must change together.
    return reinterpret_cast<UiPluginRegistryRef>(engine);
}

UiPluginRegistrarRef UI_CALL UiPluginRegistryGetRegistrarForPlugin(UiPluginRegistryRef registry,
                                                                   const char *plugin_name)
{
    Engine *e = reinterpret_cast<Engine *>(registry);
    // A null registry is answered like an engine that is not running, with the same message. A
    // null plug-in name is looked up as the empty name.
    if (!e || !e->isRunning()) {
        writeLine(UI_REGISTRAR_REFUSED_MESSAGE);
        return nullptr;
    }
    return reinterpret_cast<UiPluginRegistrarRef>(e->registrar(QByteArray(plugin_name ? plugin_name : "")));
}

const char *UI_CALL UiPluginRegistrarGetName(UiPluginRegistrarRef registrar)
{
    // The text belongs to the registrar's byte array, so the caller must not free it or use it
    // after the registrar is gone.
    return registrar ? reinterpret_cast<Registrar *>(registrar)->name.constData() : nullptr;
}

UiEngineRef UI_CALL UiPluginRegistrarGetEngine(UiPluginRegistrarRef registrar)
{
    return registrar ? toRef(reinterpret_cast<Registrar *>(registrar)->engine) : nullptr;
}

UiViewRef UI_CALL UiPluginRegistrarGetView(UiPluginRegistrarRef registrar)
{
    return registrar ? toViewRef(reinterpret_cast<Registrar *>(registrar)->engine->view()) : nullptr;
}

UiViewControllerRef UI_CALL UiViewControllerCreate(int width, int height,
                                                   const UiEngineProperties *properties)
{
    std::unique_ptr<Engine> e;
    // A size such as 0 x 600 creates no engine and falls through to the common failure message.
    if (width > 0 && height > 0)
        e = Engine::create(properties);
    if (e) {
        // Both settings precede run(), which creates the root view. If run() fails, `e` still owns
        // the engine and destroys it on return.
        e->ownedByController = true;
        e->setViewSize(QSize(width, height));
        if (e->run())
            return new UiViewController_{std::move(e)};
    }
    writeLine(UI_VIEW_CONTROLLER_FAILED_MESSAGE);
    return nullptr;
}

void UI_CALL UiViewControllerDestroy(UiViewControllerRef controller)
{
    delete controller;
}

UiEngineRef UI_CALL UiViewControllerGetEngine(UiViewControllerRef controller)
{
    return controller ? toRef(controller->engine.get()) : nullptr;
}

UiViewRef UI_CALL UiViewControllerGetView(UiViewControllerRef controller)
{
    return controller ? toViewRef(controller->engine->view()) : nullptr;
}

void UI_CALL UiViewControllerForceRedraw(UiViewControllerRef controller)
{
    if (controller)
        controller->engine->forceRedraw();
}

bool UI_CALL UiViewControllerHandleTopLevelWindowProc(UiViewControllerRef controller, UiNativeWindow,
                                                      UiMessage message, UiWParam wparam, UiLParam lparam,
                                                      UiLResult *result)
{
    // Read, never consumed: the host's window handles its own messages as well.
    if (controller)
        controller->engine->handleTopLevelMessage(message, wparam, lparam);
    // Zeroed even though nothing is consumed, so a host that reads it anyway finds a defined
    // value.
    if (result)
        *result = 0;
    return false;
}

UiNativeWindow UI_CALL UiViewGetHwnd(UiViewRef view)
{
    if (!view)
        return UiNativeWindow{};
    // winId() makes Qt create the native window if the view has none yet.
    return reinterpret_cast<UiNativeWindow>(toView(view)->winId());
}

void UI_CALL UiViewShow(UiViewRef view, const char *title)
{
    if (!view)
        return;
    // Set before show(), so the window appears with its title; a null title keeps the current one.
    if (title)
        toView(view)->setWindowTitle(QString::fromUtf8(title));
    toView(view)->show();
}

void UI_CALL UiViewHide(UiViewRef view)
{
    if (view)
        toView(view)->hide();
}

unsigned int UI_CALL UiGetDpiForMonitor(UiMonitor monitor)
{
    const unsigned int dpi = engine::native::monitorDpi(reinterpret_cast<void *>(monitor));
    // Zero stands for an unreadable monitor: 144 is returned as 144, 0 becomes 96.
    return dpi ? dpi : 96;
}

void UI_CALL UiResyncOutputStreams(void)
{
    // The C streams were reopened by the host; the C++ streams write through them, but may carry
    // an error state from writes made while no stream was attached.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
    std::fflush(stdout);
    std::fflush(stderr);
}

int UI_CALL UiRunEventLoop(void)
{
    return engine::runEventLoop();
}

void UI_CALL UiQuitEventLoop(int exit_code)
{
    engine::quitEventLoop(exit_code);
}

void UI_CALL UiProcessEvents(void)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // extern "C"
