#pragma once
// The finance area: the period's figures, expenses, stock losses, the backend's rankings, the
// statistics' reads, and the review of payment proofs sent to the shop.
#include "data/models/expense_model.h"
#include "data/models/finance_summary.h"
#include "data/models/loss_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/record_sums.h"
#include "data/models/row_changes.h"
#include "data/models/row_page.h"
#include "data/models/shop_counters.h"
#include "data/models/top_customer_stat.h"
#include "data/models/top_product_stat.h"
#include "data/repositories/backend_values.h"
#include "data/repositories/live_table.h"

#include "core/utils/date_range.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace supabase {
class Client;
struct PostgresChangePayload;
} // namespace supabase

// What a live change of the shop's payment proofs says of one proof.
struct ProofChange
{
    QString id;
    // The proof as stored now (no customer with it); none when it is gone.
    std::optional<PaymentProofModel> proof;
};

class FinanceRepository
{
public:
    explicit FinanceRepository(supabase::Client &client);

    // A period of the figures. Time-stamped rows count from `from` inclusive to 00:00 local of the
    // day after `to`'s date, exclusive, so a row stamped at midnight falls in one day only; dated
    // rows (expenses, losses) from `from`'s date to `to`'s date. Either bound may be absent.
    struct Period
    {
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
    };
    QCoro::Task<FinanceSummary> summary(QString shopId, std::optional<QDateTime> from,
                                        std::optional<QDateTime> to) const;
    // Every period's figures in one request, summed by the backend, in the periods' order: the
    // completed orders' revenue, credit parts and line profits, the expenses and stock losses
    // (expiry included), and the app and offline debt entries added and repaid (not the credit given
    // back by a returned or cancelled order). A failed read or a figure that is not a number throws.
    QCoro::Task<QList<FinanceSummary>> summaries(QString shopId, QList<Period> periods) const;

    // Expenses and stock losses: reads leave cancelled rows out; every write names the shop as well
    // as the row. A read's period is the days of the range's start to its end, both included (none:
    // every day). Lists come a page at a time, the archived records or the others, newest day
    // first, then newest recorded; sums count archived records too.
    QCoro::Task<RowPage<ExpenseModel>> expenses(QString shopId, std::optional<DateRange> range, bool archived,
                                                std::optional<PageCursor> after,
                                                int limit = kRowPageSize) const;
    QCoro::Task<ExpenseSums> expenseSums(QString shopId, std::optional<DateRange> range) const;
    // A null category is none (an "other" expense without its own text).
    QCoro::Task<> addExpense(QString shopId, Decimal amount, QString category, QDateTime date,
                             QString description, QString name, std::optional<QString> receiptUrl,
                             QUuid requestKey) const;
    // Stamps the change's time with the columns.
    QCoro::Task<> updateExpense(QString shopId, QString id, ExpenseChanges changes) const;
    QCoro::Task<> archiveExpense(QString shopId, QString id, bool archived) const;
    QCoro::Task<> undoExpense(QString shopId, QString id) const;
    // `expiry`: the losses of the reason expiry, else every other.
    QCoro::Task<RowPage<LossModel>> losses(QString shopId, std::optional<DateRange> range, bool expiry,
                                           bool archived, std::optional<PageCursor> after,
                                           int limit = kRowPageSize) const;
    QCoro::Task<LossSums> lossSums(QString shopId, std::optional<DateRange> range) const;
    QCoro::Task<> recordLoss(QString productId, QString reason, QDateTime lossDate, Decimal quantity,
                             QUuid requestKey) const;
    QCoro::Task<> archiveLoss(QString shopId, QString id, bool archived) const;
    QCoro::Task<> undoLoss(QString id) const;

    // The completed sales of the local days of `from` to `to`, both included, ranked by the backend,
    // best first.
    QCoro::Task<QList<TopCustomerStat>> topCustomers(QDateTime from, QDateTime to, QString payment,
                                                     QString kind, int limit) const;
    QCoro::Task<QList<TopProductStat>> topProducts(QDateTime from, QDateTime to, QString payment,
                                                   int limit) const;

    // Statistics: memberships of the shop started within [from, to), still active.
    QCoro::Task<int> newActiveMembers(QString shopId, QDateTime from, QDateTime to) const;
    // The shop's completed orders created from `since` on, each with its time and total; a row
    // without a readable time is left out.
    struct Sale
    {
        QDateTime at;
        Decimal total;
    };
    QCoro::Task<QList<Sale>> completedSales(QString shopId, QDateTime since) const;

    // Payment proofs waiting for the shop's decision, newest first.
    QCoro::Task<QList<PaymentProofModel>> pendingProofs(QString shopId) const;
    // The signed-in shop's counters; `today` is the shop's own day, the seen times those of its
    // orders and debts tabs (none: never seen).
    QCoro::Task<ShopCounters> liveCounters(QDate today, std::optional<QDateTime> ordersSeen,
                                           std::optional<QDateTime> debtsSeen) const;
    // The newest proof sent for one order, none when the order had none.
    QCoro::Task<std::optional<PaymentProofModel>> orderProof(QString orderId) const;
    // One proof as stored (no customer with it), none when it is gone; a row this version cannot
    // read throws.
    QCoro::Task<std::optional<PaymentProofModel>> proof(QString proofId) const;
    // One page of the repayment proofs (never those that paid an order), newest first, of one
    // status (none: all), after `after` (none: from the newest).
    QCoro::Task<RowPage<PaymentProofModel>> repaymentProofs(QString shopId, std::optional<ProofStatus> status,
                                                            std::optional<PageCursor> after,
                                                            int limit = kRowPageSize) const;
    // The amount on screen goes along: a proof corrected since is refused (amount_changed).
    QCoro::Task<> confirmProof(QString proofId, Decimal amount) const;
    QCoro::Task<> rejectProof(QString proofId, std::optional<QString> reason) const;
    static LiveTable proofsLive(const QString &shopId);
    // A change delivered on proofsLive; none when a removal has no id or the row cannot be read
    // (as a page read would fail on it).
    static std::optional<ProofChange> decodeProofChange(const supabase::PostgresChangePayload &change);

private:
    supabase::Client *m_client;
};
