#pragma once

#include "data/models/product_model.h"
#include "presentation/lists/product_query.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class BackHeader;
class CatalogProductCard;
class CatalogShopHeader;
class CustomerController;
class ProductFilterBar;
class QLabel;
class QStackedWidget;
class QToolButton;
class Session;
namespace kit {
class LazyList;
}

// "/customer/catalog": the active shop's header card and its products in a two-column grid under
// the search and filter bar, each with its add-to-cart button; the cart and the chat from the bar.
class CustomerCatalogScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerCatalogScreen(Session &session, QWidget *parent = nullptr);
    ~CustomerCatalogScreen() override;

    // The products in the order shown: the query applied, the offered ones first.
    const QList<ProductModel> &products() const { return m_products; }

    BackHeader *header() const { return m_header; }
    QToolButton *chatButton() const { return m_chat; }
    QToolButton *cartButton() const { return m_cart; }
    QLabel *cartBadge() const { return m_badge; }
    ProductFilterBar *filterBar() const { return m_filter; }
    ProductQuery &query() { return m_query; }
    kit::LazyList *list() const { return m_list; }
    bool isShowingSpinner() const;
    // The header card when it is built (in view).
    CatalogShopHeader *shopHeader() const;
    // The built card of the product, if it is in view.
    CatalogProductCard *cardOf(const QString &productId) const;
    QList<CatalogProductCard *> builtCards() const;

    static constexpr int gridSpacing = 12;
    static constexpr double cellAspect = 0.6;

protected:
    void changeEvent(QEvent *event) override;

private:
    // One more unit of the product in that unit (a first one when it has no line), within stock.
    void _addToCart(const ProductModel &product, const QString &unit, Decimal unitPrice);

    // The help mark, the chat button and the cart button with its badge.
    QWidget *buildActions();
    // The filter bar over the list.
    QWidget *buildContent();
    void rebuild();
    void refreshTitle();
    void refreshBadge();
    QWidget *buildRow(int row);
    bool hasHeaderRow() const;

    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    ProductQuery m_query;
    QList<ProductModel> m_products;
    QString m_language;
    BackHeader *m_header;
    QToolButton *m_chat;
    QToolButton *m_cart;
    QLabel *m_badge;
    QStackedWidget *m_body;
    QWidget *m_spinnerPage;
    QWidget *m_content;
    ProductFilterBar *m_filter;
    kit::LazyList *m_list;
};
