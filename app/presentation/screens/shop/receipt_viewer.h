#pragma once

#include <QCoroTask>
#include <QScrollArea>

class NetworkImage;

// A receipt picture over the screen: fitted inside the column at first, the wheel zooms it and
// the scroll bars (or a drag) move it. Closes like any dialog.
class ReceiptViewer : public QScrollArea
{
    Q_OBJECT
public:
    explicit ReceiptViewer(const QString &url, QWidget *parent = nullptr);

    static QCoro::Task<> show(QString url);

    NetworkImage *image() const { return m_image; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NetworkImage *m_image;
    double m_zoom = 1;
    QPoint m_dragFrom;
};
