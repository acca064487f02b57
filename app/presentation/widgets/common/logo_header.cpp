/*
 * Draws the app's logo with rounded corners, centred in a square of m_size, and keeps a copy
 * scaled to the screen's pixels so that a repaint need not scale it again; without a logo image it
 * paints nothing.
 */
#include "presentation/widgets/common/logo_header.h"

#include "presentation/widgets/common/app_logo.h"

#include "korvani/picture.h"

#include <QPainter>

LogoHeader::LogoHeader(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedHeight(size);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Korvani"));
}

void LogoHeader::paintEvent(QPaintEvent *)
{
    const QImage &logo = AppLogo::image();
    if (logo.isNull())
        return;
    const QRectF box((width() - m_size) / 2.0, 0, m_size, m_size);
    // A logo of 400 by 200 in a box of 96 becomes 96 by 48 and sits 24 below the top.
    const QSizeF fitted = QSizeF(logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF shown(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);

    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (fitted * ratio).toSize();
    if (m_scaled.size() != pixels || m_scaled.devicePixelRatio() != ratio) {
        m_scaled = QPixmap::fromImage(picture::scaled(logo, pixels));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QBrush brush(m_scaled);
    // A pixmap brush tiles from the widget's origin; shifting it to the picture's corner keeps a
    // seam from showing inside the shape.
    brush.setTransform(QTransform::fromTranslate(shown.x(), shown.y()));
    painter.setBrush(brush);
    painter.drawRoundedRect(box.intersected(shown), cornerRadius, cornerRadius);
}

QSize LogoHeader::sizeHint() const
{
    return {m_size, m_size};
}
