#include "event_loop.h"

#include "native.h"

#include <QApplication>

#include <optional>
#include <utility>

namespace engine {

namespace {
int g_running = 0;
std::optional<int> g_pendingQuit;
} // namespace

int runEventLoop()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 1;
    if (g_pendingQuit)
        return *std::exchange(g_pendingQuit, std::nullopt);
    ++g_running;
    const int code = QApplication::exec();
    --g_running;
    return code;
}

void quitEventLoop(int code)
{
    if (g_running > 0) {
        QCoreApplication::exit(code);
        return;
    }
    // Not QCoreApplication::exit here: with no loop running it would make every later local
    // event loop return at once.
    g_pendingQuit = code;
    native::quitHostLoop(code);
}

} // namespace engine
