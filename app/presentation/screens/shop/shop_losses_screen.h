#pragma once

#include "core/utils/date_range.h"
#include "data/models/loss_model.h"
#include "data/models/product_model.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <variant>

class BackHeader;
class CollapsibleSection;
class DateRangeFilter;
class PullToRefresh;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class ShopController;
namespace kit {
class LazyList;
}

// Stock that left the shelves unsold: a tab of losses (every reason but expiry) with its total and
// analysis, and a tab of expired products still in stock plus the expiry losses. The period and
// the archive side only filter what was loaded; writes and pull-to-refresh reload.
class ShopLossesScreen : public QWidget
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

    bool isLoading() const { return m_loading; }
    const QList<LossModel> &losses() const { return m_losses; }
    const QList<LossModel> &shownLosses() const { return m_shownLosses; }
    const QList<ProductModel> &pending() const { return m_pending; }
    const QList<LossModel> &shownExpiryLosses() const { return m_shownExpiry; }
    bool showsArchived() const { return m_archived; }
    void setShowArchived(bool archived);
    void setRange(const std::optional<DateRange> &range);

    BackHeader *header() const { return m_header; }
    QToolButton *archiveToggle() const { return m_archiveToggle; }
    QToolButton *addButton() const { return m_addButton; }
    QTabBar *tabs() const { return m_tabs; }
    DateRangeFilter *dateFilter() const { return m_filter; }
    QLabel *lossesTotal() const { return m_lossesTotal; }
    QLabel *expiredTotal() const { return m_expiredTotal; }
    CollapsibleSection *breakdown() const { return m_breakdown; }
    QLabel *lossesEmpty() const { return m_lossesEmpty; }
    QLabel *expiredEmpty() const { return m_expiredEmpty; }
    kit::LazyList *lossesList() const { return m_lossesList; }
    kit::LazyList *expiredList() const { return m_expiredList; }

    QCoro::Task<> load();
    QCoro::Task<> add();
    QCoro::Task<> archiveLoss(LossModel loss);
    QCoro::Task<> undoLoss(LossModel loss);

private:
    void setLoading(bool loading);
    void rebuild();
    void rebuildExpired();
    QWidget *lossRow(const LossModel &loss);
    QWidget *pendingExpiredCard(const ProductModel &product);

    QPointer<ShopController> m_controller;
    QList<LossModel> m_losses;
    QList<LossModel> m_shownLosses;
    QList<ProductModel> m_pending;
    QList<LossModel> m_shownExpiry;
    bool m_loading = true;
    bool m_archived = false;
    std::optional<DateRange> m_range;
    BackHeader *m_header;
    QToolButton *m_archiveToggle;
    QToolButton *m_addButton;
    QStackedWidget *m_body;
    QTabBar *m_tabs;
    DateRangeFilter *m_filter;
    QStackedWidget *m_views;
    QLabel *m_lossesTotal;
    QVBoxLayout *m_breakdownBox;
    CollapsibleSection *m_breakdown = nullptr;
    QStackedWidget *m_lossesStack;
    kit::LazyList *m_lossesList;
    PullToRefresh *m_pull;
    QLabel *m_lossesEmpty;
    QLabel *m_expiredTotal;
    QStackedWidget *m_expiredStack;
    kit::LazyList *m_expiredList;
    QLabel *m_expiredEmpty;
};
