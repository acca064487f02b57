#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QColor>
#include <QString>

class ClampedLabel;
class QLabel;

// One figure of the shop's statistics: its icon in a round badge tinted with the accent, the
// value in large bold accent type and the label under it (two lines at most). A box with a route
// shows a chevron and opens that route, without argument, when tapped.
class StatsBox : public TapSurface
{
    Q_OBJECT
public:
    StatsBox(char16_t icon, const QString &label, const QColor &accent, const QString &route = {},
             QWidget *parent = nullptr);

    // `accent`, when valid, replaces the box's colour (a figure coloured by its sign).
    void setValue(const QString &value, const QColor &accent = {});
    QString value() const;
    QString label() const;
    QColor accent() const { return m_accent; }
    QString route() const { return m_route; }
    QLabel *chevron() const { return m_chevron; }

private:
    void paintAccent();

    char16_t m_icon;
    QColor m_accent;
    QString m_route;
    QLabel *m_badge;
    QLabel *m_value;
    ClampedLabel *m_label;
    QLabel *m_chevron = nullptr;
};
