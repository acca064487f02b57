/*
 * Reads a monitor's DPI from Qt's screen list.
 */
#include "native.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace engine::native {

unsigned int monitorDpi(void *monitor)
{
    if (!qGuiApp)
        return 0;
    QScreen *screen = QGuiApplication::primaryScreen();
    for (QScreen *s : QGuiApplication::screens()) {
        // The handle is only compared, never dereferenced; one that matches no screen leaves the
        // primary screen chosen.
        if (static_cast<void *>(s) == monitor)
            screen = s;
    }
    return screen ? static_cast<unsigned int>(qRound(screen->logicalDotsPerInch())) : 0;
}

void quitHostLoop(int) {}

} // namespace engine::native
