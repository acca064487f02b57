#pragma once

#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "presentation/screens/shared/order_details_card.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <optional>

class CustomerController;
class QVBoxLayout;
class Session;
class ShopController;

// One order, or one sale recorded in the shop, for either role: its progress, lines, payment,
// the other party and a cancellation's reason. The customer rates a completed order and jumps to
// the shop's catalogue; the shop prints the receipt of an order it is handling, opens its
// customer and takes back an unfinished sale that has no app customer. Route "/order/details",
// argument an OrderModel; anything else shows nothing and closes after the first frame.
class OrderDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    OrderDetailsScreen(Session &session, const QVariant &argument, QWidget *parent = nullptr);
    ~OrderDetailsScreen() override;

    bool isShopSide() const { return m_shopSide; }
    QString documentLanguage() const { return m_documentLanguage; }

    // Present only where the order offers them.
    QToolButton *rateButton() const { return m_rate; }
    QToolButton *printButton() const { return m_print; }
    QPushButton *returnButton() const { return m_return; }
    OrderDetailsCard *partyCard() const { return m_party; }
    // The shop side has read the order's proof (the payment card shows it).
    bool isProofRead() const { return m_proofRead; }
    // Every text the page shows (labels and header), in page order.
    QStringList texts() const;

    QCoro::Task<> openClient(QString customerId);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _rate();
    QCoro::Task<> _print();
    QCoro::Task<> _confirmReturn();
    void _openParty();

    void build();
    OrderDetailsCard *buildParty();
    QWidget *buildReturnButton();
    // Reads the proof sent for the order and shows it in the payment card when it differs.
    QCoro::Task<> readProof();

    // The rating and the role's controller (the shop's on its side, the customer's on the other).
    QPointer<Session> m_session;
    QPointer<ShopController> m_shop;
    QPointer<CustomerController> m_customer;
    std::optional<OrderModel> m_order;
    bool m_shopSide = false;
    QString m_documentLanguage;
    QString m_userPhone;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    QPointer<QToolButton> m_rate;
    QPointer<QToolButton> m_print;
    QPointer<QPushButton> m_return;
    QPointer<OrderDetailsCard> m_party;
    QPointer<OrderDetailsCard> m_payment;
    // The shop side's proof for the order: a pending one held live at first, then the one read.
    std::optional<PaymentProofModel> m_proof;
    bool m_proofRead = false;
    bool m_returning = false;
    bool m_leaving = false;
};
