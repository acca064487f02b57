#pragma once

#include "core/utils/date_range.h"
#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/shop_model.h"
#include "presentation/screens/customer/customer_debts_cards.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class AppLocalizations;
class CustomerBottomNav;
class CustomerController;
class DateRangeFilter;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class Session;

// "/customer/debts": what the customer owes each shop and has repaid in the chosen period, the
// shops' requests to add to the credit book, and the repayments still waiting for a shop. Drawn
// from the controller's lists whenever one changes.
class CustomerDebtsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerDebtsScreen(Session &session, QWidget *parent = nullptr);

    QTabBar *tabs() const { return m_tabs; }
    DateRangeFilter *dateFilter() const { return m_filter; }
    CustomerBottomNav *bottomNav() const { return m_nav; }
    // The total line of the outstanding (0) or settled (1) tab.
    QLabel *totalLabel(int tab) const { return m_totals[tab]; }
    // The content column of a tab.
    QWidget *tabContent(int tab) const;

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    // One row per shop with an entry in the range, in the order of each shop's newest kept entry;
    // the name from the entries, else from the joined shops, else empty.
    static QList<ShopDebt> _shopRows(const QList<DebtModel> &debts, const QList<ShopModel> &shops,
                                     const std::optional<DateRange> &range);

    QCoro::Task<> _respond(DebtRequestModel request, bool approve);
    QCoro::Task<> _cancelProof(QString proofId);

    QWidget *buildBar(const AppLocalizations &l);
    void buildTabs(const AppLocalizations &l);
    // A page per tab: its total line (outstanding and settled) over its pulled-to-refresh column.
    void buildPages();
    void scheduleRebuild();
    void rebuild();
    void fillOutstanding(const QList<ShopDebt> &rows);
    void fillSettled(const QList<ShopDebt> &rows);
    void fillRequests();
    QWidget *shopCard(const ShopDebt &row, bool settled);
    void openLog(const QString &shopId, const QString &shopName);

    // Kept for the shop logs it opens.
    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    std::optional<DateRange> m_range;
    QTabBar *m_tabs;
    DateRangeFilter *m_filter;
    QStackedWidget *m_pages;
    QLabel *m_totals[2] = {};
    QVBoxLayout *m_columns[3] = {};
    CustomerBottomNav *m_nav;
    // Request and proof ids whose call is running.
    QSet<QString> m_busy;
    bool m_rebuildQueued = false;
};
