#pragma once

#include "data/models/loss_model.h"
#include "data/models/product_model.h"
#include "presentation/screens/shop/money_records_screen.h"

#include <QPair>

class PullToRefresh;
class QTabBar;

// Stock that left the shelves unsold: a tab of losses (every reason but expiry) with its total and
// analysis, and a tab of expired products still in stock plus the expiry losses. The period and
// the archive side only filter what was loaded; writes and pull-to-refresh reload.
class ShopLossesScreen : public MoneyRecordsScreen
{
    Q_OBJECT
public:
    explicit ShopLossesScreen(QWidget *parent = nullptr);
    ~ShopLossesScreen() override;

    // The losses of the period, archived ones included: expiry ones or all the others.
    static QList<LossModel> inPeriod(const QList<LossModel> &losses, const std::optional<DateRange> &range,
                                     bool expiry);
    // Expired products still holding stock, in the given order, limited to the range by expiry day.
    static QList<ProductModel> pendingExpired(const QList<ProductModel> &products,
                                              const std::optional<DateRange> &range);
    // Value per key (reason text or product name), largest first.
    static QList<QPair<QString, double>> sumsBy(const QList<LossModel> &losses, bool byReason);

    const QList<LossModel> &losses() const { return m_losses; }
    const QList<LossModel> &shownLosses() const { return m_shownLosses; }
    const QList<ProductModel> &pending() const { return m_pending; }
    const QList<LossModel> &shownExpiryLosses() const { return m_shownExpiry; }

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
    QCoro::Task<> fetch() override;
    void rebuild() override;

private:
    void rebuildExpired();
    QWidget *lossRow(const LossModel &loss);
    QWidget *pendingExpiredCard(const ProductModel &product);

    QList<LossModel> m_losses;
    QList<LossModel> m_shownLosses;
    QList<ProductModel> m_pending;
    QList<LossModel> m_shownExpiry;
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
