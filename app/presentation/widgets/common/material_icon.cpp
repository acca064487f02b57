#include "presentation/widgets/common/material_icon.h"

#include "core/theme/app_theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRectF>

namespace MaterialIcon {

namespace {

// What makes one picture, or one icon (the picture's colour is the normal one, `disabled` that of
// its disabled look).
struct GlyphKey
{
    char16_t glyph;
    int size;
    QRgb color;
    QRgb disabled;
    qreal devicePixelRatio;
    bool mirrored;

    friend bool operator==(const GlyphKey &, const GlyphKey &) = default;
    friend size_t qHash(const GlyphKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.glyph, key.size, key.color, key.disabled, key.devicePixelRatio,
                          key.mirrored);
    }
};

// Every picture drawn so far (and every icon made of them), kept for the life of the application.
// An icon scaled or tinted for a button is cached by Qt under its source picture's key: drawn
// afresh for every screen, each opening would add entries that nothing asks for again (about a
// megabyte per hundred tab switches) until Qt's whole cache is full. The same picture each time
// reuses them.
template<typename Made> QHash<GlyphKey, Made> &made()
{
    static QHash<GlyphKey, Made> *table = [] {
        auto *kept = new QHash<GlyphKey, Made>;
        // Pictures go before the application that made them.
        qAddPostRoutine([] { made<Made>().clear(); });
        return kept;
    }();
    return *table;
}

QPixmap draw(char16_t glyph, int size, const QColor &color, qreal devicePixelRatio, bool mirrored)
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

} // namespace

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
    const GlyphKey key{glyph, size, color.rgba(), 0, devicePixelRatio, mirrored};
    QHash<GlyphKey, QPixmap> &drawn = made<QPixmap>();
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    return *drawn.insert(key, draw(glyph, size, color, devicePixelRatio, mirrored));
}

QLabel *label(char16_t glyph, int size, const QColor &color, bool mirrored)
{
    auto *sign = new QLabel;
    sign->setTextFormat(Qt::PlainText);
    sign->setPixmap(pixmap(glyph, size, color, 2.0, mirrored));
    sign->setFixedSize(size, size);
    sign->setProperty("glyph", int(glyph));
    sign->setStyleSheet(QStringLiteral("background: transparent;"));
    return sign;
}

QIcon icon(char16_t glyph, int size, const QColor &normal, const QColor &disabled)
{
    const GlyphKey key{glyph, size, normal.rgba(), disabled.rgba(), 2.0, false};
    QHash<GlyphKey, QIcon> &icons = made<QIcon>();
    if (const auto found = icons.constFind(key); found != icons.cend())
        return *found;
    QIcon result;
    result.addPixmap(pixmap(glyph, size, normal), QIcon::Normal);
    result.addPixmap(pixmap(glyph, size, disabled), QIcon::Disabled);
    return *icons.insert(key, result);
}

} // namespace MaterialIcon
