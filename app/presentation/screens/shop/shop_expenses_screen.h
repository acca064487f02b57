#pragma once

#include "data/models/expense_model.h"
#include "data/models/record_sums.h"
#include "presentation/screens/shop/money_records_screen.h"

#include "kit/latest_load.h"

class PullToRefresh;
class Session;

// The shop's running costs: a period filter, the period's total and per-category totals (both
// counting archived expenses), and the active or archived list, read a page at a time, where each
// expense can be edited, archived or restored, or deleted for good.
class ShopExpensesScreen : public MoneyRecordsScreen
{
    Q_OBJECT
public:
    explicit ShopExpensesScreen(Session &session, QWidget *parent = nullptr);
    ~ShopExpensesScreen() override;

    // The expenses of the period and archive side read so far, in the list's order.
    const QList<ExpenseModel> &listItems() const { return m_pages.rows(); }
    // The period's figures; none until they are read.
    const std::optional<ExpenseSums> &sums() const { return m_sums; }

    QLabel *totalLabel() const { return m_total; }
    QLabel *emptyLabel() const { return m_empty; }
    kit::LazyList *list() const { return m_list; }
    PullToRefresh *pull() const { return m_pull; }

    QCoro::Task<> edit(std::optional<ExpenseModel> existing = std::nullopt);
    QCoro::Task<> archive(ExpenseModel expense);
    QCoro::Task<> undo(ExpenseModel expense);
    QCoro::Task<> viewReceipt(QString url);

protected:
    QCoro::Task<> fetch(bool sums, bool keep) override;
    void rebuild() override;

private:
    QCoro::Task<> readSums();
    QCoro::Task<> readFirstPage(bool keep);
    QWidget *buildCard(int row);

    // For the form, which uploads the receipt.
    QPointer<Session> m_session;
    RecordPages<ExpenseModel> m_pages;
    std::optional<ExpenseSums> m_sums;
    kit::LatestLoad m_sumsLoad;
    QLabel *m_total;
    QStackedWidget *m_listStack;
    kit::LazyList *m_list;
    PullToRefresh *m_pull;
    QLabel *m_empty;
};
