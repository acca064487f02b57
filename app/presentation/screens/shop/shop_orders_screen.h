#pragma once

#include "core/utils/date_range.h"
#include "data/models/order_model.h"

#include "kit/router.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class BackHeader;
class BusyIds;
class DateRangeFilter;
class OrderCard;
class ProgressSpinner;
class QLabel;
class QPushButton;
class ReadFailureNote;
class QStackedWidget;
class QToolButton;
class ShopBottomNav;
class Session;
class ShopController;
namespace kit {
class ClockTimer;
class LazyList;
} // namespace kit

// "/shop/orders": the active orders as cards with their actions, and the history of finished
// orders with a period filter and the period's completed total. Ticks every second while open:
// the countdowns advance and overdue preparing orders are moved to ready. An order is found by
// scanning its reference. A failed read of a tab's list is said above it, with a way to read it
// again, until a read succeeds. Optional map argument: "openHistory", "highlightOrderId".
class ShopOrdersScreen : public QWidget, public kit::ScreenState
{
    Q_OBJECT
public:
    explicit ShopOrdersScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);
    ~ShopOrdersScreen() override;

    int currentTab() const { return m_tab; }
    void selectTab(int index);
    // The chosen tab outlives a rebuild of the screen.
    QVariant saveState() const override { return m_tab; }
    void restoreState(const QVariant &state) override { selectTab(state.toInt()); }

    // The orders each tab shows.
    const QList<OrderModel> &activeOrders() const { return m_active; }
    const QList<OrderModel> &periodOrders() const { return m_period; }
    QString highlightedId() const { return m_highlighted; }

    kit::LazyList *activeList() const { return m_activeList; }
    kit::LazyList *historyList() const { return m_historyList; }
    QLabel *totalLabel() const { return m_total; }
    DateRangeFilter *dateFilter() const { return m_filter; }
    QToolButton *scanButton() const { return m_scan; }
    ShopBottomNav *bottomNav() const { return m_nav; }
    kit::ClockTimer *ticker() const { return m_ticker; }
    OrderCard *cardOf(const QString &orderId) const;
    ReadFailureNote *liveFailure() const { return m_liveFailure; }
    ReadFailureNote *historyFailure() const { return m_historyFailure; }
    QLabel *historyEmptyLabel() const { return m_historyEmpty; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    QCoro::Task<> _openFromNotif(QString orderId);
    QCoro::Task<> _scanForOrder();
    QCoro::Task<> _flashTo(QString orderId);
    // Runs a read of a tab's list, remembered for the note's button: a failure is said and noted
    // until a read succeeds.
    QCoro::Task<> readLive(std::function<QCoro::Task<>()> read);
    QCoro::Task<> readHistory(std::function<QCoro::Task<>()> read);

    BackHeader *buildHeader(const AppLocalizations &l);
    QWidget *buildTabBar();
    QWidget *buildPeriodBox(const AppLocalizations &l);

    void tick();
    void rebuildActive();
    void rebuildHistory();
    void setRange(const std::optional<DateRange> &range);
    void showTotal();
    QWidget *buildActiveRow(int row);
    QWidget *buildHistoryRow(int row);

    QPointer<Session> m_session;
    QPointer<ShopController> m_controller;
    QString m_lineLanguage;
    // The orders whose decision runs; the cards showing them follow it.
    std::shared_ptr<BusyIds> m_busy;
    QList<OrderModel> m_active;
    QList<OrderModel> m_period;
    std::optional<DateRange> m_range;
    QString m_highlighted;
    int m_tab = 0;
    bool m_historyOpened = false;
    bool m_liveFailed = false;
    bool m_historyFailed = false;
    std::function<QCoro::Task<>()> m_liveRetry;
    std::function<QCoro::Task<>()> m_historyRetry;

    BackHeader *m_header;
    QToolButton *m_scan;
    QPushButton *m_tabButtons[2] = {};
    QStackedWidget *m_tabs;
    kit::LazyList *m_activeList;
    ProgressSpinner *m_activeSpinner = nullptr;
    QLabel *m_activeEmpty = nullptr;
    kit::LazyList *m_historyList;
    QLabel *m_historyEmpty = nullptr;
    ReadFailureNote *m_historyFailure = nullptr;
    ReadFailureNote *m_liveFailure = nullptr;
    DateRangeFilter *m_filter;
    QLabel *m_total;
    ShopBottomNav *m_nav;
    kit::ClockTimer *m_ticker;
};
