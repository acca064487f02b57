// One engine: the project, the loaded application library, its root view and the plug-in
// registrars. Lives on the UI thread.
#pragma once

#include "host_window_state.h"
#include "korvani/engine.h"

#include <QByteArray>
#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace platform {
class Shell;
}

namespace engine {

class RootView;

struct Registrar
{
    QByteArray name;
    class Engine *engine = nullptr;
};

class Engine
{
public:
    // nullptr (with the reason on standard error) when the properties are unusable or no
    // widget application can exist in this process.
    static std::unique_ptr<Engine> create(const UiEngineProperties *properties);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Loads the library and makes the view; the entry point runs later, in startApp().
    bool run();
    bool isRunning() const { return m_running; }
    // Runs the application's entry point if it has not run yet: once the host's set-up is over,
    // on its first request for a frame or on the event loop's first turn.
    void startApp();
    // A message of the host's top-level window.
    void handleTopLevelMessage(UiMessage message, UiWParam wparam, UiLParam lparam);
    void setViewSize(QSize size) { m_viewSize = size; }
    RootView *view() const;
    Registrar *registrar(const QByteArray &name);

    void setNextFrameCallback(UiVoidCallback callback, void *userData);
    void forceRedraw();
    void reloadFonts();

    QString assetsPath() const { return m_assets; }
    QString appLibraryPath() const { return m_appLibrary; }
    QString icuDataPath() const { return m_icuData; }
    QStringList arguments() const;

    bool ownedByController = false;

private:
    Engine() = default;
    void onFrameDrawn();
    void deliverFrame();
    void loadAssetFonts();
    void stop();

    QString m_assets;
    QString m_icuData;
    QString m_appLibrary;
    std::vector<QByteArray> m_args;
    QSize m_viewSize{1280, 720};
    QLibrary m_library;
    UiAppEntryPoint m_entry = nullptr;
    QPointer<RootView> m_view;
    std::shared_ptr<platform::Shell> m_shell;
    HostWindowState m_hostWindow;
    // Receives the entry point's call on the loop's first turn; not the view, which a failing
    // entry point deletes.
    QObject m_loopContext;
    bool m_running = false;
    bool m_entryPending = false;
    bool m_drawingNow = false;
    bool m_deliveryQueued = false;
    UiVoidCallback m_frameCallback = nullptr;
    void *m_frameUserData = nullptr;
    std::map<QByteArray, std::unique_ptr<Registrar>> m_registrars;
};

} // namespace engine
