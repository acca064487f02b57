/*
 * Shows a receipt in a dialog and keeps the picture's size at the viewport's size times m_zoom.
 * The wheel and resizes go through setZoom(), while a drag moves the scroll bars.
 */
#include "presentation/screens/shop/receipt_viewer.h"

#include "presentation/widgets/common/network_image.h"

#include "kit/overlay.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

ReceiptViewer::ReceiptViewer(const QString &url, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("receiptViewer"));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("#receiptViewer, #receiptViewer > QWidget { background: transparent; }"));
    setAlignment(Qt::AlignCenter);
    m_image = new NetworkImage;
    m_image->setObjectName(QStringLiteral("receiptImage"));
    m_image->setFit(NetworkImage::Fit::Contain);
    m_image->setStateBoxMaximum(NetworkImage::viewerStateBox);
    m_image->setUrl(url);
    setWidget(m_image);
    // The picture's size is left to setZoom(); a resizable widget would be fitted to the viewport
    // by the scroll area.
    setWidgetResizable(false);
}

QCoro::Task<> ReceiptViewer::show(QString url)
{
    kit::DialogOptions options;
    options.horizontalInset = 8;
    options.verticalInset = 8;
    auto *viewer = new ReceiptViewer(url);
    // 16 is the 8-pixel inset on both sides.
    if (QWidget *host = kit::Overlay::instance().host())
        viewer->setFixedSize(host->width() - 16, host->height() - 16);
    co_await kit::Overlay::instance().dialog(viewer, options);
}

// Clamped to 1 to 5: at 1.25 a 400 by 600 viewport gives a 500 by 750 picture.
void ReceiptViewer::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 1.0, 5.0);
    m_image->resize(viewport()->size() * m_zoom);
}

void ReceiptViewer::wheelEvent(QWheelEvent *event)
{
    // 1.25 and 0.8 cancel out, so a step in and a step out restore the zoom unless a limit cut one
    // short.
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
}

void ReceiptViewer::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position().toPoint();
}

void ReceiptViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint now = event->position().toPoint();
    const QPoint step = now - m_dragFrom;
    m_dragFrom = now;
    // Subtracted so that the picture follows the pointer.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - step.y());
}

void ReceiptViewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    setZoom(m_zoom);
}
