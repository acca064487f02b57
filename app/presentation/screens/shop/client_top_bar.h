#pragma once

#include "data/models/shop_customer_model.h"
#include "presentation/widgets/common/back_header.h"

#include <QString>

class QToolButton;

// The client page's top bar: the client's name with the help mark and two actions. Rating the
// client happens here; a conversation is opened by whoever shows the bar.
class ClientTopBar : public BackHeader
{
    Q_OBJECT
public:
    explicit ClientTopBar(const ShopCustomerModel &client, QWidget *parent = nullptr);

    QToolButton *rateButton() const { return m_rate; }
    QToolButton *chatButton() const { return m_chat; }

signals:
    void chatAsked();

private:
    QString m_customerId;
    QString m_name;
    QToolButton *m_rate = nullptr;
    QToolButton *m_chat = nullptr;
};
