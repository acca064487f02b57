#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

class NetworkImage;

// A payment receipt in a view that zooms with the wheel (1x to 5x) and pans by dragging.
class OrderDetailsZoomView : public QWidget
{
    Q_OBJECT
public:
    explicit OrderDetailsZoomView(const QString &imageUrl, QWidget *parent = nullptr);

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
