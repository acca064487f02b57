#pragma once

#include "data/models/shop_counters.h"
#include "data/repositories/stock_repository.h"
#include "presentation/controllers/common/owned_repository.h"

#include "core/utils/date_range.h"
#include "core/utils/decimal.h"
#include "data/models/expense_model.h"
#include "data/models/finance_summary.h"
#include "data/models/loss_model.h"
#include "data/models/product_model.h"
#include "data/models/record_sums.h"
#include "data/models/row_changes.h"
#include "data/models/row_page.h"
#include "data/models/top_customer_stat.h"
#include "data/models/top_product_stat.h"
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/finance_repository.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ShopController;

// The shop's money: the period's figures, the counts over the customers and products held, the
// expenses and stock losses, the rankings and the statistics' reads. It holds no list of its own.
class ShopFinance : public QObject
{
    Q_OBJECT
public:
    explicit ShopFinance(ShopController &shop);

    // Finance figures. Time-stamped rows count from `from` inclusive to 00:00 local of the day after
    // `to`'s date, exclusive; dated rows (expenses, losses) from `from`'s date to `to`'s date.
    // Either bound may be absent.
    QCoro::Task<FinanceSummary> computeFinance(std::optional<QDateTime> from = std::nullopt,
                                               std::optional<QDateTime> to = std::nullopt);
    // Every period's figures in one request, in the periods' order.
    QCoro::Task<QList<FinanceSummary>> computeFinances(QList<FinanceRepository::Period> periods);
    Decimal totalOutstandingDebt() const;
    int customersInDebt() const;
    int customersSettled() const;
    int totalCustomers() const;
    Decimal stockValue() const;
    int expiringSoonCount() const;
    // In stock and expiring from today to seven days ahead, earliest first.
    QCoro::Task<QList<ProductModel>> expiringSoon() const;

    // The debts screen's period figures of the signed-in shop: per customer, its entries from
    // `start` to `end` (both included), summed by the backend.
    QCoro::Task<CreditBooksRepository::PeriodSums> fetchDebtPeriodSums(QDateTime start, QDateTime end);

    // Expenses and stock losses; every write names the shop as well as the row. The lists come a
    // page at a time, archived records or the others, of the days of a range (none: every day),
    // newest day first; the sums count archived records too.
    QCoro::Task<RowPage<ExpenseModel>> loadExpenses(std::optional<DateRange> range, bool archived,
                                                    std::optional<PageCursor> after = std::nullopt);
    QCoro::Task<ExpenseSums> loadExpenseSums(std::optional<DateRange> range);
    QCoro::Task<> addExpense(Decimal amount, QString category, QDateTime date, QString description,
                             QString name, std::optional<QString> receiptUrl = std::nullopt,
                             QUuid requestKey = {});
    QCoro::Task<> updateExpense(QString id, ExpenseChanges columns);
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
    // Read for the screens that show them: the statistics' new members and completed sales of a
    // shop.
    QCoro::Task<int> newActiveMembers(QString shopId, QDateTime from, QDateTime to);
    QCoro::Task<QList<FinanceRepository::Sale>> completedSales(QString shopId, QDateTime since);
    // The completed sales' totals in each bucket, read from the first bucket's start.
    QCoro::Task<QList<Decimal>> salesPerBucket(QString shopId, QList<ChartRange> ranges);

private:
    // The last counters read, or zeros before the first.
    ShopCounters counted() const;

    ShopController &m_shop;
    // Built once over the controller's client.
    OwnedRepository<StockRepository> m_stockRepo;
    OwnedRepository<CreditBooksRepository> m_booksRepo;
    OwnedRepository<FinanceRepository> m_financeRepo;
};
