/*
 * Paints a rating as five icon glyphs with an optional text after them, and works out the size
 * that this needs. The value is turned into star states by stars() and into text by countText(),
 * both of which depend only on their arguments. sizeHint() and paintEvent() use the same star
 * width, gap and font, so a change to one must be made in the other or the text is cut off.
 */
#include "presentation/widgets/common/star_row.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

namespace {

constexpr char16_t kStar = 0xE838;
constexpr char16_t kStarHalf = 0xE839;
constexpr char16_t kStarBorder = 0xE83A;
constexpr int kTextGap = 6;

} // namespace

StarRow::StarRow(double value, double size, int count, bool showCount, QWidget *parent)
    : QWidget(parent), m_value(value), m_size(size), m_count(count), m_showCount(showCount)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StarRow::setValue(double value, int count)
{
    m_value = value;
    m_count = count;
    // The text may become wider or narrower, and the fixed size policy makes the layout follow
    // sizeHint().
    updateGeometry();
    update();
}

QList<StarRow::Star> StarRow::stars(double value)
{
    QList<Star> result;
    // Star k is full from k and half from k - 0.5, with no rounding up. For 3.7, stars 1 to 3 are
    // full, star 4 is half (3.7 >= 3.5) and star 5 is empty.
    for (int k = 1; k <= 5; ++k)
        result.append(value >= k ? Star::Full : value >= k - 0.5 ? Star::Half : Star::Empty);
    return result;
}

QString StarRow::countText(double value, int count)
{
    // Decided by the value alone: 4 with a count of 12 gives "4.0 (12)", while 0 gives the dash
    // whatever the count.
    if (value > 0)
        return QStringLiteral("%1 (%2)").arg(QString::number(value, 'f', 1)).arg(count);
    return QStringLiteral("—");
}

QColor StarRow::starColor()
{
    return AppTheme::warning();
}

QFont StarRow::textFont() const
{
    // The text scales with the stars: a size of 16 gives 11 (11.2 rounded). The lower bound of 1
    // keeps the font size valid for tiny stars.
    return TextStyle{qMax(1, qRound(m_size * 0.7)), 400, AppTheme::inkFaint()}.font();
}

QSize StarRow::sizeHint() const
{
    const int star = qCeil(m_size);
    int width = 5 * star;
    int height = star;
    if (m_showCount) {
        const QFontMetrics metrics(textFont());
        width += kTextGap + metrics.horizontalAdvance(text()) + 1;
        height = qMax(height, metrics.height());
    }
    return {width, height};
}

void StarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int star = qCeil(m_size);
    const QList<Star> list = stars();
    for (int i = 0; i < list.size(); ++i) {
        // In a right-to-left row the first star sits at the right edge and the others follow
        // leftwards.
        const qreal x = rtl ? width() - (i + 1) * star : i * star;
        const char16_t glyph = list[i] == Star::Full   ? kStar
                               : list[i] == Star::Half ? kStarHalf
                                                       : kStarBorder;
        // A half star fills its start side, so it is mirrored in a right-to-left row.
        MaterialIcon::paint(painter, glyph, QRectF(x, (height() - star) / 2.0, star, star), star, starColor(),
                            rtl && list[i] == Star::Half);
    }
    if (m_showCount) {
        painter.setFont(textFont());
        painter.setPen(AppTheme::inkFaint());
        const int used = 5 * star + kTextGap;
        const QRect box =
            rtl ? QRect(0, 0, width() - used, height()) : QRect(used, 0, width() - used, height());
        // The side is already chosen for the direction, so AlignAbsolute stops Qt from mirroring
        // it a second time.
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         text());
    }
}
