// One engine: the project, the loaded application library, its root view and the plug-in
// registrars. Lives on the UI thread.
#pragma once

#include "korvani/engine.h"

#include <QByteArray>
#include <QLibrary>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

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

    bool run();
    bool isRunning() const { return m_running; }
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
    QPointer<RootView> m_view;
    bool m_running = false;
    bool m_drawingNow = false;
    bool m_deliveryQueued = false;
    UiVoidCallback m_frameCallback = nullptr;
    void *m_frameUserData = nullptr;
    std::map<QByteArray, std::unique_ptr<Registrar>> m_registrars;
};

} // namespace engine
