#pragma once

#include "core/utils/chart_buckets.h"
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/memberships_repository.h"
#include "data/repositories/offline_books_repository.h"
#include "presentation/controllers/common/owned_repository.h"

#include "core/utils/decimal.h"
#include "data/failure.h"
#include "data/models/book_event_model.h"
#include "data/models/credit_request_model.h"
#include "data/models/debt_model.h"
#include "data/models/offline_customer_model.h"
#include "data/models/offline_debt_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/row_changes.h"
#include "data/models/shop_customer_model.h"
#include "presentation/controllers/shop/area_channels.h"
#include "presentation/controllers/shop/changed_rows.h"
#include "presentation/controllers/shop/row_reads.h"

#include "kit/latest_load.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class ShopController;
namespace supabase {
class Client;
}

// The shop's customers and their credit books: the app clients with their balances, their credit
// requests and debt entries, and the offline customers with their books.
class ShopClients : public QObject
{
    Q_OBJECT
public:
    explicit ShopClients(ShopController &shop);

    // Active app customers, newest joined first. A change known to concern some clients reads
    // those again and puts them in place.
    kit::Rx<QList<ShopCustomerModel>> clients;
    // Newest created first; read again row by row like the clients.
    kit::Rx<QList<OfflineCustomerModel>> offlineCustomers;
    kit::Rx<bool> newClientFlag{false};
    kit::Rx<QList<CreditRequestModel>> creditRequests;
    // Counts the changes seen to the shop's debt entries (live, or by its own decisions); views that
    // read the ledgers themselves read them again on it. The clients' balances reload by themselves.
    kit::Rx<int> debtEntriesVersion{0};
    kit::Rx<bool> loadingClients{false};

    QCoro::Task<> loadClients();
    // The clients read again, when a screen holds them.
    QCoro::Task<> reloadHeld();
    QCoro::Task<QList<int>> joinedCounts(QList<ChartRange> ranges);
    QCoro::Task<std::optional<ShopCustomerModel>> findClient(QString customerId);
    QCoro::Task<> loadOfflineCustomers();
    QCoro::Task<> loadCreditRequests();

    // Reads the clients `customerIds` again and makes the list hold what a full read would for
    // them: in place, a new one where its join time puts it, one no longer active gone.
    QCoro::Task<> refreshClients(QStringList customerIds);
    // The offline customers' counterpart.
    QCoro::Task<> refreshOfflineCustomers(QStringList ids);
    // Reads the clients' last sightings alone (no channel carries them) and puts the newer ones in
    // place; the list is assigned only when one changed. `recentOnly` asks only for the sightings
    // that can still show a client online, a small answer however many clients the shop has.
    QCoro::Task<> refreshPresence(bool recentOnly = false);
    // The clients' figures after the shop's own write concerning `customerIds`, awaited, and ledger
    // readers told; never fails.
    QCoro::Task<> reloadBalances(QStringList customerIds);

    // None on success, else the backend's refusal (or its other answer); a failure that is no
    // answer of the backend's is thrown.
    QCoro::Task<std::optional<Failure>> removeClient(QString customerId);

    // App customers' credit books. Opening requests are every pending request not of kind "close".
    std::optional<QString> pendingCreditRequestId(const QString &customerId) const;
    bool hasPendingCreditRequest(const QString &customerId) const;
    std::optional<CreditRequestModel> pendingCloseRequest(const QString &customerId) const;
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
    // A client's book, read by its page. Each read throws when it fails: an empty list is an empty
    // book, never a read that failed.
    QCoro::Task<QList<DebtModel>> getClientDebts(QString customerId);
    QCoro::Task<QList<PaymentProofModel>> getCustomerPayments(QString customerId);
    QCoro::Task<QList<BookEventModel>> getCustomerLogs(QString customerId);
    QCoro::Task<QList<OrderModel>> getCustomerOrders(QString customerId);

    // Offline customers' books. Lists are newest first; the reads fail as the app clients' do.
    QCoro::Task<QList<OfflineDebtModel>> getOfflineDebts(QString offlineCustomerId);
    QCoro::Task<QList<BookEventModel>> getOfflineLogs(QString offlineCustomerId);
    QCoro::Task<QList<OrderModel>> getOfflineCustomerOrders(QString offlineCustomerId);
    QCoro::Task<> addOfflineCustomer(QString name, QString phone);
    QCoro::Task<> updateOfflineCustomer(QString offlineCustomerId, OfflineBookChanges changes);
    QCoro::Task<> deleteOfflineCustomer(QString offlineCustomerId);
    QCoro::Task<> addOfflineLedgerEntry(QString offlineCustomerId, QString description, Decimal amount);
    // Never fails.
    QCoro::Task<> addOfflineLog(QString offlineCustomerId, QString type);
    QCoro::Task<> convertOfflineToApp(QString offlineCustomerId, QString customerId);

    // The credit requests, the memberships, the offline customers and the debt entries.
    void openChannels(supabase::Client &client, const QString &shopId);
    void closeChannels() { m_channels.close("closing a shop channel"); }
    int channelCount(bool joinedOnly = false) const { return m_channels.count(joinedOnly); }

private:
    // A debt entry of `customerId` was written (empty: unknown): that client's figures are read
    // again (every client's when unknown), ledger readers are told.
    void debtEntriesChanged(const QString &customerId = {});
    // A live change of the membership of `customerId`: an active one is read again (a new client
    // takes its place), an ended one leaves the list without a read.
    void membershipChanged(const QString &customerId, bool active);
    // A live change of one offline customer, the same way.
    void offlineCustomerChanged(const QString &id, bool deleted);
    // Queues the clients for the burst reader.
    void queueClients(const QStringList &customerIds);
    // The client leaves the list at once, without a read.
    void dropClient(const QString &customerId);
    void queueOfflineCustomers(const QStringList &ids);
    void dropOfflineCustomer(const QString &id);
    // Removes the customer's local requests: opening ones, or closing ones with `closing`.
    void dropCreditRequests(const QString &customerId, bool closing);
    QString shopName() const;

    ShopController &m_shop;
    // Built once over the controller's client.
    OwnedRepository<CreditBooksRepository> m_booksRepo;
    OwnedRepository<OfflineBooksRepository> m_offlineRepo;
    OwnedRepository<MembershipsRepository> m_membershipsRepo;
    kit::LatestLoad m_clientsLoad;
    kit::LatestLoad m_offlineLoad;
    kit::LatestLoad m_creditLoad;
    ChangedRows m_changedClients;
    RowReads m_clientReads;
    ChangedRows m_changedOffline;
    RowReads m_offlineReads;
    std::function<void()> m_reloadClients;
    std::function<void()> m_reloadLiveClients;
    std::function<void()> m_reloadOffline;
    std::function<void()> m_reloadCredit;
    AreaChannels m_channels;
};
