#include "presentation/widgets/common/toggle_switch.h"

#include "core/theme/app_theme.h"

#include <QPainter>

namespace {
constexpr double kInset = 3; // between the knob and the track's edge
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(46, 26);
}

QRectF ToggleSwitch::trackRect() const
{
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

QRectF ToggleSwitch::knobRect() const
{
    const QRectF track = trackRect();
    const double d = track.height() - 2 * kInset;
    const bool end = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double x = end ? track.right() - kInset - d : track.left() + kInset;
    return QRectF(x, track.top() + kInset, d, d);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? AppTheme::accentStrong() : AppTheme::outline());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.setBrush(AppTheme::white());
    painter.drawEllipse(knobRect());
}
