#pragma once

#include "core/utils/date_range.h"
#include "data/models/payment_proof_model.h"
#include "presentation/screens/shop/debt_rows.h"

#include "kit/latest_load.h"
#include "kit/router.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class AppLocalizations;
class QLabel;
class QPushButton;
class QStackedWidget;
class ShopBottomNav;
class Session;
class ShopController;
namespace kit {
class LazyList;
}

// "/shop/debts": who owes the shop, who has paid back and which repayment proofs wait, over all
// time or a chosen period. A period's sums are asked of the backend when it is chosen.
class ShopDebtsScreen : public QWidget, public kit::ScreenState
{
    Q_OBJECT
public:
    explicit ShopDebtsScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);
    ~ShopDebtsScreen() override;

    int currentTab() const { return m_tab; }
    void selectTab(int index);
    // The chosen tab outlives a rebuild of the screen.
    QVariant saveState() const override { return m_tab; }
    void restoreState(const QVariant &state) override { selectTab(state.toInt()); }
    void setRange(const std::optional<DateRange> &range);
    const std::optional<DateRange> &range() const { return m_range; }
    // The current period's sums are in (always, without a period).
    bool ledgersLoaded() const { return m_ledgersLoaded; }
    // The current period's read has ended, well or not (always, without a period).
    bool ledgersSettled() const { return m_ledgersSettled; }

    // The rows listed under each tab, made whole.
    QList<DebtRow> outstandingShown() const { return rowsOf(m_outstanding); }
    QList<DebtRow> settledShown() const { return rowsOf(m_settled); }
    const QList<PaymentProofModel> &repaymentsShown() const { return m_repayments; }
    QLabel *totalLabel(int tab) const { return m_totals[tab]; }
    QPushButton *tabButton(int index) const { return m_tabButtons[index]; }
    kit::LazyList *list(int tab) const { return m_lists[tab]; }
    ShopBottomNav *bottomNav() const { return m_nav; }

private:
    QCoro::Task<> _loadLedgers();

    QWidget *buildTabBar(const AppLocalizations &l);
    void buildPages(const AppLocalizations &l);

    // The entries of the current range: every customer without one, those with sums with one.
    QList<DebtEntry> entries() const;
    QList<DebtRow> rowsOf(const QList<DebtEntry> &entries) const;
    void rebuild();
    QWidget *buildCustomerRow(int tab, int row);
    QWidget *buildRepayment(int row);

    QPointer<ShopController> m_controller;
    int m_tab = 0;
    std::optional<DateRange> m_range;
    bool m_ledgersLoaded = true;
    bool m_ledgersSettled = true;
    // Only the newest of overlapping period reads is kept.
    kit::LatestLoad m_ledgerReads;
    QHash<QString, LedgerBalance> m_clientSums;
    QHash<QString, LedgerBalance> m_offlineSums;
    // The lists the entries point into, as they were at the last rebuild.
    QList<ShopCustomerModel> m_clients;
    QList<OfflineCustomerModel> m_offline;
    QList<DebtEntry> m_outstanding;
    QList<DebtEntry> m_settled;
    QList<PaymentProofModel> m_repayments;

    QPushButton *m_tabButtons[3] = {};
    QStackedWidget *m_pages;
    QLabel *m_totals[2] = {};
    kit::LazyList *m_lists[3] = {};
    ShopBottomNav *m_nav;
};
