#include "presentation/widgets/common/material_icon.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QRectF>

namespace MaterialIcon {

void paint(QPainter &painter, char16_t glyph, const QRectF &box, int size, const QColor &color, bool mirrored)
{
    painter.save();
    painter.setFont(AppTheme::iconFont(size));
    painter.setPen(color);
    if (mirrored) {
        const QPointF centre = box.center();
        painter.translate(centre);
        painter.scale(-1, 1);
        painter.translate(-centre);
    }
    painter.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
    painter.restore();
}

QPixmap pixmap(char16_t glyph, int size, const QColor &color, qreal devicePixelRatio, bool mirrored)
{
    QPixmap picture(QSize(size, size) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, glyph, QRectF(0, 0, size, size), size, color, mirrored);
    return picture;
}

QLabel *label(char16_t glyph, int size, const QColor &color)
{
    auto *sign = new QLabel;
    sign->setPixmap(pixmap(glyph, size, color));
    sign->setFixedSize(size, size);
    sign->setProperty("glyph", int(glyph));
    sign->setStyleSheet(QStringLiteral("background: transparent;"));
    return sign;
}

QIcon icon(char16_t glyph, int size, const QColor &normal, const QColor &disabled)
{
    QIcon result;
    result.addPixmap(pixmap(glyph, size, normal), QIcon::Normal);
    result.addPixmap(pixmap(glyph, size, disabled), QIcon::Disabled);
    return result;
}

} // namespace MaterialIcon
