#pragma once

#include "data/models/order_line.h"
#include "data/models/row_changes.h"
#include "data/models/sale_payment.h"
#include "data/models/shop_counters.h"
#include "data/models/shop_model.h"
#include "data/repositories/accounts_repository.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/orders_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/shop/shop_chat.h"
#include "presentation/controllers/shop/shop_clients.h"
#include "presentation/controllers/shop/shop_finance.h"
#include "presentation/controllers/shop/shop_orders.h"
#include "presentation/controllers/shop/shop_proofs.h"
#include "presentation/controllers/shop/shop_stock.h"

#include "kit/latest_load.h"
#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace supabase {
class Client;
}
class NavBadgeService;

// The lists a screen shows that the shop reads only once a screen asks for them: a shop of
// thousands of products, orders in progress and clients should not hold them all from sign-in on.
enum class ShopList { Products, Orders, Clients, Proofs };

// The shop side's live state and its backend operations. Made and started by the shop's session on
// its first need (the binding of "/shop/dashboard", a screen built with the session), a child of
// the session; closed when the session ends (at logout), which closes what it owns.
// It holds the shop's own row and the sales at the counter; every other list, channel and
// operation belongs to one area (orders, stock, clients and credit books, finance, chat, proofs),
// a child of the controller. The areas' lists and operations are reachable here under the names
// the screens use. Each list keeps the result of its most recently started load, and what it held
// on a failure.
class ShopController : public kit::Controller
{
    Q_OBJECT

    // Given by whoever made the controller; null when start-up made none.
    QPointer<supabase::Client> m_backend;
    // The shop this controller speaks for: its owner's user id, fixed at construction.
    QString m_shopId;
    QPointer<const NavBadgeService> m_badges;
    // Built once over m_backend: the shop row's, the counters' and the counter sales'.
    OwnedRepository<OrdersRepository> m_ordersRepo;
    OwnedRepository<FinanceRepository> m_financeRepo;
    OwnedRepository<AccountsRepository> m_accountsRepo;
    // Made first: the lists below are theirs.
    ShopOrders *m_orders;
    ShopStock *m_stock;
    ShopClients *m_clients;
    ShopFinance *m_finance;
    ShopChat *m_chat;
    ShopProofs *m_proofs;

public:
    // Only empty state: no load, no channel, no timer. `backend`: the client every operation uses;
    // `shopId`: the shop it speaks for, the signed-in owner's user id.
    // `badges`: the session's, whose last visits the live counters count from (none: from the
    // start).
    ShopController(supabase::Client *backend, QString shopId, const NavBadgeService *badges = nullptr,
                   QObject *parent = nullptr);
    ~ShopController() override;

    // The client given at construction; a programming error (logic_error) without one.
    supabase::Client &backend() const;
    supabase::Client *backendOrNull() const;
    // The shop's id for a call about to be sent; throws (AuthException "session_missing") before
    // anything is sent once the client no longer speaks for this shop (signed out or switched).
    QString shopId() const;
    // Whether the client still speaks for this shop (the session's check); what starts work in the
    // background asks it first.
    bool speaksForShop() const;
    // The shop's id as given at construction, whoever the client speaks for now.
    const QString &ownerId() const { return m_shopId; }

    ShopOrders &ordersArea() { return *m_orders; }
    ShopStock &stockArea() { return *m_stock; }
    ShopClients &clientsArea() { return *m_clients; }
    ShopFinance &financeArea() { return *m_finance; }
    ShopChat &chatArea() { return *m_chat; }
    ShopProofs &proofsArea() { return *m_proofs; }

    // The signed-in shop's own row; none until loaded.
    kit::Rx<std::optional<ShopModel>> shop;
    // Bank key -> account number.
    kit::Rx<QMap<QString, QString>> bankNumbers;

    kit::Rx<QList<ProductModel>> &products;
    kit::Rx<QList<OrderModel>> &orders;
    kit::Rx<QList<OrderModel>> &orderHistory;
    kit::Rx<bool> &historyComplete;
    kit::Rx<std::optional<Decimal>> &historyTotal;
    kit::Rx<QList<ShopCustomerModel>> &clients;
    kit::Rx<QList<OfflineCustomerModel>> &offlineCustomers;
    kit::Rx<bool> &newClientFlag;
    kit::Rx<QList<PaymentProofModel>> &pendingPayments;
    kit::Rx<QList<MessageModel>> &conversations;
    kit::Rx<QList<PaymentProofModel>> &repayments;
    kit::Rx<QList<CreditRequestModel>> &creditRequests;
    kit::Rx<int> &debtEntriesVersion;
    kit::Rx<bool> &loadingProducts;
    kit::Rx<bool> &loadingClients;
    kit::Rx<bool> &loadingOrders;

    // What the bottom bar and the dashboard count, read from the backend and read again after every
    // live change that can move it; none until first read.
    kit::Rx<std::optional<ShopCounters>> counters;
    // The orders' seen times the counters were read with (a tab seen since shows no badge).
    QDateTime countersOrdersSeen() const { return m_countersOrdersSeen; }
    QDateTime countersDebtsSeen() const { return m_countersDebtsSeen; }
    // Moves on every live change of the shop's orders, read or not: what counts orders reads again.
    kit::Rx<int> ordersVersion{0};
    QCoro::Task<> loadCounters();
    // Reads the counters again soon; changes in a burst read them once.
    void countersChanged();

    // Reads `list` (once) for a screen that shows it, and keeps it live from then on. Nothing when
    // signed out.
    void want(ShopList list);
    bool wants(ShopList list) const { return (m_wanted & bit(list)) != 0; }
    // Holds `list` and answers once it has been read (at once when it has).
    QCoro::Task<> readHeld(ShopList list);
    // Whether a full read of the list has landed since it was wanted; said by its area as the rows land.
    bool hasRead(ShopList list) const { return (m_read & bit(list)) != 0; }
    void markRead(ShopList list)
    {
        if (wants(list))
            m_read |= bit(list);
    }

    // Channels currently held, over every area (tests and diagnostics).
    int channelCount(bool joinedOnly = false) const;
    // Every channel is held and joined: the lists held miss no change.
    bool isLive() const { return channelCount() > 0 && channelCount(true) == channelCount(); }

    static constexpr int autoReadyPeriodMs = ShopOrders::autoReadyPeriodMs;
    static constexpr int historyPageSize = ShopOrders::historyPageSize;
    static constexpr int livePageSize = ShopOrders::livePageSize;

    void onInit() override;
    void onClose() override;

    // The shop's own loads and those of the lists screens asked for, together, then the nine
    // channels once all succeeded; the first failure by time is rethrown.
    QCoro::Task<> refresh();
    // Reads again, in the background, each of those loads whose last run failed, then opens the
    // channels once none is left failed. Screens that show the lists held live call it when they
    // open: a list whose load at sign-in failed is otherwise read again only by a pull.
    void reloadFailed();
    // Whether the last run of one of refresh()'s loads failed.
    bool hasFailedLoads() const { return !m_failedLoads.isEmpty(); }

    QCoro::Task<> loadShop();
    QCoro::Task<> toggleShopStatus();
    QCoro::Task<> updateShopInfo(QString shopName, std::optional<QString> photoUrl = std::nullopt);
    QCoro::Task<> loadBankNumbers();

    // Sales at the counter (POS). No customer for the walk-in buyer; answers the recorded sale's id.
    // The writes below that create something take the action's request key (see RequestKey): a
    // repeat answers the first result.
    QCoro::Task<QString> posSale(std::optional<QString> customerId, QList<OrderLine> items,
                                 SalePayment paymentKind, Decimal debtAmount, QUuid requestKey = {});
    QCoro::Task<> offlineSale(QList<OrderLine> items, QString offlineCustomerId, SalePayment paymentKind,
                              Decimal debtAmount, QUuid requestKey = {});

    // "YYYY-MM-DD" of the time's date, for the procedures' date parameters.
    static QString rpcDate(const QDateTime &time);
    // A local time as ISO-8601 with milliseconds and the UTC offset. Zone-less text would be read
    // as UTC by the backend, shifting every bound on a device that is not on UTC.
    static QString isoLocal(const QDateTime &time);

    // Orders.
    QCoro::Task<> loadOrders()
    {
        // Read by hand: held live from then on.
        m_wanted |= bit(ShopList::Orders);
        return m_orders->loadOrders();
    }
    QCoro::Task<> loadMoreOrders() { return m_orders->loadMoreOrders(); }
    QCoro::Task<> loadOrderHistory() { return m_orders->loadOrderHistory(); }
    QCoro::Task<> loadMoreOrderHistory() { return m_orders->loadMoreOrderHistory(); }
    QCoro::Task<> setHistoryRange(std::optional<DateRange> range) { return m_orders->setHistoryRange(range); }
    std::optional<DateRange> historyRange() const { return m_orders->historyRange(); }
    QCoro::Task<QList<int>> orderCounts(QList<ChartRange> ranges) { return m_orders->orderCounts(ranges); }
    // How many active app clients joined in each range.
    QCoro::Task<QList<int>> joinedCounts(QList<ChartRange> ranges) { return m_clients->joinedCounts(ranges); }
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId)
    {
        return m_orders->findOrderById(orderId);
    }
    QCoro::Task<std::optional<OrderModel>> findOrderByReference(QString reference)
    {
        return m_orders->findOrderByReference(reference);
    }
    QCoro::Task<> acceptOrder(QString orderId, int prepMinutes)
    {
        return m_orders->acceptOrder(orderId, prepMinutes);
    }
    QCoro::Task<> rejectOrder(QString orderId, QString reason)
    {
        return m_orders->rejectOrder(orderId, reason);
    }
    QCoro::Task<> returnOrder(QString orderId, QString reason)
    {
        return m_orders->returnOrder(orderId, reason);
    }
    QCoro::Task<> updateOrderStatus(QString orderId) { return m_orders->updateOrderStatus(orderId); }
    QCoro::Task<> autoReadyOrder(QString orderId) { return m_orders->autoReadyOrder(orderId); }
    QCoro::Task<> returnOfflineOrder(QString orderId) { return m_orders->returnOfflineOrder(orderId); }

    // Stock.
    QCoro::Task<> loadProducts()
    {
        // Read by hand: held live from then on.
        m_wanted |= bit(ShopList::Products);
        return m_stock->loadProducts();
    }
    QCoro::Task<> addProduct(ProductModel product) { return m_stock->addProduct(product); }
    QCoro::Task<> updateProduct(QString productId, ProductChanges changes,
                                std::optional<StockChange> stock = std::nullopt)
    {
        return m_stock->updateProduct(productId, changes, stock);
    }
    QCoro::Task<Decimal> productStock(QString productId) { return m_stock->productStock(productId); }
    QCoro::Task<> deleteProduct(QString productId) { return m_stock->deleteProduct(productId); }
    QCoro::Task<> restoreStock(QString productId, std::optional<QDate> expiry, Decimal qty)
    {
        return m_stock->restoreStock(productId, expiry, qty);
    }
    QCoro::Task<> notifyCustomersNewProduct(QString nameAr, QString nameFr, QString productId)
    {
        return m_stock->notifyCustomersNewProduct(nameAr, nameFr, productId);
    }
    std::optional<ProductModel> productByBarcode(const QString &code) const
    {
        return m_stock->productByBarcode(code);
    }

    // Clients and their credit books.
    // The active client `customerId` as held, or read alone when the clients are not held; none
    // when it is not a client.
    QCoro::Task<std::optional<ShopCustomerModel>> findClient(QString customerId)
    {
        return m_clients->findClient(std::move(customerId));
    }
    QCoro::Task<> loadClients()
    {
        // Read by hand: held live from then on.
        m_wanted |= bit(ShopList::Clients);
        return m_clients->loadClients();
    }
    QCoro::Task<> refreshClientPresence(bool recentOnly = false)
    {
        return m_clients->refreshPresence(recentOnly);
    }
    QCoro::Task<> loadOfflineCustomers() { return m_clients->loadOfflineCustomers(); }
    QCoro::Task<> loadCreditRequests() { return m_clients->loadCreditRequests(); }
    QCoro::Task<std::optional<Failure>> removeClient(QString customerId)
    {
        return m_clients->removeClient(customerId);
    }
    std::optional<QString> pendingCreditRequestId(const QString &customerId) const
    {
        return m_clients->pendingCreditRequestId(customerId);
    }
    bool hasPendingCreditRequest(const QString &customerId) const
    {
        return m_clients->hasPendingCreditRequest(customerId);
    }
    std::optional<CreditRequestModel> pendingCloseRequest(const QString &customerId) const
    {
        return m_clients->pendingCloseRequest(customerId);
    }
    bool hasPendingCloseRequest(const QString &customerId) const
    {
        return m_clients->hasPendingCloseRequest(customerId);
    }
    QCoro::Task<> approveCreditRequest(QString customerId, Decimal limit, std::optional<QDate> expiry)
    {
        return m_clients->approveCreditRequest(customerId, limit, expiry);
    }
    QCoro::Task<> rejectCreditRequest(QString customerId)
    {
        return m_clients->rejectCreditRequest(customerId);
    }
    QCoro::Task<> resolveCloseRequest(QString customerId, bool approve)
    {
        return m_clients->resolveCloseRequest(customerId, approve);
    }
    QCoro::Task<> disableCredit(QString customerId) { return m_clients->disableCredit(customerId); }
    QCoro::Task<> updateCreditSettings(QString customerId, Decimal limit, std::optional<QDate> expiry)
    {
        return m_clients->updateCreditSettings(customerId, limit, expiry);
    }
    QCoro::Task<> logCustomerEvent(QString customerId, QString type,
                                   std::optional<QString> description = std::nullopt)
    {
        return m_clients->logCustomerEvent(customerId, type, description);
    }
    QCoro::Task<> addDebt(QString customerId, Decimal amount,
                          std::optional<QString> description = std::nullopt)
    {
        return m_clients->addDebt(customerId, amount, description);
    }
    QCoro::Task<> recordManualPayment(QString customerId, Decimal amount,
                                      std::optional<QString> description = std::nullopt,
                                      QUuid requestKey = {})
    {
        return m_clients->recordManualPayment(customerId, amount, description, requestKey);
    }
    QCoro::Task<QList<DebtModel>> getClientDebts(QString customerId)
    {
        return m_clients->getClientDebts(customerId);
    }
    QCoro::Task<QList<PaymentProofModel>> getCustomerPayments(QString customerId)
    {
        return m_clients->getCustomerPayments(customerId);
    }
    QCoro::Task<QList<BookEventModel>> getCustomerLogs(QString customerId)
    {
        return m_clients->getCustomerLogs(customerId);
    }
    QCoro::Task<QList<OrderModel>> getCustomerOrders(QString customerId)
    {
        return m_clients->getCustomerOrders(customerId);
    }
    QCoro::Task<QList<OfflineDebtModel>> getOfflineDebts(QString offlineCustomerId)
    {
        return m_clients->getOfflineDebts(offlineCustomerId);
    }
    QCoro::Task<QList<BookEventModel>> getOfflineLogs(QString offlineCustomerId)
    {
        return m_clients->getOfflineLogs(offlineCustomerId);
    }
    QCoro::Task<QList<OrderModel>> getOfflineCustomerOrders(QString offlineCustomerId)
    {
        return m_clients->getOfflineCustomerOrders(offlineCustomerId);
    }
    QCoro::Task<> addOfflineCustomer(QString name, QString phone)
    {
        return m_clients->addOfflineCustomer(name, phone);
    }
    QCoro::Task<> updateOfflineCustomer(QString offlineCustomerId, OfflineBookChanges changes)
    {
        return m_clients->updateOfflineCustomer(offlineCustomerId, changes);
    }
    QCoro::Task<> deleteOfflineCustomer(QString offlineCustomerId)
    {
        return m_clients->deleteOfflineCustomer(offlineCustomerId);
    }
    QCoro::Task<> addOfflineLedgerEntry(QString offlineCustomerId, QString description, Decimal amount)
    {
        return m_clients->addOfflineLedgerEntry(offlineCustomerId, description, amount);
    }
    QCoro::Task<> addOfflineLog(QString offlineCustomerId, QString type)
    {
        return m_clients->addOfflineLog(offlineCustomerId, type);
    }
    QCoro::Task<> convertOfflineToApp(QString offlineCustomerId, QString customerId)
    {
        return m_clients->convertOfflineToApp(offlineCustomerId, customerId);
    }

    // Finance.
    QCoro::Task<CreditBooksRepository::PeriodSums> fetchDebtPeriodSums(QDateTime start, QDateTime end)
    {
        return m_finance->fetchDebtPeriodSums(start, end);
    }
    QCoro::Task<FinanceSummary> computeFinance(std::optional<QDateTime> from = std::nullopt,
                                               std::optional<QDateTime> to = std::nullopt)
    {
        return m_finance->computeFinance(from, to);
    }
    QCoro::Task<QList<FinanceSummary>> computeFinances(QList<FinanceRepository::Period> periods)
    {
        return m_finance->computeFinances(std::move(periods));
    }
    Decimal totalOutstandingDebt() const { return m_finance->totalOutstandingDebt(); }
    int customersInDebt() const { return m_finance->customersInDebt(); }
    int customersSettled() const { return m_finance->customersSettled(); }
    int totalCustomers() const { return m_finance->totalCustomers(); }
    Decimal stockValue() const { return m_finance->stockValue(); }
    int expiringSoonCount() const { return m_finance->expiringSoonCount(); }
    // The products in stock that expire within a week, soonest first, read from the backend.
    QCoro::Task<QList<ProductModel>> expiringSoon() const { return m_finance->expiringSoon(); }
    QCoro::Task<RowPage<ExpenseModel>> loadExpenses(std::optional<DateRange> range, bool archived,
                                                    std::optional<PageCursor> after = std::nullopt)
    {
        return m_finance->loadExpenses(range, archived, after);
    }
    QCoro::Task<ExpenseSums> loadExpenseSums(std::optional<DateRange> range)
    {
        return m_finance->loadExpenseSums(range);
    }
    QCoro::Task<> addExpense(Decimal amount, QString category, QDateTime date, QString description,
                             QString name, std::optional<QString> receiptUrl = std::nullopt,
                             QUuid requestKey = {})
    {
        return m_finance->addExpense(amount, category, date, description, name, receiptUrl, requestKey);
    }
    QCoro::Task<> updateExpense(QString id, ExpenseChanges columns)
    {
        return m_finance->updateExpense(id, columns);
    }
    QCoro::Task<> archiveExpense(QString id, bool archived)
    {
        return m_finance->archiveExpense(id, archived);
    }
    QCoro::Task<> undoExpense(QString id) { return m_finance->undoExpense(id); }
    QCoro::Task<RowPage<LossModel>> loadLosses(std::optional<DateRange> range, bool expiry, bool archived,
                                               std::optional<PageCursor> after = std::nullopt)
    {
        return m_finance->loadLosses(range, expiry, archived, after);
    }
    QCoro::Task<LossSums> loadLossSums(std::optional<DateRange> range)
    {
        return m_finance->loadLossSums(range);
    }
    QCoro::Task<> recordLoss(QString productId, QString reason, QDateTime lossDate, Decimal quantity,
                             QUuid requestKey = {})
    {
        return m_finance->recordLoss(productId, reason, lossDate, quantity, requestKey);
    }
    QCoro::Task<> archiveLoss(QString id, bool archived) { return m_finance->archiveLoss(id, archived); }
    QCoro::Task<> undoLoss(QString id) { return m_finance->undoLoss(id); }
    QCoro::Task<QList<TopCustomerStat>> topCustomers(QDateTime from, QDateTime to,
                                                     QString payment = QStringLiteral("all"),
                                                     QString kind = QStringLiteral("all"), int limit = 50)
    {
        return m_finance->topCustomers(from, to, payment, kind, limit);
    }
    QCoro::Task<QList<TopProductStat>> topProducts(QDateTime from, QDateTime to,
                                                   QString payment = QStringLiteral("all"), int limit = 50)
    {
        return m_finance->topProducts(from, to, payment, limit);
    }
    QCoro::Task<int> newActiveMembers(QString shopId, QDateTime from, QDateTime to)
    {
        return m_finance->newActiveMembers(shopId, from, to);
    }
    // The completed sales' totals in each bucket.
    QCoro::Task<QList<Decimal>> salesPerBucket(QString shopId, QList<ChartRange> ranges)
    {
        return m_finance->salesPerBucket(std::move(shopId), std::move(ranges));
    }

    // Chat.
    QCoro::Task<> loadConversations() { return m_chat->loadConversations(); }
    QCoro::Task<> loadMoreConversations() { return m_chat->loadMoreConversations(); }
    bool hasMoreConversations() const { return m_chat->hasMoreConversations(); }
    QCoro::Task<QList<MessageModel>> getChatMessages(QString customerId)
    {
        return m_chat->getChatMessages(customerId);
    }
    QCoro::Task<> markChatRead(QString customerId) { return m_chat->markChatRead(customerId); }
    QCoro::Task<> sendMessage(QString customerId, std::optional<QString> content = std::nullopt,
                              std::optional<QString> imageUrl = std::nullopt)
    {
        return m_chat->sendMessage(customerId, content, imageUrl);
    }

    // Payment proofs.
    QCoro::Task<> loadPendingPayments()
    {
        // Read by hand: held live from then on.
        m_wanted |= bit(ShopList::Proofs);
        return m_proofs->loadPendingPayments();
    }
    QCoro::Task<> loadRepayments(std::optional<ProofStatus> status)
    {
        return m_proofs->loadRepayments(status);
    }
    QCoro::Task<> loadMoreRepayments() { return m_proofs->loadMoreRepayments(); }
    bool hasMoreRepayments() const { return m_proofs->hasMoreRepayments(); }
    QCoro::Task<> confirmPayment(PaymentProofModel proof) { return m_proofs->confirmPayment(proof); }
    QCoro::Task<> rejectPayment(PaymentProofModel proof, std::optional<QString> reason = std::nullopt)
    {
        return m_proofs->rejectPayment(proof, reason);
    }
    int awaitingRepaymentCount() const { return counters() ? counters()->repaymentsWaiting : 0; }
    QCoro::Task<std::optional<PaymentProofModel>> orderProof(QString orderId)
    {
        return m_proofs->orderProof(orderId);
    }

private:
    using Load = QCoro::Task<> (ShopController::*)();
    // Runs one of refresh()'s loads, remembering whether it failed.
    QCoro::Task<> tracked(Load load);
    QCoro::Task<> reloadFailedLoads();
    // Opens the channels of the shop row and of every area; those still joined stay.
    void setupRealtime();

    static unsigned bit(ShopList list) { return 1u << unsigned(list); }
    static Load loadOf(ShopList list);

    AreaChannels m_shopChannels;
    std::function<void()> m_reloadShop;
    std::function<void()> m_reloadCounters;
    kit::LatestLoad m_countersLoad;
    QDateTime m_countersOrdersSeen, m_countersDebtsSeen;
    unsigned m_wanted = 0;
    unsigned m_read = 0;

    // refresh()'s loads whose last run failed, and whether those are being read again.
    QList<Load> m_failedLoads;
    bool m_reloadingFailed = false;
};
