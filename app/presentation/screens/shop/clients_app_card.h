#pragma once

#include "data/models/shop_customer_model.h"

#include <QFrame>

class QLabel;

// One app client in the clients list: photo with a presence dot, name, join date, order count and
// the amount owed when there is one. Pale green while highlighted after a scan.
class AppClientCard : public QFrame
{
    Q_OBJECT
public:
    AppClientCard(const ShopCustomerModel &client, bool highlighted, QWidget *parent = nullptr);

    const ShopCustomerModel &client() const { return m_client; }
    bool isHighlighted() const { return m_highlighted; }
    bool isOnlineShown() const { return m_online; }
    QLabel *balanceLabel() const { return m_balance; }

    // The owed amount as Fmt::wholeMoney; empty at 0 or below.
    static QString balanceText(std::optional<Decimal> balance);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ShopCustomerModel m_client;
    bool m_highlighted;
    bool m_online;
    QLabel *m_balance = nullptr;
};
