/*
 * Declares a page whose visible rows are a filtered copy of the controller's products. The source
 * list stays in the controller, m_query says what to keep, and m_shown holds the result of the
 * last rebuild. Most accessors expose the child widgets or this derived state without changing
 * anything.
 */
#pragma once

#include "data/models/product_model.h"
#include "presentation/lists/product_query.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppLocalizations;
class BackHeader;
class ProductFilterBar;
class PullToRefresh;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ShopBottomNav;
class Session;
class ShopController;
namespace kit {
class LazyList;
}

// "/shop/stock": the shop's products with search, filters and order, the out-of-stock list with
// its count, and the ways to add, edit and delete a product.
class ShopStockScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopStockScreen(Session &session, QWidget *parent = nullptr);
    ~ShopStockScreen() override;

    // Products with nothing left that are still sellable by date.
    static int outOfStockCount(const QList<ProductModel> &products);

    // The reference is writable, but changing the query through it does not redraw the list; the
    // change shows at the next rebuild().
    ProductQuery &query() { return m_query; }
    // The list is replaced by rebuild(), so do not keep references to its elements.
    const QList<ProductModel> &shownProducts() const { return m_shown; }
    bool isShowingSpinner() const;
    int badgeCount() const { return m_badgeCount; }
    QLabel *badgeLabel() const { return m_badge; }
    QToolButton *outOfStockButton() const { return m_outButton; }
    ProductFilterBar *filterBar() const { return m_filter; }
    kit::LazyList *list() const { return m_list; }
    PullToRefresh *refresher() const { return m_refresh; }
    QPushButton *addButton() const { return m_add; }
    QLabel *emptyLabel() const { return m_empty; }

    QCoro::Task<> openOutOfStock();
    // The product is taken by value because the coroutine goes on after the dialog, when the tile
    // that sent it may be gone.
    QCoro::Task<> confirmDelete(ProductModel product);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BackHeader *buildHeader(const AppLocalizations &l);
    QWidget *buildListPage(const AppLocalizations &l);

    void rebuild();
    void refreshBadge();
    void placeAddButton();
    QWidget *buildRow(int row);

    // Becomes null if the controller is destroyed first, which the coroutines check before using
    // it.
    QPointer<ShopController> m_controller;
    QString m_nameLanguage;
    ProductQuery m_query;
    // The index in this list is the row number in m_list.
    QList<ProductModel> m_shown;
    int m_badgeCount = 0;

    BackHeader *m_header;
    QToolButton *m_outButton;
    QLabel *m_badge;
    QStackedWidget *m_body;
    ProductFilterBar *m_filter;
    kit::LazyList *m_list;
    PullToRefresh *m_refresh;
    QLabel *m_empty;
    QPushButton *m_add;
    ShopBottomNav *m_nav;
};
