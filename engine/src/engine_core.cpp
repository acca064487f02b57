#include "engine_core.h"

#include "event_loop.h"
#include "korvani/platform.h"
#include "project_paths.h"
#include "root_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>

#ifdef KORVANI_ENGINE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

namespace {

// Rows of the view drawn at a time while it is hidden.
constexpr int kHiddenFrameBand = 128;

int g_engineCount = 0;
QApplication *g_ownedApp = nullptr;
int g_argc = 1;
char g_arg0[] = "korvani";
char *g_argv[] = {g_arg0, nullptr};

void writeError(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// fontconfig reads its configuration and caches (tens of files) on first use, which the first
// font registered waits for: done on a worker while Qt starts, it is ready by then.
std::future<void> &fontConfigReady()
{
    static std::future<void> ready;
    return ready;
}

void startFontConfig()
{
#ifdef KORVANI_ENGINE_FONTCONFIG
    if (fontConfigReady().valid())
        return;
    try {
        fontConfigReady() = std::async(std::launch::async, [] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt sets fontconfig up on first use as ever.
    }
#endif
}

void waitForFontConfig()
{
    if (fontConfigReady().valid())
        fontConfigReady().wait();
}

bool ensureApplication()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    if (QCoreApplication::instance()) {
        writeError(QStringLiteral("The engine needs a widget application; this process has "
                                  "another kind."));
        return false;
    }
    startFontConfig();
    g_ownedApp = new QApplication(g_argc, g_argv);
    return true;
}

class EngineShell final : public platform::Shell
{
public:
    EngineShell(QWidget *root, QString assets, QStringList args)
        : m_root(root), m_assets(std::move(assets)), m_args(std::move(args))
    {
    }
    QWidget *rootView() const override { return m_root; }
    QString assetsPath() const override { return m_assets; }
    QStringList arguments() const override { return m_args; }

private:
    QPointer<QWidget> m_root;
    QString m_assets;
    QStringList m_args;
};

} // namespace

std::unique_ptr<Engine> Engine::create(const UiEngineProperties *p)
{
    constexpr size_t needed = offsetof(UiEngineProperties, entrypoint_argv) + sizeof(p->entrypoint_argv);
    if (!p || p->struct_size < needed || p->entrypoint_argc < 0
        || (p->entrypoint_argc > 0 && !p->entrypoint_argv)) {
        writeError(QStringLiteral("Invalid engine properties."));
        return nullptr;
    }
    if (!ensureApplication())
        return nullptr;
    std::unique_ptr<Engine> e(new Engine);
    ++g_engineCount;
    auto str = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
    e->m_assets = resolveProjectPath(str(p->assets_path), QStringLiteral("data/ui_assets"));
    e->m_icuData = resolveProjectPath(str(p->icu_data_path), QStringLiteral("data/icudtl.dat"));
    e->m_appLibrary = resolveProjectPath(str(p->app_library_path), QStringLiteral("data/app.so"));
    for (int i = 0; i < p->entrypoint_argc; ++i)
        e->m_args.emplace_back(p->entrypoint_argv[i] ? p->entrypoint_argv[i] : "");
    return e;
}

Engine::~Engine()
{
    stop();
    if (--g_engineCount == 0 && g_ownedApp) {
        delete g_ownedApp;
        g_ownedApp = nullptr;
    }
}

void Engine::stop()
{
    m_running = false;
    m_entryPending = false;
    m_frameCallback = nullptr;
    m_shell.reset();
    delete m_view.data();
    // Services may hold the view or the engine's project: they end with the engine.
    platform::uninstallAll();
    m_registrars.clear();
    // The library stays loaded: objects it made may still be queued for deletion.
}

QStringList Engine::arguments() const
{
    QStringList out;
    for (const QByteArray &a : m_args)
        out << QString::fromUtf8(a);
    return out;
}

RootView *Engine::view() const
{
    return m_view.data();
}

bool Engine::run()
{
    if (m_running)
        return true;
    if (!QFileInfo::exists(m_appLibrary)) {
        writeError(QStringLiteral("Application library not found: %1").arg(m_appLibrary));
        return false;
    }
    m_library.setFileName(m_appLibrary);
    if (!m_library.load()) {
        writeError(QStringLiteral("Cannot load the application library: %1").arg(m_library.errorString()));
        return false;
    }
    auto entry = reinterpret_cast<UiAppEntryPoint>(m_library.resolve(UI_APP_ENTRY_SYMBOL));
    if (!entry) {
        writeError(QStringLiteral("The application library has no entry point %1.")
                       .arg(QLatin1String(UI_APP_ENTRY_SYMBOL)));
        return false;
    }

    m_view = new RootView([this] { onFrameDrawn(); });
    m_view->resize(m_viewSize);
    waitForFontConfig();
    loadAssetFonts();
    m_shell = std::make_shared<EngineShell>(m_view, m_assets, arguments());
    m_shell->setHostState(m_hostWindow.state());
    platform::install<platform::Shell>(m_shell);
    m_running = true;

    // Not now: the host registers its plug-ins after this returns, and the app looks them up.
    m_entry = entry;
    m_entryPending = true;
    QMetaObject::invokeMethod(
        &m_loopContext, [this] { startApp(); }, Qt::QueuedConnection);
    return true;
}

void Engine::startApp()
{
    if (!m_entryPending)
        return;
    m_entryPending = false;
    std::vector<const char *> argv;
    for (const QByteArray &a : m_args)
        argv.push_back(a.constData());
    argv.push_back(nullptr);
    int status = -1;
    try {
        status = m_entry(static_cast<int>(m_args.size()), argv.data());
    } catch (const std::exception &ex) {
        writeError(
            QStringLiteral("The application's entry point failed: %1").arg(QString::fromUtf8(ex.what())));
    } catch (...) {
        writeError(QStringLiteral("The application's entry point failed."));
    }
    if (status == 0)
        return;
    if (status != -1)
        writeError(QStringLiteral("The application's entry point returned %1.").arg(status));
    // The host may already wait for a first frame that will never come: end its loop.
    stop();
    quitEventLoop(1);
}

void Engine::handleTopLevelMessage(UiMessage message, UiWParam wparam, UiLParam lparam)
{
    if (m_hostWindow.apply(message, wparam, lparam) && m_shell)
        m_shell->setHostState(m_hostWindow.state());
}

Registrar *Engine::registrar(const QByteArray &name)
{
    auto &slot = m_registrars[name];
    if (!slot)
        slot.reset(new Registrar{name, this});
    return slot.get();
}

void Engine::setNextFrameCallback(UiVoidCallback callback, void *userData)
{
    m_frameCallback = callback;
    m_frameUserData = userData;
}

void Engine::onFrameDrawn()
{
    // Never call the host while a frame is being painted: deliver once the paint is over.
    if (m_drawingNow || m_deliveryQueued || !m_frameCallback || !m_view)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(
        m_view.data(), [this] {
            m_deliveryQueued = false;
            deliverFrame();
        },
        Qt::QueuedConnection);
}

void Engine::deliverFrame()
{
    UiVoidCallback cb = m_frameCallback;
    void *data = m_frameUserData;
    m_frameCallback = nullptr;
    m_frameUserData = nullptr;
    if (cb)
        cb(data);
}

void Engine::forceRedraw()
{
    // The first frame shows what the app made, never the empty view.
    startApp();
    if (!m_view)
        return;
    m_drawingNow = true;
    if (m_view->isVisible()) {
        m_view->repaint();
    } else {
        // Draw the hidden view into an image: layout and painting run exactly as on screen. One
        // band at a time into a small image: a full-size one, made only to be thrown away, costs
        // a page fault for each of its fresh pages.
        const qreal dpr = m_view->devicePixelRatioF();
        const QSize size = m_view->size();
        const int band = std::min(size.height(), kHiddenFrameBand);
        QImage frame(QSize(size.width(), band) * dpr, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(dpr);
        for (int top = 0; top < size.height(); top += band) {
            frame.fill(Qt::transparent);
            m_view->render(&frame, QPoint(), QRegion(0, top, size.width(), band));
        }
    }
    m_drawingNow = false;
    deliverFrame();
}

void Engine::loadAssetFonts()
{
    const QDir fonts(m_assets + QStringLiteral("/fonts"));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                              QDir::Files, QDir::Name);
    for (const QString &f : files)
        QFontDatabase::addApplicationFont(fonts.absoluteFilePath(f));
}

void Engine::reloadFonts()
{
    // Removing application fonts makes Qt drop its font cache and read the system fonts again.
    QFontDatabase::removeAllApplicationFonts();
    loadAssetFonts();
}

} // namespace engine
