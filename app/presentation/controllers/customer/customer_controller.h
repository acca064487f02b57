#pragma once

#include "presentation/controllers/customer/cart_item.h"
#include "presentation/controllers/customer/customer_shop_log.h"

#include "core/services/notification_catalogue.h"
#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/failure.h"
#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/message_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/payment_request.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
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

// The customer side's live state and its backend operations. Registered permanently by the
// bindings of "/customer/home" and "/customer/shops" or by to(); removed by force at logout,
// which closes what it owns. Lists are kept current by one realtime channel per kind.
class CustomerController : public kit::Controller
{
    Q_OBJECT
public:
    // Only empty state: no load, no channel.
    explicit CustomerController(QObject *parent = nullptr);
    ~CustomerController() override;

    // The registered controller, or a new one registered permanently.
    static CustomerController *to();

    // Shops where the customer's membership is active, with their owners' names and phones.
    kit::Rx<QList<ShopModel>> myShops;
    // The shop last loaded by loadCatalog, expired products left out.
    kit::Rx<QList<ProductModel>> catalog;
    kit::Rx<QList<OrderModel>> myOrders;
    kit::Rx<QList<OrderModel>> orderHistory;
    // The lines of the cart of `cartShopId`.
    kit::Rx<QList<CartItem>> cart;
    kit::Rx<QList<MessageModel>> conversations;
    kit::Rx<QList<PaymentProofModel>> myPayments;
    kit::Rx<QList<DebtModel>> debts;
    // Active memberships, each with the sum of its shop's entries of `debts` as balance.
    kit::Rx<QList<ShopCustomerModel>> memberships;
    kit::Rx<QList<DebtRequestModel>> debtRequests;
    kit::Rx<QStringList> pendingOpenCreditShopIds;
    kit::Rx<QStringList> pendingCloseCreditShopIds;
    // Shop id -> that shop's pending offer row.
    kit::Rx<QMap<QString, QJsonObject>> creditOffers;
    kit::Rx<int> unreadCount{0};
    kit::Rx<std::optional<ShopModel>> activeShop;
    // The shop the cart belongs to; part of the stored cart's key.
    std::optional<QString> cartShopId;
    kit::Rx<QString> cartNote;
    kit::Rx<std::optional<QString>> editingOrderId;
    kit::Rx<bool> isLoading{false};
    // Why the last operation failed; none when it did not.
    kit::Rx<std::optional<Failure>> error;

    void onInit() override;
    void onClose() override;

    // Shops and memberships.
    QCoro::Task<> loadMyShops();
    // The preview map, none when no shop has the code.
    QCoro::Task<std::optional<QJsonObject>> getShopPreview(QString code);
    // The outcome lands in `error` ("" on success).
    QCoro::Task<> joinByCode(QString code, bool fromQr);
    // None on success, else the failure.
    QCoro::Task<std::optional<Failure>> leaveShop(QString shopId);
    QCoro::Task<bool> requestCreditBook(QString shopId);
    QCoro::Task<std::optional<Failure>> closeCreditBook(QString shopId);
    QCoro::Task<std::optional<Failure>> respondCreditOffer(QString requestId, bool approve);
    std::optional<ShopCustomerModel> creditForShop(const QString &shopId) const;
    Decimal creditRemainingFor(const QString &shopId) const;
    int acceptedOrdersForShop(const QString &shopId) const;
    int storesFollowedCount() const;
    int totalOrdersCount() const;
    int pendingOrdersCount() const;
    Decimal totalDebtAllShops() const;

    // Catalogue and cart.
    QCoro::Task<> setActiveShop(ShopModel shop);
    QCoro::Task<> loadCatalog(QString shopId);
    std::optional<ProductModel> liveProduct(const QString &productId) const;
    // Replaces the quantity of the same line (its price stays), else appends a line.
    void addToCart(const ProductModel &product, Decimal quantity,
                   std::optional<Decimal> unitPrice = std::nullopt,
                   std::optional<QString> unitType = std::nullopt);
    void removeCartLine(const CartItem &line);
    void setCartNote(const QString &note);
    void clearCart();
    Decimal cartTotal() const;
    bool canBuyOnDebt() const;
    bool cartHasDebtBannedItem() const;
    bool cartPartialAllowed() const;
    std::optional<Refusal> cartDebtBlockReason() const;

    // Debts, requests and payment proofs.
    QCoro::Task<> loadAllDebts();
    QCoro::Task<> loadDebtRequests();
    QCoro::Task<> loadCreditRequests();
    QCoro::Task<> respondDebtRequest(DebtRequestModel request, bool approve);
    QCoro::Task<Decimal> getDebtBalance(QString shopId);
    QCoro::Task<> loadMyPayments();
    // With the form's request key (see RequestKey), a repeat answers the first proof.
    QCoro::Task<> submitPaymentProof(QString bank, QString bankPhone, std::optional<QString> orderId,
                                     QString file, QString shopId, Decimal amount, QString type,
                                     QUuid requestKey = {});
    QCoro::Task<> updatePendingPayment(QString bank, QString bankPhone, std::optional<QString> file,
                                       QString proofId, Decimal amount);
    QCoro::Task<> cancelPaymentProof(QString proofId);
    // Bank key -> account number; empty on any failure.
    QCoro::Task<QMap<QString, QString>> shopBankNumbers(QString shopId);

    // The order from the current orders, else the history, else read from the backend among the
    // signed-in customer's own orders; none when not found or on any failure.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId);

    // Orders. `paymentKind` "debt" checks out on credit; any other value opens the payment form.
    QCoro::Task<> placeOrder(QString paymentKind);
    // The cash order the payment form pays; the same pending draft again for an unchanged cart.
    // Until its receipt arrives it is listed for the customer only (OrderModel::awaitingProof).
    QCoro::Task<std::optional<QString>> placeCashOrderForPayment();
    // The credit part recorded on the remembered draft (0 when none).
    Decimal draftCreditPart() const;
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
    QCoro::Task<bool> confirmDelivery(QString orderId);
    QCoro::Task<> loadMyOrders();
    QCoro::Task<> loadOrderHistory();

    // What "/customer/payment" is opened with.
    enum class PaymentCase { CashDraft, PayDebtFirst, EditedOrder, EditedOrderWithProof };
    PaymentRequest paymentArguments(PaymentCase kind, Decimal amount, const QString &orderId = {},
                                    const std::optional<PaymentProofModel> &proof = std::nullopt) const;

    // Conversations (the last 24 hours) and the shop log.
    QCoro::Task<> loadConversations();
    QCoro::Task<QList<MessageModel>> getChatMessages(QString shopId);
    QCoro::Task<> markChatRead(QString shopId);
    QCoro::Task<> sendMessage(QString shopId, std::optional<QString> content = std::nullopt,
                              std::optional<QString> imageUrl = std::nullopt);
    // Never fails: a read that fails leaves its list empty.
    QCoro::Task<CustomerShopLog> getShopLog(QString shopId);

protected:
    // The signed-in user's id; throws when nobody is signed in.
    QString _customerId() const;
    // The backend client taken at construction; a programming error (logic_error) without one.
    supabase::Client &client() const;

    // Closes the kind's open channel without waiting and stores its successor in the same step:
    // overlapping reloads of one kind leave one channel. Each change runs `onChange`.
    void reopenChannel(QPointer<supabase::RealtimeChannel> &slot, const LiveTable &feed,
                       std::function<QCoro::Task<>(CustomerController *)> onChange);
    supabase::RealtimeChannel *openChannel(const LiveTable &feed,
                                           std::function<QCoro::Task<>(CustomerController *)> onChange);

    // After a procedure's change stood, a failing reload is only logged: the operation succeeded.
    static QCoro::Task<> reloadQuietly(QCoro::Task<> reload, const char *what);
    // Tells a shop, in the background, of what the customer just did.
    static void notifyShop(NotificationMessage message);
    // The signed-in customer's name for notification texts; "" when unknown.
    static QString customerName();

    void _subscribeMembership();
    void _subscribeToShopStatuses();
    void _reconcileCartWithCatalog();
    std::optional<QString> _cartKey() const;
    void _saveCart();
    QCoro::Task<> _loadCart();
    QJsonArray _cartItemsJson() const;
    void _subscribeMessages();
    // The shop, lines and note of the cart, to tell a retried checkout from a changed one.
    QString _cartFingerprint() const;

    // The cash order placed for the payment form and not yet paid or cancelled.
    struct Draft
    {
        QString orderId;
        QString fingerprint;
        Decimal creditPart;
    };
    std::optional<Draft> m_draft;
    // An edited order's total and the part of it on credit, as the backend now holds them.
    struct EditedPart
    {
        Decimal total;
        Decimal onCredit;
    };
    QCoro::Task<EditedPart> _editedPart(QString orderId, std::optional<OrderModel> before, Decimal total);
    // The checkout of the cart: pressed again after a failure, the same key.
    RequestKey m_orderKey;

    QPointer<supabase::RealtimeChannel> m_ordersChannel;
    QPointer<supabase::RealtimeChannel> m_catalogChannel;
    QPointer<supabase::RealtimeChannel> m_paymentsChannel;
    QPointer<supabase::RealtimeChannel> m_debtsChannel;
    QPointer<supabase::RealtimeChannel> m_debtRequestsChannel;
    QPointer<supabase::RealtimeChannel> m_creditRequestsChannel;
    QPointer<supabase::RealtimeChannel> m_messagesChannel;
    QPointer<supabase::RealtimeChannel> m_membershipChannel;
    QList<QPointer<supabase::RealtimeChannel>> m_shopStatusChannels;

private:
    QPointer<supabase::Client> m_client;
};

Q_DECLARE_LOGGING_CATEGORY(lcCustomer)
