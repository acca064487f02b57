/*
 * Runs the application library inside a benchmark process and gives its figures a common clock.
 * runAsLauncher() creates the engine and its view, registers the plug-ins, puts an in-memory
 * secure store in place, and only then runs the caller's set-up and the event loop. FirstPaint
 * sits on a widget as an event filter and calls back through that same loop. sinceStart() turns
 * such a moment into milliseconds since the parent's start.
 */
#include "launch.h"

#include "korvani/engine.h"
#include "korvani/platform.h"
#include "korvani/plugins.h"
#include "secure_storage_plugin.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QWidget>

namespace benchlaunch {

namespace {

void UI_CALL showWindow(void *view)
{
    UiViewShow(static_cast<UiViewRef>(view), "korvani");
}

} // namespace

qint64 sinceStart()
{
    static const qint64 start = qEnvironmentVariable("KORVANI_BENCH_START").toLongLong();
    return QDateTime::currentMSecsSinceEpoch() - start;
}

FirstPaint::FirstPaint(QWidget *screen, std::function<void()> then) : QObject(screen), m_then(std::move(then))
{
    screen->installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    // An emptied m_then marks the callback as used, so a later paint cannot queue it a second
    // time.
    if (event->type() == QEvent::Paint && m_then) {
        watched->removeEventFilter(this);
        // Queued: the moment the frame is done, not when it begins.
        QMetaObject::invokeMethod(
            this, [then = std::exchange(m_then, nullptr)] { then(); }, Qt::QueuedConnection);
    }
    // False lets the paint go on to the widget.
    return false;
}

Account seedAccount(const QString &key)
{
    QFile file(QStringLiteral(KORVANI_SEED_ACCOUNTS));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split(u' ', Qt::SkipEmptyParts);
            if (parts.size() >= 3 && parts.at(0) == key)
                return {parts.at(1), parts.at(2)};
        }
    }
    // An unknown key or a file that cannot be opened gives two empty strings.
    return {};
}

int runAsLauncher(const std::function<void()> &beforeLoop)
{
    // Named variables keep the bytes alive, because project holds bare pointers into them.
    const QByteArray library = KORVANI_APP_LIBRARY;
    const QByteArray assets = KORVANI_ASSETS;
    UiEngineProperties project{};
    project.struct_size = sizeof(project);
    project.assets_path = assets.constData();
    project.app_library_path = library.constData();
    UiViewControllerRef controller = UiViewControllerCreate(1280, 720, &project);
    if (!controller)
        return 1;
    UiEngineRef engine = UiViewControllerGetEngine(controller);
    UiRegisterPlatformPlugins(UiEngineGetPluginRegistry(engine));
    platform::install<platform::SecureStore>(std::make_shared<plugins::MemoryStore>());
    beforeLoop();
    UiEngineSetNextFrameCallback(engine, showWindow, UiViewControllerGetView(controller));
    UiViewControllerForceRedraw(controller);
    const int status = UiRunEventLoop();
    UiViewControllerDestroy(controller);
    return status;
}

} // namespace benchlaunch
