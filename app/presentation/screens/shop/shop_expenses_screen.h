#pragma once

#include "data/models/expense_model.h"
#include "presentation/screens/shop/money_records_screen.h"

#include <QPair>

class PullToRefresh;

// The shop's running costs: a period filter, the period's total and per-category totals (both
// counting archived expenses), and the active or archived list, where each expense can be edited,
// archived or restored, or deleted for good.
class ShopExpensesScreen : public MoneyRecordsScreen
{
    Q_OBJECT
public:
    explicit ShopExpensesScreen(QWidget *parent = nullptr);
    ~ShopExpensesScreen() override;

    // The loaded expenses within the range, archived ones included, in the loaded order.
    static QList<ExpenseModel> dateFiltered(const QList<ExpenseModel> &expenses,
                                            const std::optional<DateRange> &range);
    // Summed per category (none or empty counts as "other"), largest first; equal sums keep the
    // order in which their categories first occur.
    static QList<QPair<QString, double>> categoryTotals(const QList<ExpenseModel> &expenses);

    const QList<ExpenseModel> &expenses() const { return m_expenses; }
    const QList<ExpenseModel> &listItems() const { return m_items; }

    QLabel *totalLabel() const { return m_total; }
    QLabel *emptyLabel() const { return m_empty; }
    kit::LazyList *list() const { return m_list; }
    PullToRefresh *pull() const { return m_pull; }

    QCoro::Task<> edit(std::optional<ExpenseModel> existing = std::nullopt);
    QCoro::Task<> archive(ExpenseModel expense);
    QCoro::Task<> undo(ExpenseModel expense);
    QCoro::Task<> viewReceipt(QString url);

protected:
    QCoro::Task<> fetch() override;
    void rebuild() override;

private:
    QWidget *buildCard(int row);

    QList<ExpenseModel> m_expenses;
    QList<ExpenseModel> m_items;
    QLabel *m_total;
    QStackedWidget *m_listStack;
    kit::LazyList *m_list;
    PullToRefresh *m_pull;
    QLabel *m_empty;
};
