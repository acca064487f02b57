#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QGridLayout;
class QLabel;

// One figure of the shop dashboard on a light grey rounded tile, 116 high: icon, figure (bold,
// one line) and label (small grey, two lines at most). A colour, when given, tints the icon and
// the figure; a card with an action is a tap target.
class DashCard : public TapSurface
{
    Q_OBJECT
public:
    DashCard(char16_t icon, const QString &label, std::function<void()> onTap = {},
             QWidget *parent = nullptr);

    // No colour: the brand green icon and a near-black figure.
    void setFigure(const QString &figure, const QColor &color = {});
    QString figure() const;
    QString label() const;
    QColor figureColor() const { return m_color; }

    static constexpr int cardHeight = 116;

private:
    char16_t m_icon;
    std::function<void()> m_onTap;
    QColor m_color;
    QLabel *m_iconLabel;
    QLabel *m_figure;
    QLabel *m_label;
};

// Lays cards out two to a row; an odd last card leaves the second cell empty.
class CardGrid : public QWidget
{
    Q_OBJECT
public:
    explicit CardGrid(QWidget *parent = nullptr);

    // A card made in the grid, in the next cell.
    DashCard *addCard(char16_t icon, const QString &label, std::function<void()> onTap = {});

private:
    QGridLayout *m_grid;
    int m_count = 0;
};
