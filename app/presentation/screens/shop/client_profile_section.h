#pragma once

#include "core/utils/decimal.h"
#include "data/models/shop_customer_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class Session;

// The client's card (photo, name, phone, stars, joining day, order count and balance) with the
// report link under it. The report is sent from here; the balance is given by the page.
class ClientProfileSection : public QWidget
{
    Q_OBJECT
public:
    ClientProfileSection(Session &session, const ShopCustomerModel &client, QWidget *parent = nullptr);

    // None: not read; "…" while `reading`, else said unknown.
    void setBalance(std::optional<Decimal> balance, bool reading);

    QLabel *balanceLabel() const { return m_balance; }
    QPushButton *reportButton() const { return m_report; }

private:
    QWidget *buildCard(const ShopCustomerModel &client);
    QCoro::Task<> openReport();

    QPointer<Session> m_session;
    QString m_customerId;
    QLabel *m_balance = nullptr;
    QPushButton *m_report = nullptr;
};
