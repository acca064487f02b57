#pragma once

#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/customer/customer_area.h"

#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/payment_request.h"
#include "data/models/sale_payment.h"

#include "kit/latest_load.h"

#include <QHash>
#include <QList>

// The customer's orders: checkout on credit or in cash, the payment form's draft order and its
// credit part, editing and cancelling a pending order, delivery, and the current and finished
// orders.
class CustomerOrders : public CustomerArea
{
public:
    CustomerOrders(CustomerContext &context, QObject *parent);

    kit::Rx<QList<OrderModel>> myOrders;
    // The finished orders, last finished first; once read, it also holds every finished order the
    // current orders were last read with, so an order that ends leaves one list for the other.
    kit::Rx<QList<OrderModel>> orderHistory;
    kit::Rx<std::optional<QString>> editingOrderId;

    // The order from the current orders, else the history, else read from the backend among the
    // signed-in customer's own orders; none when not found. Throws when it cannot be read.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId);
    // Whether the order is among the current ones, pending and waiting for its receipt: only then
    // may its receipt change (once the shop sees the order, the receipt stays as sent).
    bool waitsForReceipt(const QString &orderId) const;

    // On credit the order is placed at once; in cash the payment form opens, which places it.
    QCoro::Task<> placeOrder(SalePayment paymentKind);
    // The cash order the payment form pays; the same pending draft again for an unchanged cart.
    // Until its receipt arrives it is listed for the customer only (OrderModel::awaitingProof).
    QCoro::Task<std::optional<QString>> placeCashOrderForPayment();
    // The credit part recorded on the remembered draft (0 when none).
    Decimal draftCreditPart() const;
    // The cart changed for good (emptied): a later checkout is a new order.
    void forgetDraft();
    QCoro::Task<bool> recordPurchaseDebt(QString orderId, Decimal amount);
    QCoro::Task<> startEditOrder(OrderModel order);
    QCoro::Task<> editOrder();
    void cancelEdit();
    bool isEditingOrder() const { return editingOrderId().has_value(); }
    QCoro::Task<> cancelOrder(QString orderId);
    // Opens the payment form for a placed cash order still waiting for its receipt: the receipt
    // is attached to that order, nothing new is placed.
    void sendProofFor(const OrderModel &order);
    static PaymentRequest proofRequestFor(const OrderModel &order);
    // What the customer gave for an order's receipt that has not gone yet, kept while signed in:
    // the form opened again for that order starts from it.
    struct ReceiptGiven
    {
        QString bank;
        QString sender;
        // The picked picture, a local file.
        QString receipt;
    };
    std::optional<ReceiptGiven> receiptGiven(const QString &orderId) const;
    void keepReceiptGiven(const QString &orderId, ReceiptGiven given);
    void forgetReceiptGiven(const QString &orderId);
    QCoro::Task<bool> confirmDelivery(QString orderId);
    QCoro::Task<> loadMyOrders();
    QCoro::Task<> loadOrderHistory();

    int acceptedOrdersForShop(const QString &shopId) const;
    int totalOrdersCount() const;
    int pendingOrdersCount() const;

    // What "/customer/payment" is opened with.
    enum class PaymentCase { CashDraft, PayDebtFirst, EditedOrder, EditedOrderWithProof };
    PaymentRequest paymentArguments(PaymentCase kind, Decimal amount, const QString &orderId = {},
                                    const std::optional<PaymentProofModel> &proof = std::nullopt) const;

    QPointer<supabase::RealtimeChannel> m_ordersChannel;

private:
    // `read` (a history read) with the finished current orders it lacks, first.
    QList<OrderModel> withFinishedCurrent(QList<OrderModel> read) const;

    // The cash order placed for the payment form and not yet paid or cancelled.
    struct Draft
    {
        QString orderId;
        QString fingerprint;
        Decimal creditPart;
    };
    std::optional<Draft> m_draft;
    QHash<QString, ReceiptGiven> m_receiptsGiven;
    // An edited order's total and the part of it on credit, as the backend now holds them.
    struct EditedPart
    {
        Decimal total;
        Decimal onCredit;
    };
    QCoro::Task<EditedPart> _editedPart(QString orderId, std::optional<OrderModel> before, Decimal total);
    // The checkout of the cart: pressed again after a failure, the same key.
    RequestKey m_orderKey;
    kit::LatestLoad m_historyLoad;
    bool m_historyRead = false;

    // Built once over the controller's client.
    OwnedRepository<OrdersRepository> m_ordersRepo;
};
