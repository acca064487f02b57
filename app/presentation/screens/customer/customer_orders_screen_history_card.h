#pragma once

#include "data/models/order_model.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QColor>
#include <QString>

class QLabel;

// A finished order on the customer's orders screen: shop and status pill, reference and total,
// and the cancel reason when one was given. A tap opens the details.
class CustomerHistoryCard : public TapSurface
{
    Q_OBJECT
public:
    explicit CustomerHistoryCard(OrderModel order, QWidget *parent = nullptr);

    const OrderModel &order() const { return m_order; }
    QLabel *statusBadge() const { return m_badge; }
    QLabel *reasonLabel() const { return m_reason; }

    // The pill of a status: its text in the interface language and its colour.
    struct Badge
    {
        QString text;
        QColor colour;
    };

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

signals:
    void openRequested();

private:
    static Badge _statusBadge(OrderStatus status, bool isCredit, bool arabic);
    static Badge _statusBadge(const QString &status, bool isCredit, bool arabic);

    OrderModel m_order;
    QLabel *m_badge;
    QLabel *m_reason = nullptr;
};
