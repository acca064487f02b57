#pragma once

#include "data/models/order_model.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QColor>
#include <QLabel>

// A finished order's status pill: "Terminé" in grey, "Rétractée" or "Annulé" in red.
class StatusBadge : public QLabel
{
    Q_OBJECT
public:
    explicit StatusBadge(const OrderModel &order, QWidget *parent = nullptr);
    static QString text(OrderStatus status, bool arabic);
    static QColor colour(OrderStatus status);
};

// The compact card of a finished order: customer, status, reference, total and the cancel
// reason; a tap opens the order's details.
class HistoryCard : public TapSurface
{
    Q_OBJECT
public:
    explicit HistoryCard(OrderModel order, QWidget *parent = nullptr);
    const OrderModel &order() const { return m_order; }
    StatusBadge *badge() const { return m_badge; }

private:
    OrderModel m_order;
    StatusBadge *m_badge;
};
