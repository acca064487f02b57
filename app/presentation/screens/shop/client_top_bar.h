#pragma once

#include "data/models/shop_customer_model.h"
#include "presentation/widgets/common/back_header.h"

#include <QPointer>
#include <QString>

class QToolButton;
class Session;

// The client page's top bar: the client's name with the help mark and two actions. Rating the
// client happens here; a conversation is opened by whoever shows the bar.
class ClientTopBar : public BackHeader
{
    Q_OBJECT
public:
    ClientTopBar(Session &session, const ShopCustomerModel &client, QWidget *parent = nullptr);

    QToolButton *rateButton() const { return m_rate; }
    QToolButton *chatButton() const { return m_chat; }

signals:
    void chatAsked();

private:
    QPointer<Session> m_session;
    QString m_customerId;
    QString m_name;
    QToolButton *m_rate = nullptr;
    QToolButton *m_chat = nullptr;
};
