#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One figure of the customer's statistics: its value large in its colour over its label (up to
// two lines). A card with a tap action shows a chevron toward the end of the line.
class StatCard : public TapSurface
{
    Q_OBJECT
public:
    StatCard(char16_t icon, const QString &label, const QColor &color, std::function<void()> onTap = {},
             QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    QString label() const { return m_labelText; }

private:
    std::function<void()> m_onTap;
    QLabel *m_value;
    QString m_labelText;
};

// A change in percent on a pale ground: red with an upward arrow from 0 up, green with a
// downward arrow below 0.
class DeltaBadge : public QLabel
{
    Q_OBJECT
public:
    explicit DeltaBadge(QWidget *parent = nullptr);

    // None hides the badge.
    void setDelta(std::optional<double> delta);
    // "100%"; empty while hidden.
    QString percentText() const { return m_percent; }
    bool isRising() const { return m_rising; }

private:
    QString m_percent;
    bool m_rising = false;
};

// One line of a ranked list.
struct RankRow
{
    QString title;
    QString value;
    QString subtitle;
    std::optional<QColor> subtitleColor;
    double fill = 0;
    std::function<void()> onTap;
};

// Ranked rows one under another, thin dividers between them: the title (bold, one line) with the
// value at the end of the line, an optional subtitle, then a thin bar filled to the row's share.
class RankedListCard : public QFrame
{
    Q_OBJECT
public:
    RankedListCard(const QList<RankRow> &rows, const QColor &color, QWidget *parent = nullptr);

    // The row widgets, in order; a row with a tap action answers a click.
    QList<QWidget *> rowWidgets() const { return m_rows; }

private:
    QList<QWidget *> m_rows;
};
