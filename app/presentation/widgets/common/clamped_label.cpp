/*
 * Shows wrapped text in a limited number of lines and ends the last one with an ellipsis when text
 * is left over. visibleLines() does the wrapping for both heightForWidth() and paintEvent(), so
 * the height asked for matches what is drawn. Nothing is cached: the lines are worked out again
 * from the text, font, width and direction on each call. Changes that affect the height must
 * therefore call updateGeometry().
 */
#include "presentation/widgets/common/clamped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

// A limit below 1 is raised to 1, so there is a last line to put the ellipsis on.
ClampedLabel::ClampedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() just when the policy has this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ClampedLabel::setAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped. The side does not affect the height, so a repaint is enough.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QStringList ClampedLabel::visibleLines(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    // Line breaks in the text count as spaces: the line budget is for the wrapped text.
    QString text = m_text;
    text.replace(u'\n', u' ');
    QTextLayout layout(text, font());
    QTextOption option;
    // A word wider than the label is broken inside, so it does not run over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(textDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line ends, so it must be set before the length is read.
        line.setLineWidth(width);
        const int start = line.textStart();
        const int end = start + line.textLength();
        // With two lines allowed and 50 characters, a second line covering 20 to 38 stops short of
        // the end, so everything from 20 on is elided to the width. Text that ends on that line
        // gets no ellipsis.
        if (lines.size() == m_maxLines - 1 && end < text.size()) {
            lines.append(metrics.elidedText(text.mid(start).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(start, end - start).trimmed());
    }
    layout.endLayout();
    return lines;
}

Qt::LayoutDirection ClampedLabel::textDirection() const
{
    // By the first letter that has a direction, as a paragraph of any editor would.
    for (const QChar c : m_text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        // Digits, spaces and punctuation do not decide: "12 abc" reads left to right. Text without
        // letters takes the widget's direction.
        default:
            break;
        }
    }
    return layoutDirection();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {std::min(metrics.horizontalAdvance(m_text), 240), metrics.lineSpacing()};
}

QSize ClampedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the label, which then wraps or elides.
    return {0, QFontMetrics(font()).lineSpacing()};
}

int ClampedLabel::heightForWidth(int width) const
{
    // Empty text still takes the height of one line.
    const int lines = std::max<qsizetype>(1, visibleLines(width).size());
    return lines * QFontMetrics(font()).lineSpacing();
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const int step = QFontMetrics(font()).lineSpacing();
    int y = 0;
    // The side follows the widget (leading by default); the reading order follows the text.
    const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), m_alignment);
    // The side is already resolved to left or right; AlignAbsolute below keeps this direction from
    // flipping it again.
    painter.setLayoutDirection(textDirection());
    for (const QString &line : visibleLines(width())) {
        painter.drawText(QRect(0, y, width(), step),
                         int(side | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine), line);
        y += step;
    }
}

void ClampedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
