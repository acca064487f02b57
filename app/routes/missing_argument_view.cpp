/*
 * Paints nothing and uses its first paint event as the signal to go back.
 */
#include "routes/missing_argument_view.h"

#include "kit/router.h"

#include <QPointer>
#include <QTimer>

MissingArgumentView::MissingArgumentView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MissingArgumentView"));
}

void MissingArgumentView::paintEvent(QPaintEvent *)
{
    if (m_leaving)
        return;
    // Set before the timer starts, so further paints do not queue a second back().
    m_leaving = true;
    // After the frame: closing the route deletes this view.
    QTimer::singleShot(0, this, [self = QPointer<MissingArgumentView>(this)] {
        // Another screen may have opened meanwhile; going back then would close that one.
        kit::Router &router = kit::Router::instance();
        if (self && router.currentScreen() == self.data())
            router.back();
    });
}
