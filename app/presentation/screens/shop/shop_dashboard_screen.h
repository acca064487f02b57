#pragma once

#include "data/models/finance_summary.h"

#include "kit/latest_load.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppLocalizations;
class AuthController;
class ChartsSection;
class DashCard;
class FinanceChartsSection;
class PullToRefresh;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ShopBottomNav;
class Session;
class ShopController;
class TopCustomersPreview;
class TopProductsPreview;
class UserAvatar;

namespace kit {
class AfterFirstFrame;
}

// "/shop/dashboard": the shop's home. Open switch, client counters, the period's money figures
// (this month up to now unless a range is picked), stock figures, the month's best customers and
// products, then the activity and finance charts. Everything from the stock figures down is built
// after the first frame, a part per turn of the event loop.
class ShopDashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopDashboardScreen(Session &session, QWidget *parent = nullptr);
    ~ShopDashboardScreen() override;

    // Reloads the period figures; only the newest load applies its answer and ends the spinner.
    QCoro::Task<> loadFinance();
    // Opens the range picker; a chosen range runs from its first day to its last, whole.
    QCoro::Task<> pickRange();
    void resetToThisMonth();
    // Sets the period as a pick does and reloads.
    void applyRange(const QDate &first, const QDate &last);
    QCoro::Task<> showExpiringSheet();

    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    bool isThisMonth() const { return m_thisMonth; }
    bool isLoadingFinance() const { return m_loadingFinance; }
    const std::optional<FinanceSummary> &finance() const { return m_finance; }

    QString titleText() const;
    QString periodTitle() const;
    QString periodSubtitle() const;
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *pickButton() const { return m_pick; }
    QAbstractButton *openSwitch() const { return m_switch; }
    QWidget *staffBanner() const { return m_staff; }
    QLabel *statusLabel() const { return m_status; }
    // Client cards, period cards and stock cards, in their table order.
    const QList<DashCard *> &clientCards() const { return m_clientCards; }
    const QList<DashCard *> &periodCards() const { return m_periodCards; }
    // The parts built after the first frame: empty or null until then.
    const QList<DashCard *> &stockCards() const { return m_stockCards; }
    TopCustomersPreview *customersPreview() const { return m_customers; }
    TopProductsPreview *productsPreview() const { return m_products; }
    ChartsSection *chartsSection() const { return m_charts; }
    FinanceChartsSection *financeCharts() const { return m_financeCharts; }
    PullToRefresh *refresher() const { return m_pull; }
    // Every part is built (the loads of the later ones may still run).
    bool isComplete() const;

    // The pull-to-refresh action: the controller's lists, then the period figures.
    QCoro::Task<> refresh();

private:
    // The parts of the page, top to bottom, each made in its place.
    QWidget *buildAppBar(Session &session);
    QWidget *buildStaffBanner(const AppLocalizations &l);
    QWidget *buildStatusCard();
    void buildClientCards(const AppLocalizations &l);
    QHBoxLayout *buildPeriodHeader(const AppLocalizations &l);
    QWidget *buildPeriodBody(const AppLocalizations &l);
    // After the first frame: the stock cards, best customers and products, then the charts.
    void buildStockCards();
    // Puts a part built after the first frame at the end of the column.
    void place(QWidget *part);

    void showShop();
    void showUser();
    void showClients();
    void showFinance();
    void showStock();

    QPointer<ShopController> m_controller;
    QPointer<AuthController> m_auth;
    QDateTime m_from;
    QDateTime m_to;
    bool m_thisMonth = true;
    bool m_loadingFinance = false;
    kit::LatestLoad m_finances;
    std::optional<FinanceSummary> m_finance;

    QWidget *m_body;
    QVBoxLayout *m_column;
    kit::AfterFirstFrame *m_later;
    QLabel *m_title;
    UserAvatar *m_smallAvatar;
    UserAvatar *m_largeAvatar;
    QWidget *m_staff;
    QLabel *m_status;
    QAbstractButton *m_switch;
    QLabel *m_periodTitle;
    QLabel *m_periodSubtitle;
    QToolButton *m_clear;
    QToolButton *m_pick;
    QStackedWidget *m_periodBody;
    QList<DashCard *> m_clientCards;
    QList<DashCard *> m_periodCards;
    QList<DashCard *> m_stockCards;
    TopCustomersPreview *m_customers = nullptr;
    TopProductsPreview *m_products = nullptr;
    ChartsSection *m_charts = nullptr;
    FinanceChartsSection *m_financeCharts = nullptr;
    PullToRefresh *m_pull;
    ShopBottomNav *m_nav;
};
