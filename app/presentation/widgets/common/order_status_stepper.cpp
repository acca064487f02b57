/*
 * Paints an order's status either as a row of steps joined by connectors or as a one-line banner.
 * A non-empty bannerText selects the banner, and the size hint, the step list and the painting all
 * follow that test. For the row, steps turns the order into plain data and paintSteps draws it
 * cell by cell from the start edge, mirrored in a right-to-left layout. The order is copied at
 * construction and not replaced afterwards, while the language is looked up at each paint, so a
 * repaint is enough to switch it.
 */
#include "presentation/widgets/common/order_status_stepper.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/material_icon.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

constexpr char16_t kCheck = 0xE5CA;
constexpr char16_t kCancel = 0xE5C9; // cancel mark in a circle
constexpr char16_t kUndo = 0xE166;

const QColor kDone = AppTheme::success();
const QColor kCurrent = AppTheme::accentStrong();
const QColor kGrey = AppTheme::outline();
const QColor kInk = AppTheme::ink();
const QColor kMuted = AppTheme::inkFaint();

// At most two lines of `text` in `width`, the second cut with an ellipsis.
QStringList twoLines(const QString &text, const QFont &font, qreal width)
{
    // The text layout serves only to find where the first line breaks; whatever follows the break
    // goes into the second line as one piece and is shortened there.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {};
    }
    first.setLineWidth(width);
    layout.endLayout();
    // Trimming drops the space at the break, which would otherwise push the centred line aside.
    // "Ready for pickup" broken after the first word gives "Ready" and "for pickup".
    const QString head = text.left(first.textLength()).trimmed();
    const QString rest = text.mid(first.textLength()).trimmed();
    if (rest.isEmpty())
        return {head};
    return {head, QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width)};
}

} // namespace

OrderStatusStepper::OrderStatusStepper(const OrderModel &order, bool compact, QWidget *parent)
    : QWidget(parent), m_order(order), m_compact(compact)
{
    // The fixed vertical policy holds the widget at the height from sizeHint, which the painting
    // relies on.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

const QList<OrderStatus> &OrderStatusStepper::stepStatuses()
{
    // The order of this list is the order of progress: currentIndex and the comparisons in steps
    // depend on it.
    static const QList<OrderStatus> statuses{OrderStatus::Pending, OrderStatus::Accepted,
                                             OrderStatus::Preparing, OrderStatus::Ready,
                                             OrderStatus::Completed};
    return statuses;
}

int OrderStatusStepper::currentIndex(OrderStatus status)
{
    return int(stepStatuses().indexOf(status));
}

QString OrderStatusStepper::labelFor(OrderStatus step, bool isCredit, bool arabic)
{
    if (step == OrderStatus::Pending)
        return Texts::statusPending.pick(arabic);
    if (step == OrderStatus::Accepted)
        return isCredit ? Texts::statusAcceptedOnCredit.pick(arabic) : Texts::statusAccepted.pick(arabic);
    if (step == OrderStatus::Preparing)
        return Texts::statusPreparing.pick(arabic);
    if (step == OrderStatus::Ready)
        return Texts::statusReady.pick(arabic);
    if (step == OrderStatus::Completed)
        return Texts::statusCompleted.pick(arabic);
    // Reached only for a status that is not one of the steps.
    return orderStatusName(step);
}

QList<OrderStatusStepper::Step> OrderStatusStepper::steps(const OrderModel &order, bool arabic)
{
    if (!bannerText(order.orderStatus(), arabic).isEmpty())
        return {};
    const int current = currentIndex(order.orderStatus());
    const bool completed = order.isCompleted();
    QList<Step> result;
    for (int i = 0; i < stepStatuses().size(); ++i) {
        Step step;
        step.label = labelFor(stepStatuses().at(i), order.isCredit(), arabic);
        // Preparing has index 2: steps 0 and 1 are done, 2 is current, 3 and 4 stay upcoming. A
        // completed order has its last step done rather than current. A status outside the list
        // has index -1 and leaves every step upcoming.
        if (i < current || (i == current && completed))
            step.state = StepState::Done;
        else if (i == current)
            step.state = StepState::Current;
        step.hasBefore = i > 0;
        // The 4 is the last index of stepStatuses and has to change along with the length of that
        // list.
        step.hasAfter = i < 4;
        // Each link between two circles is drawn as two halves, one by each neighbour. Step i
        // colours its after half when i < current, and step i + 1 its before half when i + 1 <=
        // current, which is the same condition, so the halves always match.
        step.beforeActive = step.hasBefore && i <= current;
        step.afterActive = step.hasAfter && i < current;
        result.append(step);
    }
    return result;
}

QString OrderStatusStepper::bannerText(OrderStatus status, bool arabic)
{
    if (status == OrderStatus::Withdrawn)
        return Texts::statusWithdrawn.pick(arabic);
    if (status == OrderStatus::Cancelled)
        return Texts::statusCancelled.pick(arabic);
    return {};
}

QString OrderStatusStepper::bannerText(const QString &status, bool arabic)
{
    return bannerText(parseOrderStatus(status), arabic);
}

bool OrderStatusStepper::arabic() const
{
    // Every language other than French gets the Arabic texts.
    return !AppLocalizations::of(this).isFrench();
}

bool OrderStatusStepper::isBanner() const
{
    // Only emptiness matters here, so the language passed is arbitrary.
    return !bannerText(m_order.orderStatus(), true).isEmpty();
}

QSize OrderStatusStepper::sizeHint() const
{
    if (isBanner()) {
        TextStyle style{bannerTextSize(), 600, AppTheme::error()};
        const int text = QFontMetrics(style.font()).height();
        // The taller of text and icon, with 8 pixels above and below: a compact banner with a 14
        // pixel text line is 16 + 16 = 32 high.
        return {200, qMax(text, m_compact ? 16 : 20) + 16};
    }
    // Room for two label lines, with the same line height as in paintSteps; the two formulas have
    // to stay in step. At label size 12 a line takes 14.2, rounded up to 15, so the full-size
    // widget is 26 + 4 + 30 + 2 = 62 high.
    const int line = qCeil(labelSize() * 1.1 + 1);
    return {200, circleDiameter() + 4 + 2 * line + 2};
}

void OrderStatusStepper::changeEvent(QEvent *event)
{
    // The texts and sides are chosen while painting, so a repaint is all these changes need.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

void OrderStatusStepper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isBanner())
        paintBanner(painter);
    else
        paintSteps(painter);
}

void OrderStatusStepper::paintBanner(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::orderBannerFill());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);

    const bool withdrawn = m_order.isWithdrawn();
    const QString text = bannerText(m_order.orderStatus(), arabic());
    const int icon = m_compact ? 16 : 20;
    const QFont font = TextStyle{bannerTextSize(), 600, AppTheme::error()}.font();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Icon, gap and text are centred as one group. With width 200, icon 20 and text 72 the group
    // is 100 wide from x = 50: left to right the text starts at 78, right to left it starts at 50
    // and the icon at 130.
    const qreal total = icon + 8 + textWidth;
    const qreal left = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? left + total - icon : left, (height() - icon) / 2.0, icon, icon);
    const QRectF textBox(rtl ? left : left + icon + 8, 0, textWidth + 1, height());
    // Only the undo arrow has a direction, so only it is flipped.
    MaterialIcon::paint(painter, withdrawn ? kUndo : kCancel, iconBox, icon, AppTheme::error(),
                        rtl && withdrawn);
    painter.setFont(font);
    painter.setPen(AppTheme::textOnTint(AppTheme::error(), AppTheme::orderBannerFill().alphaF()));
    painter.drawText(textBox, Qt::AlignCenter, text);
}

void OrderStatusStepper::paintSteps(QPainter &painter)
{
    const QList<Step> list = steps(m_order, arabic());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The list is not empty here, because paintEvent comes this way only without a banner. At
    // width 300 a cell is 60 wide: step 1 starts at x = 60 left to right and at 180 right to left.
    const qreal cell = width() / qreal(list.size());
    const int d = circleDiameter();
    const qreal cy = d / 2.0;
    for (int i = 0; i < list.size(); ++i) {
        const Step &step = list.at(i);
        // Step 0 at the start edge.
        const qreal left = rtl ? width() - (i + 1) * cell : i * cell;
        const qreal cx = left + cell / 2;
        // "Before" lies toward the start edge.
        const qreal startSide = rtl ? 1 : -1;
        // Runs from the circle's edge to the cell's border, where the neighbour's half begins. The
        // direction is -1 for left and 1 for right; qMin and qAbs keep the rectangle's width
        // positive either way.
        auto connector = [&](bool active, qreal direction) {
            const qreal from = cx + direction * d / 2.0;
            const qreal to = cx + direction * cell / 2;
            painter.fillRect(QRectF(qMin(from, to), cy - 1.5, qAbs(to - from), 3), active ? kDone : kGrey);
        };
        if (step.hasBefore)
            connector(step.beforeActive, startSide);
        if (step.hasAfter)
            connector(step.afterActive, -startSide);

        // The 2 pixel pen is centred on the outline, so the circle is inset by 1 to keep its outer
        // edge within the diameter.
        const QRectF circle(cx - d / 2.0 + 1, 1, d - 2, d - 2);
        const QColor fill = step.state == StepState::Done      ? kDone
                            : step.state == StepState::Current ? kCurrent
                                                               : AppTheme::white();
        painter.setPen(QPen(step.state == StepState::Upcoming ? kGrey : fill, 2));
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        if (step.state == StepState::Done) {
            MaterialIcon::paint(painter, kCheck, circle, iconSize(), AppTheme::white());
        } else if (step.state == StepState::Current) {
            // The dot is half the icon size across: 8 pixels at full size.
            const qreal dot = iconSize() / 2.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::white());
            painter.drawEllipse(QPointF(cx, cy), dot / 2, dot / 2);
        }

        const bool strong = step.state != StepState::Upcoming;
        QFont font = TextStyle{labelSize(), step.state == StepState::Current ? 700 : 500, kInk}.font();
        painter.setFont(font);
        painter.setPen(strong ? kInk : kMuted);
        // Not rounded, unlike in sizeHint, so two lines never need more than the height reserved
        // there.
        const qreal lineHeight = labelSize() * 1.1 + 1;
        const QStringList lines = twoLines(step.label, font, cell - 2);
        for (int l = 0; l < lines.size(); ++l)
            painter.drawText(QRectF(left + 1, d + 4 + l * lineHeight, cell - 2, lineHeight + 2),
                             Qt::AlignHCenter | Qt::AlignVCenter, lines.at(l));
    }
}
