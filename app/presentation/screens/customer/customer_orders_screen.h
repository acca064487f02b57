#pragma once

#include "core/utils/date_range.h"
#include "data/models/order_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class CustomerBottomNav;
class CustomerController;
class CustomerOrderCard;
class DateRangeFilter;
class QLabel;
class QPushButton;
class QStackedWidget;
class ReadFailureNote;
class Session;
namespace kit {
class ClockTimer;
class LazyList;
} // namespace kit

// "/customer/orders": the customer's orders under way, as cards with a live preparation
// countdown and the actions their status allows, and the finished orders filtered by date.
// Optional map argument: "openHistory" (start on the history), "highlightOrderId" (an order to
// open, from a notification; anything unknown just shows the history).
class CustomerOrdersScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerOrdersScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);
    ~CustomerOrdersScreen() override;

    int currentTab() const { return m_tab; }
    void selectTab(int index);

    const QList<OrderModel> &activeOrders() const { return m_active; }
    const QList<OrderModel> &historyOrders() const { return m_history; }
    kit::LazyList *activeList() const { return m_activeList; }
    kit::LazyList *historyList() const { return m_historyList; }
    DateRangeFilter *dateFilter() const { return m_filter; }
    ReadFailureNote *historyFailure() const { return m_historyFailure; }
    QLabel *historyEmpty() const { return m_historyEmpty; }
    CustomerBottomNav *bottomNav() const { return m_nav; }
    kit::ClockTimer *ticker() const { return m_ticker; }
    CustomerOrderCard *cardOf(const QString &orderId) const;

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    // "m:ss" under an hour, "h:mm:ss" from one hour, "Temps écoulé" below zero.
    static QString _fmtRemaining(qint64 seconds);

    QCoro::Task<> _openFromNotif(QString orderId);
    QCoro::Task<> _confirm(OrderModel order);
    QCoro::Task<> _cancel(OrderModel order);
    QCoro::Task<> _edit(OrderModel order);
    QCoro::Task<> _printOrder(OrderModel order);

    // Reads the finished orders: a failure is said, and noted above the list until a read
    // succeeds.
    QCoro::Task<> readHistory();

    void tick();
    void rebuildActive();
    void rebuildHistory();
    void setRange(const std::optional<DateRange> &range);
    QWidget *buildActiveRow(int row);
    QWidget *buildHistoryRow(int row);
    void setBusy(const QString &orderId, bool busy);
    // Runs an action of an order not already busy; its buttons stay disabled meanwhile and a
    // failure shows its friendly text.
    QCoro::Task<> runAction(QString orderId, std::function<QCoro::Task<>()> call);

    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    QString m_lineLanguage;
    // Orders whose action is running: their buttons stay disabled across rebuilds.
    QSet<QString> m_busy;
    QList<OrderModel> m_active;
    QList<OrderModel> m_history;
    std::optional<DateRange> m_range;
    int m_tab = 0;
    bool m_historyFailed = false;

    QPushButton *m_tabButtons[2] = {};
    QStackedWidget *m_tabs;
    kit::LazyList *m_activeList;
    kit::LazyList *m_historyList;
    DateRangeFilter *m_filter;
    ReadFailureNote *m_historyFailure;
    QLabel *m_historyEmpty;
    CustomerBottomNav *m_nav;
    kit::ClockTimer *m_ticker;
};
