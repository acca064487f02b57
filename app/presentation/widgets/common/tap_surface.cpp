/*
 * Turns left clicks and activation keys on a frame into one call, tap(), which emits the signal
 * and then runs the optional callback. Whether input counts is held in m_tappable and checked in
 * the mouse and key handlers, while tap() itself does not check it. The focus handlers record how
 * the focus arrived, and painting reads that to decide on the ring.
 */
#include "presentation/widgets/common/tap_surface.h"

#include "core/theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TapSurface::TapSurface(QWidget *parent) : TapSurface(nullptr, parent) {}

TapSurface::TapSurface(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab at a desk; a click does not take the focus from a field being typed in.
    setFocusPolicy(Qt::TabFocus);
}

void TapSurface::tap()
{
    // The callback may close what holds this surface: the signal goes first.
    emit tapped();
    if (m_onTap)
        m_onTap();
}

void TapSurface::setTappable(bool tappable)
{
    m_tappable = tappable;
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
}

void TapSurface::mouseReleaseEvent(QMouseEvent *event)
{
    // Moving off the surface before releasing the button cancels the tap.
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TapSurface::keyPressEvent(QKeyEvent *event)
{
    // Tested here as well as in the focus policy, because changing the policy does not take away a
    // focus already held.
    if (!m_tappable)
        return QFrame::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        // A held key taps once; its repeats are swallowed.
        if (!event->isAutoRepeat()) {
            event->accept();
            tap();
        }
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TapSurface::focusInEvent(QFocusEvent *event)
{
    // Focus that comes back for another reason, such as the window being activated, draws no ring.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QFrame::focusInEvent(event);
}

void TapSurface::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QFrame::focusOutEvent(event);
}

void TapSurface::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_keyboardFocus || !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::accentStrong(), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on its path, so an inset of 1 keeps the whole ring inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}
