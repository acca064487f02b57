#pragma once

#include "data/models/loss_model.h"
#include "data/models/product_model.h"
#include "data/models/record_sums.h"
#include "presentation/screens/shop/money_records_screen.h"

#include "kit/latest_load.h"

class AppLocalizations;
class PullToRefresh;
class QTabBar;
class Session;

// Stock that left the shelves unsold: a tab of losses (every reason but expiry) with its total and
// analysis, and a tab of expired products still in stock plus the expiry losses. Both lists are
// read a page at a time for the period and the archive side, and the figures summed by the
// backend; the expired products come from the shop's live products.
class ShopLossesScreen : public MoneyRecordsScreen
{
    Q_OBJECT
public:
    explicit ShopLossesScreen(Session &session, QWidget *parent = nullptr);
    ~ShopLossesScreen() override;

    // The losses of the period and archive side read so far, in the lists' order.
    const QList<LossModel> &shownLosses() const { return m_lossPages.rows(); }
    const QList<ProductModel> &pending() const { return m_pending; }
    const QList<LossModel> &shownExpiryLosses() const { return m_expiryPages.rows(); }
    // The period's figures; none until they are read.
    const std::optional<LossSums> &sums() const { return m_sums; }

    QTabBar *tabs() const { return m_tabs; }
    QLabel *lossesTotal() const { return m_lossesTotal; }
    QLabel *expiredTotal() const { return m_expiredTotal; }
    QLabel *lossesEmpty() const { return m_lossesEmpty; }
    QLabel *expiredEmpty() const { return m_expiredEmpty; }
    kit::LazyList *lossesList() const { return m_lossesList; }
    kit::LazyList *expiredList() const { return m_expiredList; }

    QCoro::Task<> add();
    QCoro::Task<> archiveLoss(LossModel loss);
    QCoro::Task<> undoLoss(LossModel loss);

protected:
    QCoro::Task<> fetch(bool sums, bool keep) override;
    void rebuild() override;

private:
    // The constructor's parts: the tabs, then each tab's page.
    QTabBar *buildTabs(const AppLocalizations &l);
    QWidget *buildLossesPage(const AppLocalizations &l);
    QWidget *buildExpiredPage(const AppLocalizations &l);
    QCoro::Task<> readSums();
    QCoro::Task<> readFirstPage(RecordPages<LossModel> *pages, bool expiry, bool keep);
    void rebuildExpired();
    QWidget *lossRow(const LossModel &loss);
    QWidget *pendingExpiredCard(const ProductModel &product);

    RecordPages<LossModel> m_lossPages;
    RecordPages<LossModel> m_expiryPages;
    std::optional<LossSums> m_sums;
    kit::LatestLoad m_sumsLoad;
    QList<ProductModel> m_pending;
    // The period m_pending was worked out for; none after the products changed.
    std::optional<std::optional<DateRange>> m_pendingFor;
    QTabBar *m_tabs;
    QStackedWidget *m_views;
    QLabel *m_lossesTotal;
    QStackedWidget *m_lossesStack;
    kit::LazyList *m_lossesList;
    PullToRefresh *m_pull;
    QLabel *m_lossesEmpty;
    QLabel *m_expiredTotal;
    QStackedWidget *m_expiredStack;
    kit::LazyList *m_expiredList;
    QLabel *m_expiredEmpty;
};
