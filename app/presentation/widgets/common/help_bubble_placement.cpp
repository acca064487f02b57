/*
 * Finds a spot for a hint bubble by collecting what the host shows as weighted rectangles and
 * testing candidate spots against them. obstacles() walks the host's widgets and clips each one to
 * its visible part. place() then tries the sides and sizes in order, drops spots that leave the
 * bounds or touch something heavy, and scores the rest by the text they hide. Both steps must use
 * the same coordinates, those of the host. Nothing is kept between calls, so a changed layout
 * needs a new pass.
 */
#include "presentation/widgets/common/help_bubble_placement.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// These must match the object names the bubble and the mark give themselves in help_mark.cpp;
// otherwise they are no longer recognised as obstacles.
constexpr const char *kHelpBubbleName = "helpMarkBubble";
constexpr const char *kHelpMarkName = "helpMark";

// `rect` (in `widget`) cut to what every ancestor up to `host` shows, in the host's coordinates.
QRect visibleInHost(const QWidget *widget, QRect rect, const QWidget *host)
{
    // Each round clips to the current widget and then shifts into its parent's coordinates, so the
    // next clip compares like with like. Reaching a window before the host means the host is not
    // an ancestor, and the result is empty.
    for (const QWidget *w = widget; w && w != host; w = w->parentWidget()) {
        if (!w->isVisible())
            return {};
        rect = rect.intersected(w->rect()).translated(w->pos());
        if (rect.isEmpty() || w->isWindow())
            return {};
    }
    return rect.intersected(host->rect());
}

// Where the letters of a text laid out in `box` are: the lines' box, cut on a single line to the
// height of the ink (a line's box is much taller than its letters in Cairo).
QRect inkRect(const QFontMetrics &metrics, const QString &text, int flags, Qt::Alignment alignment,
              const QRect &box)
{
    const QSize size = metrics.boundingRect(box, flags, text).size().boundedTo(box.size());
    const QRect lines = QStyle::alignedRect(Qt::LeftToRight, alignment, size, box);
    // The text counts as one line if it has no line break and its full advance fits the box.
    // Otherwise the whole block is returned, without trimming to the ink.
    const bool oneLine = !text.contains(u'\n') && metrics.horizontalAdvance(text) <= box.width();
    if (!oneLine)
        return lines;
    const QRect ink = metrics.tightBoundingRect(text);
    // tightBoundingRect() measures from the baseline, with a negative top for ink above it. With
    // lines.top() 10, ascent 20 and an ink top of -14, the letters start at y = 16.
    const int baseline = lines.top() + metrics.ascent();
    return QRect(lines.left(), baseline + ink.top(), lines.width(), ink.height());
}

QRect labelTextRect(const QLabel *label)
{
    if (label->text().isEmpty())
        return {};
    const int margin = label->margin();
    const QRect box = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // A plain label shows its tags as letters: only a rich one's are taken out.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QString plain = rich ? QString(label->text()).remove(tag) : label->text();
    // As QLabel draws it: a plain text is aligned by its own direction.
    const Qt::LayoutDirection direction =
        rich ? label->layoutDirection() : (plain.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Turns a leading alignment into the side really used: AlignLeft becomes right for
    // right-to-left text, unless AlignAbsolute is set.
    const Qt::Alignment alignment = QStyle::visualAlignment(direction, label->alignment());
    const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    return inkRect(QFontMetrics(label->font()), plain, flags, alignment, box);
}

QRect buttonTextRect(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    // The text is taken as centred in the whole button; an icon beside it is not taken into
    // account.
    return inkRect(QFontMetrics(button->font()), button->text(), int(Qt::TextShowMnemonic), Qt::AlignCenter,
                   button->rect());
}

// How much plain text the place hides; none when it covers something never to be covered.
std::optional<qint64> overlapScore(const QRect &candidate, const QList<HelpBubblePlacement::Obstacle> &obstacles)
{
    qint64 score = 0;
    for (const auto &obstacle : obstacles) {
        const QRect common = candidate.intersected(obstacle.rect);
        if (common.isEmpty())
            continue;
        // One touch of such an obstacle rules the place out, whatever the area. Bubbles are ruled
        // out too, since their weight of 1000 is above the limit of 20.
        if (obstacle.weight >= HelpBubblePlacement::headingWeight)
            return std::nullopt;
        // Hidden area times weight: a 10x5 overlap with plain text adds 50. The product is widened
        // to 64 bits before multiplying, so large areas do not overflow an int.
        score += qint64(common.width()) * common.height() * obstacle.weight;
    }
    return score;
}

} // namespace

QRect HelpBubblePlacement::visibleRect(const QWidget *widget, const QRect &rect, const QWidget *host)
{
    // HelpMark compares this result with its own full rectangle to learn whether it is wholly in
    // sight.
    return visibleInHost(widget, rect, host);
}

bool HelpBubblePlacement::isControl(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
        qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget) ||
        qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
        qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    // The attribute is tested because cursor() falls back to the parent's cursor. Without it, a
    // plain label inside a clickable card would count as a control.
    return widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor;
}

bool HelpBubblePlacement::isHeading(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && button->isCheckable())
        return true;
    return widget->font().weight() >= QFont::DemiBold;
}

QRect HelpBubblePlacement::shownTextRect(const QWidget *widget, const QWidget *host)
{
    QRect text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = labelTextRect(label);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = buttonTextRect(button);
    return text.isEmpty() ? QRect() : visibleInHost(widget, text, host);
}

QList<HelpBubblePlacement::Obstacle> HelpBubblePlacement::obstacles(const QWidget *host,
                                                                    const QWidget *ignore)
{
    QList<Obstacle> found;
    if (!host)
        return found;
    // The search goes through all depths, so a label nested in a panel is found as well as the
    // panel itself.
    for (const QWidget *widget : host->findChildren<QWidget *>()) {
        if (widget == ignore || !widget->isVisible())
            continue;
        if (widget->objectName() == QLatin1String(kHelpBubbleName)) {
            // A bubble deeper in the tree is skipped, because its geometry() is relative to its
            // own parent and not to the host.
            if (widget->parentWidget() == host)
                found.append({widget->geometry(), bubbleWeight});
            continue;
        }
        // A mark, a control or the bottom bar, whole.
        if (widget->objectName() == QLatin1String(kHelpMarkName) || widget->inherits("BottomNavBar") ||
            isControl(widget)) {
            const QRect whole = visibleInHost(widget, widget->rect(), host);
            if (!whole.isEmpty())
                found.append({whole, headingWeight});
            // Leaves even when the control is clipped away, so its text is not added a second time
            // as a lighter obstacle.
            continue;
        }
        const QRect text = shownTextRect(widget, host);
        if (text.isEmpty())
            continue;
        // A bubble flush against a title's letters reads as covering it.
        if (isHeading(widget))
            found.append(
                {text.adjusted(-headingClearance, -headingClearance, headingClearance, headingClearance),
                 headingWeight});
        else
            found.append({text, textWeight});
    }
    return found;
}

QRect HelpBubblePlacement::place(const QRect &mark, const QList<QSize> &sizes, const QRect &bounds,
                                 const QList<Obstacle> &obstacles, Qt::LayoutDirection direction)
{
    enum class Side { Above, End, Start, Below };
    // The side margin applies to left and right; a bubble may touch the top or bottom edge.
    const QRect inner = bounds.adjusted(margin, 0, -margin, 0);
    auto candidate = [&](Side side, const QSize &size) -> QRect {
        // Centred on the mark, then pushed inside. In a host 200 wide, inner runs from 4 to 195;
        // an 80 wide bubble for a mark centred at 190 would start at 150 and is moved to 116,
        // ending at 195. The max() keeps the upper limit from falling below the lower one, which
        // std::clamp requires; a bubble that is too wide fails the contains() test below.
        const int centredX = std::clamp(mark.center().x() - size.width() / 2, inner.left(),
                                        std::max(inner.left(), inner.right() + 1 - size.width()));
        // Beside the mark, as near its middle as the host allows.
        const int middleY = std::clamp(mark.center().y() - size.height() / 2, bounds.top(),
                                       std::max(bounds.top(), bounds.bottom() + 1 - size.height()));
        const bool endIsRight = direction == Qt::LeftToRight;
        switch (side) {
        case Side::Above:
            // With the mark's top at 100 and a bubble 24 high, y is 70: the bubble ends at 93 and
            // 6 pixels stay free.
            return {QPoint(centredX, mark.top() - gap - size.height()), size};
        case Side::Below:
            return {QPoint(centredX, mark.bottom() + 1 + gap), size};
        case Side::End:
        case Side::Start: {
            // True for the end side in a left-to-right layout and the start side in a
            // right-to-left one.
            const bool right = (side == Side::End) == endIsRight;
            // right() is the last pixel inside the mark, hence the + 1 that the left side does not
            // need.
            const int x = right ? mark.right() + 1 + gap : mark.left() - gap - size.width();
            return {QPoint(x, middleY), size};
        }
        }
        return {};
    };

    QRect best;
    qint64 bestScore = std::numeric_limits<qint64>::max();
    for (const Side side : {Side::Above, Side::End, Side::Start, Side::Below}) {
        // Sizes are the inner loop, so each shape is tried on one side before the next side gets a
        // turn.
        for (const QSize &size : sizes) {
            const QRect rect = candidate(side, size);
            if (!inner.contains(rect))
                continue;
            const std::optional<qint64> score = overlapScore(rect, obstacles);
            if (!score)
                continue;
            // A place that hides nothing ends the search, so the order of sides and sizes decides
            // between several free places.
            if (*score == 0)
                return rect;
            // The strict comparison leaves a tie with the earlier, preferred place.
            if (*score < bestScore) {
                bestScore = *score;
                best = rect;
            }
        }
    }
    // Still an empty rectangle if no place was allowed; HelpMark::placeBubble() hides its bubble
    // on that.
    return best;
}
