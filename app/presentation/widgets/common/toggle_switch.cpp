/*
 * Draws a two-state switch on top of QAbstractButton, which supplies the checked state, the clicks
 * and the signals. The sizes and colours of each look come from shapeOf(), and the geometry
 * methods derive the track and knob from it, so painting holds no measurements for them. The
 * keyboard flag set by the focus handlers decides only whether the ring is drawn.
 */
#include "presentation/widgets/common/toggle_switch.h"

#include "core/theme/app_theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

struct Shape
{
    QSize size;
    QMarginsF trackInset; // between the widget's edge and the track
    double knobInset;     // between the knob and the track's edge
    QColor on;
    QColor off;
};

Shape shapeOf(ToggleSwitch::Look look)
{
    // Both looks have a track 44 wide: 48 - 2 - 2 here and 46 - 1 - 1 below. The heights differ,
    // 20 against 24.
    if (look == ToggleSwitch::Look::status)
        return {QSize(48, 28), QMarginsF(2, 4, 2, 4), 2, AppTheme::success(), AppTheme::inkFaint()};
    return {QSize(46, 26), QMarginsF(1, 1, 1, 1), 3, AppTheme::accentStrong(), AppTheme::outline()};
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : ToggleSwitch(Look::setting, parent) {}

ToggleSwitch::ToggleSwitch(Look look, QWidget *parent) : QAbstractButton(parent), m_look(look)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(shapeOf(m_look).size);
}

QRectF ToggleSwitch::trackRect() const
{
    return QRectF(rect()).marginsRemoved(shapeOf(m_look).trackInset);
}

QRectF ToggleSwitch::knobRect() const
{
    const double inset = shapeOf(m_look).knobInset;
    const QRectF track = trackRect();
    const double d = track.height() - 2 * inset;
    // The knob is on the right when exactly one of "checked" and "right-to-left" holds, so a
    // checked switch mirrors with the layout. In the status look the knob is 20 - 2 × 2 = 16 wide,
    // with its left edge at 4 or at 46 - 2 - 16 = 28.
    const bool end = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double x = end ? track.right() - inset - d : track.left() + inset;
    return QRectF(x, track.top() + inset, d, d);
}

// With m_movesOnClick off, a click still emits clicked(), but the switch keeps its state until
// code sets it.
void ToggleSwitch::nextCheckState()
{
    if (m_movesOnClick)
        QAbstractButton::nextCheckState();
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own; Enter clicks too, as on every control of a form at a desk.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // Accepted so that Enter does not go on to a parent, where a dialog would press its
        // default button.
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::focusInEvent(QFocusEvent *event)
{
    // A click gives the focus as well, so the reason is kept to tell the two apart. The base class
    // repaints the widget on a focus change, so no update() is needed.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ToggleSwitch::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const Shape shape = shapeOf(m_look);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? shape.on : shape.off);
    // A radius of half the height makes the ends of the track full half circles.
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.setBrush(AppTheme::white());
    painter.drawEllipse(knobRect());
    if (m_keyboardFocus && hasFocus()) {
        // The ring goes round the track, in the space the track leaves free or on its edge.
        painter.setPen(QPen(AppTheme::ink(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width of 1.5, so the ring is not clipped at the widget's edge.
        const QRectF ring = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}
