#pragma once

#include "data/failure.h"
#include "data/models/debt_model.h"
#include "data/models/expense_model.h"
#include "data/models/finance_summary.h"
#include "data/models/loss_model.h"
#include "data/models/message_model.h"
#include "data/models/offline_customer_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/product_model.h"
#include "data/models/record_sums.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/models/stock_change.h"
#include "data/models/top_customer_stat.h"
#include "data/models/top_product_stat.h"
#include "data/repositories/orders_repository.h"

#include "core/utils/date_range.h"
#include "core/utils/decimal.h"
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/row_page.h"
#include "presentation/controllers/shop/row_reads.h"

#include "kit/latest_load.h"
#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kit {
class ClockTimer;
}
struct ChatChange;

// The shop side's live state and its backend operations. Registered permanently by the binding of
// "/shop/dashboard" or by to(); removed by force at logout, which closes what it owns.
// One class over several files by area: _loads (lists), _orders, _products, _clients, _proofs, _pos,
// _chat, _ledgers, _credit (app customers' books), _offline (offline books), _finance* (figures,
// expenses and losses, rankings).
class ShopController : public kit::Controller
{
    Q_OBJECT
public:
    // Only empty state: no load, no channel, no timer.
    explicit ShopController(QObject *parent = nullptr);
    ~ShopController() override;

    // The registered controller, or a new one registered permanently.
    static ShopController *to();

    // The signed-in shop's own row; none until loaded.
    kit::Rx<std::optional<ShopModel>> shop;
    kit::Rx<QList<ProductModel>> products;
    // The live orders: not archived, and in progress or created today; newest created first.
    // Live changes are merged row by row.
    kit::Rx<QList<OrderModel>> orders;
    // The pages of finished orders read so far for historyRange(), newest created first (ties by
    // id); not part of refresh(). Live changes are merged into it when they fall in what is read.
    kit::Rx<QList<OrderModel>> orderHistory;
    // Every page of the range has been read.
    kit::Rx<bool> historyComplete{false};
    // The range's completed total as the database sums it; none until read.
    kit::Rx<std::optional<Decimal>> historyTotal;
    // Active app customers, newest joined first. A change known to concern some clients reads
    // those again and puts them in place.
    kit::Rx<QList<ShopCustomerModel>> clients;
    // Newest created first; read again row by row like the clients.
    kit::Rx<QList<OfflineCustomerModel>> offlineCustomers;
    kit::Rx<bool> newClientFlag{false};
    // The proofs waiting for a decision, newest first, kept current by the live proofs.
    kit::Rx<QList<PaymentProofModel>> pendingPayments;
    // One per customer: its newest message of the last 24 hours, newest first, the pages read so far.
    kit::Rx<QList<MessageModel>> conversations;
    // The payments screen's repayment proofs of its status (none: all), newest first, the pages read
    // so far (loadRepayments).
    kit::Rx<QList<PaymentProofModel>> repayments;
    kit::Rx<QList<QVariantMap>> creditRequests;
    // Bank key -> account number.
    kit::Rx<QMap<QString, QString>> bankNumbers;
    // Counts the changes seen to the shop's debt entries (live, or by its own decisions); views that
    // read the ledgers themselves read them again on it. The clients' balances reload by themselves.
    kit::Rx<int> debtEntriesVersion{0};
    kit::Rx<bool> loadingProducts{false};
    kit::Rx<bool> loadingClients{false};

    // Channels currently held (tests and diagnostics).
    int channelCount() const;

    // Sweep period of overdue preparing orders.
    static constexpr int autoReadyPeriodMs = 15000;

    void onInit() override;
    void onClose() override;

    // The ten loads together, then the nine channels once all succeeded; the first failure by
    // time is rethrown.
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

    QCoro::Task<> loadOrders();
    // The history's first page for historyRange() and its total, read again; never fails.
    QCoro::Task<> loadOrderHistory();
    // The next page; nothing when every page is read or a page is on its way. Never fails.
    QCoro::Task<> loadMoreOrderHistory();
    // A new period (none: every date) for the history, read from its first page.
    QCoro::Task<> setHistoryRange(std::optional<DateRange> range);
    std::optional<DateRange> historyRange() const { return m_historyRange; }
    static constexpr int historyPageSize = 50;
    // How many of the shop's orders were created in each chart bucket, counted by the database.
    QCoro::Task<QList<int>> orderCounts(QList<ChartRange> ranges);
    QCoro::Task<> loadProducts();
    QCoro::Task<> loadClients();
    QCoro::Task<> loadOfflineCustomers();
    QCoro::Task<> loadPendingPayments();
    // The first page of conversations, replacing those held.
    QCoro::Task<> loadConversations();
    // The page after the conversations held; nothing when none is left or one is being read.
    QCoro::Task<> loadMoreConversations();
    bool hasMoreConversations() const { return m_conversationsNext.has_value(); }
    // The first page of repayment proofs of `status` (none: all), replacing those held.
    QCoro::Task<> loadRepayments(std::optional<ProofStatus> status);
    QCoro::Task<> loadMoreRepayments();
    bool hasMoreRepayments() const { return m_repaymentsNext.has_value(); }
    QCoro::Task<> loadCreditRequests();

    // Orders.
    // The order from the current orders, else the history, else read from the backend among the
    // signed-in shop's own orders; none when not found or on any failure.
    QCoro::Task<std::optional<OrderModel>> findOrderById(QString orderId);
    // The order whose reference (CodeGen::refFromId) is `reference`: held, else read from the
    // backend; none when not found or on any failure.
    QCoro::Task<std::optional<OrderModel>> findOrderByReference(QString reference);
    QCoro::Task<> acceptOrder(QString orderId, int prepMinutes);
    QCoro::Task<> rejectOrder(QString orderId, QString reason);
    QCoro::Task<> returnOrder(QString orderId, QString reason);
    QCoro::Task<> updateOrderStatus(QString orderId);
    // Never fails; one update at a time per order.
    QCoro::Task<> autoReadyOrder(QString orderId);
    QCoro::Task<> returnOfflineOrder(QString orderId);

    // Products.
    QCoro::Task<> addProduct(ProductModel product);
    // With a stock change the stock is written first, and only over the stock the form showed: a
    // refused change (Refusal::StockChanged) writes nothing and still reloads the products.
    QCoro::Task<> updateProduct(QString productId, QJsonObject changes,
                                std::optional<StockChange> stock = std::nullopt);
    // The product's stock as stored now.
    QCoro::Task<Decimal> productStock(QString productId);
    QCoro::Task<> deleteProduct(QString productId);
    // "p_expiry" is sent only with a new expiry date.
    QCoro::Task<> restoreStock(QString productId, std::optional<QDate> expiry, Decimal qty);
    // Every membership, active or not, is told; the sends run together and are all awaited.
    QCoro::Task<> notifyCustomersNewProduct(QString nameAr, QString nameFr, QString productId);

    // Sales at the counter (POS). The first product whose barcode is exactly `code`.
    std::optional<ProductModel> productByBarcode(const QString &code) const;
    // No customer for the walk-in buyer; answers the recorded sale's id. The writes below that
    // create something take the action's request key (see RequestKey): a repeat answers the
    // first result.
    QCoro::Task<QString> posSale(std::optional<QString> customerId, QJsonArray items, QString paymentKind,
                                 Decimal debtAmount, QUuid requestKey = {});
    QCoro::Task<> offlineSale(QJsonArray items, QString offlineCustomerId, QString paymentKind,
                              Decimal debtAmount, QUuid requestKey = {});

    // Clients. None on success, else the backend's refusal (or its other answer); a failure that
    // is no answer of the backend's is thrown.
    QCoro::Task<std::optional<Failure>> removeClient(QString customerId);

    // Conversations (the last 24 hours). Newest first.
    QCoro::Task<QList<MessageModel>> getChatMessages(QString customerId);
    // Stamps the customer's unread messages, then reloads the conversations.
    QCoro::Task<> markChatRead(QString customerId);
    // Both "content" and "image_url" are sent, one null; the customer is told once the row exists.
    QCoro::Task<> sendMessage(QString customerId, std::optional<QString> content = std::nullopt,
                              std::optional<QString> imageUrl = std::nullopt);

    // Read for the screens that show them: the statistics' new members and completed sales of a
    // shop, and the proof that paid an order (none when there is none).
    QCoro::Task<int> newActiveMembers(QString shopId, QDateTime from, QDateTime to);
    QCoro::Task<QList<FinanceRepository::Sale>> completedSales(QString shopId, QDateTime since);
    QCoro::Task<std::optional<PaymentProofModel>> orderProof(QString orderId);

    // Payment proofs.
    QCoro::Task<> confirmPayment(PaymentProofModel proof);
    QCoro::Task<> rejectPayment(PaymentProofModel proof, std::optional<QString> reason = std::nullopt);
    // Pending proofs that repay a debt (any type other than "order").
    int awaitingRepaymentCount() const;

    // App customers' credit books. Opening requests are every pending request not of kind "close".
    std::optional<QString> pendingCreditRequestId(const QString &customerId) const;
    bool hasPendingCreditRequest(const QString &customerId) const;
    std::optional<QVariantMap> pendingCloseRequest(const QString &customerId) const;
    bool hasPendingCloseRequest(const QString &customerId) const;
    // Fails with "no_request" before sending anything when the customer has no opening request.
    QCoro::Task<> approveCreditRequest(QString customerId, Decimal limit, std::optional<QDate> expiry);
    QCoro::Task<> rejectCreditRequest(QString customerId);
    QCoro::Task<> resolveCloseRequest(QString customerId, bool approve);
    QCoro::Task<> disableCredit(QString customerId);
    // Writes the settings, then one event per change, each after the one before.
    QCoro::Task<> updateCreditSettings(QString customerId, Decimal limit, std::optional<QDate> expiry);
    QCoro::Task<> logCustomerEvent(QString customerId, QString type,
                                   std::optional<QString> description = std::nullopt);
    // Asks the customer to accept a debt; the debt itself is written when they do.
    QCoro::Task<> addDebt(QString customerId, Decimal amount,
                          std::optional<QString> description = std::nullopt);
    QCoro::Task<> recordManualPayment(QString customerId, Decimal amount,
                                      std::optional<QString> description = std::nullopt,
                                      QUuid requestKey = {});
    QCoro::Task<QList<DebtModel>> getClientDebts(QString customerId);
    QCoro::Task<QList<PaymentProofModel>> getCustomerPayments(QString customerId);
    QCoro::Task<QList<QVariantMap>> getCustomerLogs(QString customerId);
    // Empty on any failure.
    QCoro::Task<QList<OrderModel>> getCustomerOrders(QString customerId);

    // Offline customers' books. Lists are newest first.
    QCoro::Task<QList<QVariantMap>> getOfflineDebts(QString offlineCustomerId);
    // Empty on any failure.
    QCoro::Task<QList<QVariantMap>> getOfflineLogs(QString offlineCustomerId);
    // Empty on any failure.
    QCoro::Task<QList<OrderModel>> getOfflineCustomerOrders(QString offlineCustomerId);
    QCoro::Task<> addOfflineCustomer(QString name, QString phone);
    QCoro::Task<> updateOfflineCustomer(QString offlineCustomerId, QJsonObject changes);
    QCoro::Task<> deleteOfflineCustomer(QString offlineCustomerId);
    QCoro::Task<> addOfflineLedgerEntry(QString offlineCustomerId, QString description, Decimal amount);
    // Never fails.
    QCoro::Task<> addOfflineLog(QString offlineCustomerId, QString type);
    QCoro::Task<> convertOfflineToApp(QString offlineCustomerId, QString customerId);

    // The debts screen's period figures of the signed-in shop: per customer, its entries from
    // `start` to `end` (both included), summed by the backend.
    QCoro::Task<CreditBooksRepository::PeriodSums> fetchDebtPeriodSums(QDateTime start, QDateTime end);

    // Finance figures. Time-stamped rows count from `from` inclusive to 00:00 local of the day after
    // `to`'s date, exclusive; dated rows (expenses, losses) from `from`'s date to `to`'s date.
    // Either bound may be absent.
    QCoro::Task<FinanceSummary> computeFinance(std::optional<QDateTime> from = std::nullopt,
                                               std::optional<QDateTime> to = std::nullopt);
    Decimal totalOutstandingDebt() const;
    int customersInDebt() const;
    int customersSettled() const;
    int totalCustomers() const;
    Decimal stockValue() const;
    // In stock and expiring from today to seven days ahead, earliest first.
    QList<ProductModel> expiringSoon() const;

    // Expenses and stock losses; every write names the shop as well as the row. The lists come a
    // page at a time, archived records or the others, of the days of a range (none: every day),
    // newest day first; the sums count archived records too.
    QCoro::Task<RowPage<ExpenseModel>> loadExpenses(std::optional<DateRange> range, bool archived,
                                                    std::optional<PageCursor> after = std::nullopt);
    QCoro::Task<ExpenseSums> loadExpenseSums(std::optional<DateRange> range);
    QCoro::Task<> addExpense(Decimal amount, QString category, QDateTime date, QString description,
                             QString name, std::optional<QString> receiptUrl = std::nullopt,
                             QUuid requestKey = {});
    QCoro::Task<> updateExpense(QString id, QJsonObject columns);
    QCoro::Task<> archiveExpense(QString id, bool archived);
    QCoro::Task<> undoExpense(QString id);
    // `expiry`: the losses of the reason expiry, else every other.
    QCoro::Task<RowPage<LossModel>> loadLosses(std::optional<DateRange> range, bool expiry, bool archived,
                                               std::optional<PageCursor> after = std::nullopt);
    QCoro::Task<LossSums> loadLossSums(std::optional<DateRange> range);
    QCoro::Task<> recordLoss(QString productId, QString reason, QDateTime lossDate, Decimal quantity,
                             QUuid requestKey = {});
    QCoro::Task<> archiveLoss(QString id, bool archived);
    QCoro::Task<> undoLoss(QString id);

    // Rankings of the period's completed sales, best first as the backend ranks them.
    QCoro::Task<QList<TopCustomerStat>> topCustomers(QDateTime from, QDateTime to,
                                                     QString payment = QStringLiteral("all"),
                                                     QString kind = QStringLiteral("all"), int limit = 50);
    QCoro::Task<QList<TopProductStat>> topProducts(QDateTime from, QDateTime to,
                                                   QString payment = QStringLiteral("all"), int limit = 50);

    // "YYYY-MM-DD" of the time's date, for the procedures' date parameters.
    static QString rpcDate(const QDateTime &time);
    // A local time as ISO-8601 with milliseconds and the UTC offset. Zone-less text would be read
    // as UTC by the backend, shifting every bound on a device that is not on UTC.
    static QString isoLocal(const QDateTime &time);

protected:
    // A realtime channel this controller opened; closed with it.
    void own(supabase::RealtimeChannel *channel);
    void _setupRealtime();
    void _autoReadySweep();
    void _notifyCustomerOfStatus(const QString &customerId, const QString &orderId, const QString &status,
                                 int prepMinutes = 0);
    void _notifyPaymentResult(const PaymentProofModel &proof, bool confirmed);
    // A live change of one order: the row is read again and merged where it belongs; the rows of
    // a burst of changes are read together.
    void _orderChanged(const QString &orderId, bool deleted, bool archived);
    // A live change of one product: the row is read again and merged in place, the rows of a
    // burst together; the list is not read again.
    void _productChanged(const QString &productId, bool deleted);
    // Answers whether the row belongs, or belonged, to the history's period.
    bool _mergeOrder(const QString &orderId, const std::optional<OrderModel> &order, bool archived);
    // A debt entry of `customerId` was written (empty: unknown): that client's figures are read
    // again (every client's when unknown), ledger readers are told.
    void _debtEntriesChanged(const QString &customerId = {});
    // The same after the shop's own write concerning `customerIds`, awaited; never fails.
    QCoro::Task<> _reloadBalances(QStringList customerIds);
    // A live change of the membership of `customerId`: an active one is read again (a new client
    // takes its place), an ended one leaves the list without a read.
    void _membershipChanged(const QString &customerId, bool active);
    // A live change of one offline customer, the same way.
    void _offlineCustomerChanged(const QString &id, bool deleted);
    // Reads one proof again after the shop decided it and merges it into the lists held; never
    // fails.
    QCoro::Task<> _reloadProof(QString proofId);

private:
    // Each list keeps the result of its most recently started load.
    enum class List { Orders, History, Products, Clients, Offline, Pending, Chats, Credit, Repayments };
    kit::LatestLoad &latest(List list) { return m_latest[int(list)]; }

    using Load = QCoro::Task<> (ShopController::*)();
    // Runs one of refresh()'s loads, remembering whether it failed.
    QCoro::Task<> tracked(Load load);
    QCoro::Task<> reloadFailedLoads();

    // The signed-in shop's id; throws before anything is sent when nobody is signed in.
    static QString _shopId();
    QString shopName() const;
    // Removes the customer's local requests: opening ones, or closing ones with `closing`.
    void dropCreditRequests(const QString &customerId, bool closing);
    // A live change of a message merged into the conversations held, without reading them again.
    void mergeConversation(const ChatChange &change);
    // A live change of a proof merged into the pending proofs and the repayments held.
    void mergeRepayment(const QString &event, const QJsonObject &row, const QString &oldId);

    // Rereads the history's total; never fails.
    QCoro::Task<> loadHistoryTotal();

    QList<QPointer<supabase::RealtimeChannel>> m_channels;
    std::optional<DateRange> m_historyRange;
    // Where the next history page starts; none before the first page or after the last.
    std::optional<OrdersRepository::PageCursor> m_historyCursor;
    bool m_historyRead = false;
    bool m_historyPageLoading = false;
    // Reads the changed rows waiting in m_changedRows, a burst at a time.
    QCoro::Task<> readChangedOrders();
    // Changed order id -> archived, waiting to be read.
    QHash<QString, bool> m_changedRows;
    bool m_readingChangedRows = false;
    // Reads again, with `refresh`, the rows whose ids wait in `pending`, a burst at a time, while
    // `reading` is set.
    QCoro::Task<> _readChanged(QSet<QString> ShopController::*pending, bool ShopController::*reading,
                               QCoro::Task<> (ShopController::*refresh)(QStringList));
    QSet<QString> m_changedProducts;
    bool m_readingChangedProducts = false;
    // Puts the rows read for `ids` in place of those held; an id not read leaves the list.
    void _mergeProducts(const QStringList &ids, const QList<ProductModel> &found);
    // Reads the products `ids` again after the shop's own write moved them.
    QCoro::Task<> _refreshProducts(QStringList ids);
    // Reads the clients `customerIds` again and makes the list hold what a full read would for
    // them: in place, a new one where its join time puts it, one no longer active gone.
    QCoro::Task<> _refreshClients(QStringList customerIds);
    // Queues the clients for the burst reader.
    void _queueClients(const QStringList &customerIds);
    // The client leaves the list at once, without a read.
    void _dropClient(const QString &customerId);
    QSet<QString> m_changedClients;
    bool m_readingChangedClients = false;
    RowReads m_clientReads;
    // The offline customers' counterparts.
    QCoro::Task<> _refreshOfflineCustomers(QStringList ids);
    void _queueOfflineCustomers(const QStringList &ids);
    void _dropOfflineCustomer(const QString &id);
    QSet<QString> m_changedOffline;
    bool m_readingChangedOffline = false;
    RowReads m_offlineReads;
    QHash<int, kit::LatestLoad> m_latest;
    // refresh()'s loads whose last run failed, and whether those are being read again.
    QList<Load> m_failedLoads;
    bool m_reloadingFailed = false;
    QSet<QString> m_autoReadyInFlight;
    // One orders reload for any number of refused automatic readies (a sweep may refuse many).
    std::function<void()> m_reloadAfterRefusedReady;
    std::function<void()> m_reloadClients;
    QPointer<kit::ClockTimer> m_autoReadyTimer;
    std::optional<PageCursor> m_conversationsNext;
    bool m_loadingMoreConversations = false;
    std::optional<ProofStatus> m_repaymentsStatus = ProofStatus::Pending;
    std::optional<PageCursor> m_repaymentsNext;
    bool m_loadingMoreRepayments = false;
};
