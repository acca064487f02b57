/*
 * Two values describe the view: a zoom factor and the offset of the picture's top-left corner.
 * Wheel, drag and resize change them or the view's size, then place() limits the offset and gives
 * the child image its geometry.
 */
#include "presentation/widgets/common/picture_zoom_view.h"

#include "presentation/widgets/common/network_image.h"

#include <QMouseEvent>
#include <QWheelEvent>

PictureZoomView::PictureZoomView(const QString &imageUrl, QWidget *parent)
    : QWidget(parent), m_image(new NetworkImage(this))
{
    setMinimumSize(300, 420);
    m_image->setFit(NetworkImage::Fit::Contain);
    m_image->setStateBoxMaximum(NetworkImage::viewerStateBox);
    m_image->setUrl(imageUrl);
    setCursor(Qt::OpenHandCursor);
}

void PictureZoomView::setZoom(double zoom, QPointF anchor)
{
    const double next = qBound(1.0, zoom, 5.0);
    // Keep the point under the anchor where it is.
    m_offset = anchor - (anchor - m_offset) * (next / m_zoom);
    // Stored after the offset, which needs the old factor: from 1 to 1.25 about x = 100, an offset
    // of 0 becomes -25.
    m_zoom = next;
    place();
}

void PictureZoomView::place()
{
    const QSizeF size = QSizeF(this->size()) * m_zoom;
    // The zoom is at least 1, so the lower bound is never above 0: a view 300 wide at zoom 2
    // allows -300 to 0.
    m_offset.setX(qBound(width() - size.width(), m_offset.x(), 0.0));
    m_offset.setY(qBound(height() - size.height(), m_offset.y(), 0.0));
    m_image->setGeometry(QRectF(m_offset, size).toRect());
}

void PictureZoomView::resizeEvent(QResizeEvent *)
{
    place();
}

void PictureZoomView::wheelEvent(QWheelEvent *event)
{
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8), event->position());
    event->accept();
}

void PictureZoomView::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void PictureZoomView::mouseMoveEvent(QMouseEvent *event)
{
    m_offset += event->position() - m_dragFrom;
    m_dragFrom = event->position();
    place();
}
