#pragma once

#include "core/utils/date_range.h"
#include "data/models/expense_model.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <optional>

class BackHeader;
class CollapsibleSection;
class DateRangeFilter;
class PullToRefresh;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ShopController;
namespace kit {
class LazyList;
}

// The shop's running costs: a period filter, the period's total and per-category totals (both
// counting archived expenses), and the active or archived list, where each expense can be edited,
// archived or restored, or deleted for good. Every change of view or period works on the list
// loaded once; only writes and pull-to-refresh reload.
class ShopExpensesScreen : public QWidget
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
    bool isLoading() const { return m_loading; }
    bool showsArchived() const { return m_archived; }
    void setShowArchived(bool archived);
    void setRange(const std::optional<DateRange> &range);

    BackHeader *header() const { return m_header; }
    QToolButton *archiveToggle() const { return m_archiveToggle; }
    QToolButton *addButton() const { return m_addButton; }
    DateRangeFilter *dateFilter() const { return m_filter; }
    QLabel *totalLabel() const { return m_total; }
    CollapsibleSection *breakdown() const { return m_breakdown; }
    QLabel *emptyLabel() const { return m_empty; }
    kit::LazyList *list() const { return m_list; }
    PullToRefresh *pull() const { return m_pull; }

    QCoro::Task<> load();
    QCoro::Task<> edit(std::optional<ExpenseModel> existing = std::nullopt);
    QCoro::Task<> archive(ExpenseModel expense);
    QCoro::Task<> undo(ExpenseModel expense);
    QCoro::Task<> viewReceipt(QString url);

private:
    void setLoading(bool loading);
    void rebuild();
    QWidget *buildCard(int row);

    QPointer<ShopController> m_controller;
    QList<ExpenseModel> m_expenses;
    QList<ExpenseModel> m_items;
    bool m_loading = true;
    bool m_archived = false;
    std::optional<DateRange> m_range;
    BackHeader *m_header;
    QToolButton *m_archiveToggle;
    QToolButton *m_addButton;
    QStackedWidget *m_body;
    DateRangeFilter *m_filter;
    QLabel *m_total;
    QVBoxLayout *m_breakdownBox;
    CollapsibleSection *m_breakdown = nullptr;
    QStackedWidget *m_listStack;
    kit::LazyList *m_list;
    PullToRefresh *m_pull;
    QLabel *m_empty;
};
