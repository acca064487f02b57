#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

class NetworkImage;

// A picture from the network, fitted inside the view at first; the wheel zooms it (1x to 5x) about
// the pointer and a drag pans it, never past its edges. The one zoom of every picture viewer.
class PictureZoomView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureZoomView(const QString &imageUrl, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom, QPointF anchor);
    NetworkImage *image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void place();

    NetworkImage *m_image;
    double m_zoom = 1;
    QPointF m_offset;
    QPointF m_dragFrom;
};
