/*
 * Korvani UI engine: the plain C interface a host program uses to run the application.
 *
 * The host describes a project (assets folder, ICU data file, application library and the
 * arguments for the application's entry point), creates a view controller of a size, which
 * creates and runs the engine and its view, registers the platform plug-ins, parents the view's
 * native window into its own window, forwards its top-level window messages, asks for a first
 * frame and shows its window when the engine reports it.
 *
 * Start-up order: the application's entry point never runs inside UiEngineRun or
 * UiViewControllerCreate. It runs once the host's set-up is over: when the host first asks for a
 * frame (UiViewControllerForceRedraw) or on the event loop's first turn, whichever comes first.
 * A host registers its plug-ins before either, so the entry point finds every platform service.
 *
 * Conventions
 * - Every function is called on the thread that created the engine (the UI thread).
 * - Strings are UTF-8 and NUL-terminated; the engine copies what it keeps.
 * - Handles are opaque. A handle obtained from another one (the engine or view of a controller,
 *   a registrar) is owned by the engine and lives as long as the engine does.
 * - Relative paths in a project are resolved against the folder of the running program, never
 *   against the working directory.
 * - Calling convention: the platform's C convention (UI_CALL is __cdecl on Windows).
 */
#ifndef KORVANI_ENGINE_H
#define KORVANI_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#if defined(KORVANI_ENGINE_BUILD)
#define KORVANI_ENGINE_API __declspec(dllexport)
#else
#define KORVANI_ENGINE_API __declspec(dllimport)
#endif
#define UI_CALL __cdecl
#else
#define KORVANI_ENGINE_API __attribute__((visibility("default")))
#define UI_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Native types: the Win32 ones on Windows, same-sized stand-ins elsewhere. */
#if defined(_WIN32)
typedef HWND UiNativeWindow;
typedef HMONITOR UiMonitor;
typedef UINT UiMessage;
typedef WPARAM UiWParam;
typedef LPARAM UiLParam;
typedef LRESULT UiLResult;
#else
typedef void *UiNativeWindow; /* X11 window id or platform handle, as a pointer-sized value */
typedef void *UiMonitor;      /* a screen; NULL means the primary screen */
typedef uint32_t UiMessage;
typedef uintptr_t UiWParam;
typedef intptr_t UiLParam;
typedef intptr_t UiLResult;
#endif

typedef struct UiEngine_ *UiEngineRef;
typedef struct UiViewController_ *UiViewControllerRef;
typedef struct UiView_ *UiViewRef;
typedef struct UiPluginRegistry_ *UiPluginRegistryRef;
typedef struct UiPluginRegistrar_ *UiPluginRegistrarRef;

typedef void(UI_CALL *UiVoidCallback)(void *user_data);

/*
 * The project the engine runs. Fields may be NULL: assets_path defaults to "data/ui_assets",
 * icu_data_path to "data/icudtl.dat", app_library_path to "data/app.so". The ICU data file is
 * optional (the engine carries its own text data) and is used only when it exists.
 */
typedef struct {
    size_t struct_size; /* sizeof(UiEngineProperties) */
    const char *assets_path;
    const char *icu_data_path;
    const char *app_library_path;
    int entrypoint_argc;
    const char *const *entrypoint_argv; /* arguments for the app, without the program name */
} UiEngineProperties;

/* The message the registry writes (with a line end) to standard error for an engine that is not
 * running. */
#define UI_REGISTRAR_REFUSED_MESSAGE \
    "Cannot get plugin registrar on an engine that isn't running; call Run first."
/* Written (with a line end) to standard error when a view controller cannot be made. */
#define UI_VIEW_CONTROLLER_FAILED_MESSAGE "Failed to create view controller."

/*
 * The application library exports this C symbol. The engine calls it once, on the UI thread,
 * with the project's entry-point arguments, at the moment the start-up order above gives: the
 * root view and the services of the registered plug-ins exist. It returns 0 on success. Any other
 * value (or an escaped exception) ends the engine: the reason goes to standard error, the view
 * and the services are released, no frame is reported, and the event loop ends with exit code 1
 * (UiRunEventLoop returns 1, also when called after the failure; on Windows a host's own message
 * loop receives WM_QUIT with 1).
 */
#define UI_APP_ENTRY_SYMBOL "korvani_app_main"
typedef int(UI_CALL *UiAppEntryPoint)(int argc, const char *const *argv);

/* ---- Engine ------------------------------------------------------------------------------ */

/* Creates an engine for the project (not running yet). NULL when properties are invalid. */
KORVANI_ENGINE_API UiEngineRef UI_CALL UiEngineCreate(const UiEngineProperties *properties);
/* Loads the application library, finds its entry point and creates the root view; the entry
 * point runs later (see the start-up order). Returns false (with the reason on standard error)
 * when the library or its entry point cannot be found. Running a running engine returns true. */
KORVANI_ENGINE_API bool UI_CALL UiEngineRun(UiEngineRef engine);
KORVANI_ENGINE_API bool UI_CALL UiEngineIsRunning(UiEngineRef engine);
/* Ends the engine: the root view and the platform services are released. NULL is ignored.
 * Not for an engine that belongs to a view controller: release the controller instead. */
KORVANI_ENGINE_API bool UI_CALL UiEngineDestroy(UiEngineRef engine);

/* Makes the engine re-read the installed fonts (and its own asset fonts). */
KORVANI_ENGINE_API void UI_CALL UiEngineReloadSystemFonts(UiEngineRef engine);
/* Calls callback(user_data) once, after the next frame has been drawn. A later call replaces a
 * pending one; NULL clears it. */
KORVANI_ENGINE_API void UI_CALL UiEngineSetNextFrameCallback(UiEngineRef engine,
                                                             UiVoidCallback callback,
                                                             void *user_data);
/* The registry that hands out plug-in registrars; the engine itself. */
KORVANI_ENGINE_API UiPluginRegistryRef UI_CALL UiEngineGetPluginRegistry(UiEngineRef engine);

/* ---- Plug-in registry and registrars ----------------------------------------------------- */

/* The registrar for a plug-in's registration name (the same one for the same name). For an
 * engine that is not running: writes UI_REGISTRAR_REFUSED_MESSAGE and a line end to standard
 * error and returns NULL. */
KORVANI_ENGINE_API UiPluginRegistrarRef UI_CALL
UiPluginRegistryGetRegistrarForPlugin(UiPluginRegistryRef registry, const char *plugin_name);
KORVANI_ENGINE_API const char *UI_CALL UiPluginRegistrarGetName(UiPluginRegistrarRef registrar);
KORVANI_ENGINE_API UiEngineRef UI_CALL UiPluginRegistrarGetEngine(UiPluginRegistrarRef registrar);
/* The engine's view, or NULL when the engine runs without one. */
KORVANI_ENGINE_API UiViewRef UI_CALL UiPluginRegistrarGetView(UiPluginRegistrarRef registrar);

/* ---- View controller and view ------------------------------------------------------------ */

/* Creates the engine from the project, runs it and creates its view of width x height pixels.
 * On failure writes UI_VIEW_CONTROLLER_FAILED_MESSAGE and a line end to standard error and
 * returns NULL. */
KORVANI_ENGINE_API UiViewControllerRef UI_CALL
UiViewControllerCreate(int width, int height, const UiEngineProperties *properties);
/* Releases the controller: its view and its engine end. NULL is ignored. */
KORVANI_ENGINE_API void UI_CALL UiViewControllerDestroy(UiViewControllerRef controller);
KORVANI_ENGINE_API UiEngineRef UI_CALL UiViewControllerGetEngine(UiViewControllerRef controller);
KORVANI_ENGINE_API UiViewRef UI_CALL UiViewControllerGetView(UiViewControllerRef controller);
/* Asks the engine to draw a frame now (also while the view is not yet visible). The first call
 * runs the application's entry point first, if it has not run yet. */
KORVANI_ENGINE_API void UI_CALL UiViewControllerForceRedraw(UiViewControllerRef controller);
/* Offers a message of the host's top-level window to the engine. Returns true when the engine
 * consumed it; *result then holds the value for the window procedure to return.
 * The engine reads WM_SIZE, WM_SHOWWINDOW, WM_ACTIVATE and WM_ACTIVATEAPP (consuming none) to
 * follow the window: minimised or hidden, the application is put away (Qt::ApplicationHidden);
 * shown without the focus it is inactive, still on screen. The application reads this as
 * platform::Shell::hostState(). */
KORVANI_ENGINE_API bool UI_CALL UiViewControllerHandleTopLevelWindowProc(
    UiViewControllerRef controller, UiNativeWindow hwnd, UiMessage message, UiWParam wparam,
    UiLParam lparam, UiLResult *result);

/* The view's native window, for the host to parent into its own window. */
KORVANI_ENGINE_API UiNativeWindow UI_CALL UiViewGetHwnd(UiViewRef view);
/* For hosts without a window of their own: shows the view as a top-level window with a title
 * (UTF-8), or hides it. */
KORVANI_ENGINE_API void UI_CALL UiViewShow(UiViewRef view, const char *title);
KORVANI_ENGINE_API void UI_CALL UiViewHide(UiViewRef view);

/* ---- Process-wide ------------------------------------------------------------------------ */

/* DPI of a monitor (96 when it cannot be read). */
KORVANI_ENGINE_API unsigned int UI_CALL UiGetDpiForMonitor(UiMonitor monitor);
/* Makes the engine pick up standard streams the host has redirected (for example to a console
 * opened after start). */
KORVANI_ENGINE_API void UI_CALL UiResyncOutputStreams(void);

/* For hosts without a message loop of their own: runs the engine's event loop until the last
 * shown view is closed or UiQuitEventLoop is called; returns the exit code (0 on a normal end).
 * After a quit asked while no loop ran (a failed entry point), returns its code at once. */
KORVANI_ENGINE_API int UI_CALL UiRunEventLoop(void);
KORVANI_ENGINE_API void UI_CALL UiQuitEventLoop(int exit_code);
/* Handles the pending events once, without waiting. */
KORVANI_ENGINE_API void UI_CALL UiProcessEvents(void);

#ifdef __cplusplus
}
#endif

#endif /* KORVANI_ENGINE_H */
