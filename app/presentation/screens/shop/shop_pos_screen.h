#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class BackHeader;
class Session;
class ShopBottomNav;

// One entry of the hub.
struct HubItem
{
    char16_t icon;
    QString label;
    QColor color;
    std::function<void()> onTap;
};

// A hub entry's card: the icon on a tinted disc, the label under it; the whole card is a button.
class HubCard : public TapSurface
{
    Q_OBJECT
public:
    explicit HubCard(HubItem item, QWidget *parent = nullptr);
    const HubItem &item() const { return m_item; }
    void setLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HubItem m_item;
};

// "/shop/pos": the shop's hub, from which the point of sale, the expenses and the stock losses
// open on top of it.
class ShopPosScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopPosScreen(Session &session, QWidget *parent = nullptr);

    const QList<HubCard *> &cards() const { return m_cards; }
    BackHeader *header() const { return m_header; }
    ShopBottomNav *bottomNav() const { return m_nav; }

    static constexpr double cardAspect = 1.05;
    static constexpr int gap = 14;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCards();
    // The header and the cards in the interface language; the bar follows on its own.
    void retranslate();

    BackHeader *m_header;
    QWidget *m_grid;
    QList<HubCard *> m_cards;
    ShopBottomNav *m_nav;
};
