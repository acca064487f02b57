#pragma once

#include "presentation/controllers/customer/cart_item.h"
#include "presentation/controllers/customer/customer_area.h"
#include "presentation/controllers/customer/customer_cart.h"
#include "presentation/controllers/customer/customer_chat.h"
#include "presentation/controllers/customer/customer_debts.h"
#include "presentation/controllers/customer/customer_memberships.h"
#include "presentation/controllers/customer/customer_orders.h"
#include "presentation/controllers/customer/customer_shop_log.h"

#include "core/services/notification_catalogue.h"
#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/failure.h"
#include "data/models/credit_offer_model.h"
#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/message_model.h"
#include "data/models/order_line.h"
#include "data/models/order_model.h"
#include "data/models/payment_kind.h"
#include "data/models/payment_proof_model.h"
#include "data/models/payment_request.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/models/shop_preview_model.h"
#include "data/repositories/live_table.h"

#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace supabase {
class Client;
}

// The customer side's live state and its backend operations. Made and started by the user's
// session on its first need (the bindings of "/customer/home" and "/customer/shops", a screen built
// with the session), a child of the session; closed when the session ends (at logout), which closes
// what it owns. Lists are kept current by one realtime channel per kind.
//
// The work is done by its areas (memberships, cart, orders, debts, chat), each owning its lists,
// channels and operations; the lists and operations below are theirs, under the names the screens
// know.
class CustomerController : public kit::Controller
{
    Q_OBJECT

    // Made before the lists below, which are bound to the areas' own.
    CustomerContext m_context;
    CustomerMemberships *m_memberships;
    CustomerCart *m_cart;
    CustomerOrders *m_orders;
    CustomerDebts *m_debts;
    CustomerChat *m_chat;

public:
    // Only empty state: no load, no channel. `backend`: the client every operation uses;
    // `customerId`: the customer it speaks for, the signed-in user's id.
    CustomerController(supabase::Client *backend, QString customerId, QObject *parent = nullptr);
    ~CustomerController() override;

    CustomerMemberships &membershipsArea() const { return *m_memberships; }
    CustomerCart &cartArea() const { return *m_cart; }
    CustomerOrders &ordersArea() const { return *m_orders; }
    CustomerDebts &debtsArea() const { return *m_debts; }
    CustomerChat &chatArea() const { return *m_chat; }

    // Shops where the customer's membership is active, with their owners' names and phones.
    kit::Rx<QList<ShopModel>> &myShops;
    // The shop last loaded by loadCatalog, expired products left out.
    kit::Rx<QList<ProductModel>> &catalog;
    kit::Rx<QList<OrderModel>> &myOrders;
    kit::Rx<QList<OrderModel>> &orderHistory;
    // The lines of the cart of `cartShopId`.
    kit::Rx<QList<CartItem>> &cart;
    kit::Rx<QList<MessageModel>> &conversations;
    kit::Rx<QList<PaymentProofModel>> &myPayments;
    kit::Rx<QList<DebtModel>> &debts;
    // Active memberships, each with the sum of its shop's entries of `debts` as balance.
    kit::Rx<QList<ShopCustomerModel>> &memberships;
    kit::Rx<QList<DebtRequestModel>> &debtRequests;
    kit::Rx<QStringList> &pendingOpenCreditShopIds;
    kit::Rx<QStringList> &pendingCloseCreditShopIds;
    // Shop id -> that shop's pending offer row.
    kit::Rx<QMap<QString, CreditOfferModel>> &creditOffers;
    kit::Rx<int> &unreadCount;
    kit::Rx<std::optional<ShopModel>> &activeShop;
    // The shop the cart belongs to; part of the stored cart's key.
    std::optional<QString> &cartShopId;
    kit::Rx<QString> &cartNote;
    kit::Rx<std::optional<QString>> &editingOrderId;
    kit::Rx<bool> &isLoading;
    // Why the last operation failed; none when it did not.
    kit::Rx<std::optional<Failure>> &error;

    void onInit() override;
    void onClose() override;

    // Shops and memberships.
    QCoro::Task<> loadMyShops() { return m_memberships->loadMyShops(); }
    // None when no shop has the code.
    QCoro::Task<std::optional<ShopPreviewModel>> getShopPreview(QString code)
    {
        return m_memberships->getShopPreview(std::move(code));
    }
    // The outcome lands in `error` ("" on success).
    QCoro::Task<> joinByCode(QString code, bool fromQr)
    {
        return m_memberships->joinByCode(std::move(code), fromQr);
    }
    // None on success, else the failure.
    QCoro::Task<std::optional<Failure>> leaveShop(QString shopId)
    {
        return m_memberships->leaveShop(std::move(shopId));
    }
    QCoro::Task<bool> requestCreditBook(QString shopId)
    {
        return m_memberships->requestCreditBook(std::move(shopId));
    }
    QCoro::Task<std::optional<Failure>> closeCreditBook(QString shopId)
    {
        return m_memberships->closeCreditBook(std::move(shopId));
    }
    QCoro::Task<std::optional<Failure>> respondCreditOffer(QString requestId, bool approve)
    {
        return m_memberships->respondCreditOffer(std::move(requestId), approve);
    }
    std::optional<ShopCustomerModel> creditForShop(const QString &shopId) const
    {
        return m_memberships->creditForShop(shopId);
    }
    Decimal creditRemainingFor(const QString &shopId) const
    {
        return m_memberships->creditRemainingFor(shopId);
    }
    int acceptedOrdersForShop(const QString &shopId) const { return m_orders->acceptedOrdersForShop(shopId); }
    int storesFollowedCount() const { return m_memberships->storesFollowedCount(); }
    int totalOrdersCount() const { return m_orders->totalOrdersCount(); }
    int pendingOrdersCount() const { return m_orders->pendingOrdersCount(); }
    Decimal totalDebtAllShops() const { return m_memberships->totalDebtAllShops(); }

    // Catalogue and cart.
    QCoro::Task<> setActiveShop(ShopModel shop) { return m_cart->setActiveShop(std::move(shop)); }
    QCoro::Task<> loadCatalog(QString shopId) { return m_cart->loadCatalog(std::move(shopId)); }
    std::optional<ProductModel> liveProduct(const QString &productId) const
    {
        return m_cart->liveProduct(productId);
    }
    // Replaces the quantity of the same line (its price stays), else appends a line.
    void addToCart(const ProductModel &product, Decimal quantity,
                   std::optional<Decimal> unitPrice = std::nullopt,
                   std::optional<QString> unitType = std::nullopt)
    {
        m_cart->addToCart(product, quantity, unitPrice, std::move(unitType));
    }
    void removeCartLine(const CartItem &line) { m_cart->removeCartLine(line); }
    void setCartNote(const QString &note) { m_cart->setCartNote(note); }
    void clearCart() { m_cart->clearCart(); }
    Decimal cartTotal() const { return m_cart->cartTotal(); }
    bool canBuyOnDebt() const { return m_cart->canBuyOnDebt(); }
    bool cartHasDebtBannedItem() const { return m_cart->cartHasDebtBannedItem(); }
    bool cartPartialAllowed() const { return m_cart->cartPartialAllowed(); }
    std::optional<Refusal> cartDebtBlockReason() const { return m_cart->cartDebtBlockReason(); }

    // Debts, requests and payment proofs.
    QCoro::Task<> loadAllDebts() { return m_debts->loadAllDebts(); }
    QCoro::Task<> loadDebtRequests() { return m_debts->loadDebtRequests(); }
    QCoro::Task<> loadCreditRequests() { return m_memberships->loadCreditRequests(); }
    QCoro::Task<> respondDebtRequest(DebtRequestModel request, bool approve)
    {
        return m_debts->respondDebtRequest(std::move(request), approve);
    }
    QCoro::Task<Decimal> getDebtBalance(QString shopId) { return m_debts->getDebtBalance(std::move(shopId)); }
    QCoro::Task<> loadMyPayments() { return m_debts->loadMyPayments(); }
    // With the form's request key (see RequestKey), a repeat answers the first proof.
    QCoro::Task<> submitPaymentProof(QString bank, QString bankPhone, std::optional<QString> orderId,
                                     QString file, QString shopId, Decimal amount, PaymentKind type,
                                     QUuid requestKey = {})
    {
        return m_debts->submitPaymentProof(std::move(bank), std::move(bankPhone), std::move(orderId),
                                           std::move(file), std::move(shopId), amount, type, requestKey);
    }
    QCoro::Task<> updatePendingPayment(QString bank, QString bankPhone, std::optional<QString> file,
                                       QString proofId, Decimal amount)
    {
        return m_debts->updatePendingPayment(std::move(bank), std::move(bankPhone), std::move(file),
                                             std::move(proofId), amount);
    }
    QCoro::Task<> cancelPaymentProof(QString proofId)
    {
        return m_debts->cancelPaymentProof(std::move(proofId));
    }
    // Bank key -> account number; empty on any failure.
    QCoro::Task<QMap<QString, QString>> shopBankNumbers(QString shopId)
    {
        return m_debts->shopBankNumbers(std::move(shopId));
    }

    // The order from the current orders, else the history, else read from the backend among the
    // signed-in customer's own orders; none when not found. Throws when it cannot be read.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId)
    {
        return m_orders->findOrderById(std::move(orderId));
    }

    bool waitsForReceipt(const QString &orderId) const { return m_orders->waitsForReceipt(orderId); }

    // Orders. `paymentKind` "debt" checks out on credit; any other value opens the payment form.
    QCoro::Task<> placeOrder(SalePayment paymentKind) { return m_orders->placeOrder(paymentKind); }
    // The cash order the payment form pays; the same pending draft again for an unchanged cart.
    // Until its receipt arrives it is listed for the customer only (OrderModel::awaitingProof).
    QCoro::Task<std::optional<QString>> placeCashOrderForPayment()
    {
        return m_orders->placeCashOrderForPayment();
    }
    // The credit part recorded on the remembered draft (0 when none).
    Decimal draftCreditPart() const { return m_orders->draftCreditPart(); }
    QCoro::Task<bool> recordPurchaseDebt(QString orderId, Decimal amount)
    {
        return m_orders->recordPurchaseDebt(std::move(orderId), amount);
    }
    QCoro::Task<> startEditOrder(OrderModel order) { return m_orders->startEditOrder(std::move(order)); }
    QCoro::Task<> editOrder() { return m_orders->editOrder(); }
    void cancelEdit() { m_orders->cancelEdit(); }
    bool isEditingOrder() const { return m_orders->isEditingOrder(); }
    QCoro::Task<> cancelOrder(QString orderId) { return m_orders->cancelOrder(std::move(orderId)); }
    // Opens the payment form for a placed cash order still waiting for its receipt: the receipt
    // is attached to that order, nothing new is placed.
    void sendProofFor(const OrderModel &order) { m_orders->sendProofFor(order); }
    static PaymentRequest proofRequestFor(const OrderModel &order)
    {
        return CustomerOrders::proofRequestFor(order);
    }
    // What the customer gave for an order's receipt that has not gone yet.
    using ReceiptGiven = CustomerOrders::ReceiptGiven;
    std::optional<ReceiptGiven> receiptGiven(const QString &orderId) const
    {
        return m_orders->receiptGiven(orderId);
    }
    void keepReceiptGiven(const QString &orderId, ReceiptGiven given)
    {
        m_orders->keepReceiptGiven(orderId, std::move(given));
    }
    void forgetReceiptGiven(const QString &orderId) { m_orders->forgetReceiptGiven(orderId); }
    QCoro::Task<bool> confirmDelivery(QString orderId)
    {
        return m_orders->confirmDelivery(std::move(orderId));
    }
    QCoro::Task<> loadMyOrders() { return m_orders->loadMyOrders(); }
    QCoro::Task<> loadOrderHistory() { return m_orders->loadOrderHistory(); }

    // What "/customer/payment" is opened with.
    using PaymentCase = CustomerOrders::PaymentCase;
    PaymentRequest paymentArguments(PaymentCase kind, Decimal amount, const QString &orderId = {},
                                    const std::optional<PaymentProofModel> &proof = std::nullopt) const
    {
        return m_orders->paymentArguments(kind, amount, orderId, proof);
    }

    // Conversations (the last 24 hours) and the shop log.
    QCoro::Task<> loadConversations() { return m_chat->loadConversations(); }
    QCoro::Task<QList<MessageModel>> getChatMessages(QString shopId)
    {
        return m_chat->getChatMessages(std::move(shopId));
    }
    QCoro::Task<> markChatRead(QString shopId) { return m_chat->markChatRead(std::move(shopId)); }
    QCoro::Task<> sendMessage(QString shopId, std::optional<QString> content = std::nullopt,
                              std::optional<QString> imageUrl = std::nullopt)
    {
        return m_chat->sendMessage(std::move(shopId), std::move(content), std::move(imageUrl));
    }
    // Never fails: a read that fails leaves its list empty.
    QCoro::Task<CustomerShopLog> getShopLog(QString shopId) { return m_chat->getShopLog(std::move(shopId)); }

protected:
    void _reconcileCartWithCatalog() { m_cart->_reconcileCartWithCatalog(); }
    std::optional<QString> _cartKey() const { return m_cart->_cartKey(); }
    QCoro::Task<> _loadCart() { return m_cart->_loadCart(); }
    QList<OrderLine> _orderLines() const { return m_cart->orderLines(); }

    QPointer<supabase::RealtimeChannel> &m_catalogChannel;
    QPointer<supabase::RealtimeChannel> &m_debtsChannel;
    QPointer<supabase::RealtimeChannel> &m_creditRequestsChannel;
    QList<QPointer<supabase::RealtimeChannel>> &m_shopStatusChannels;
};
