#pragma once

#include "core/utils/date_range.h"
#include "data/models/product_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DateRangeFilter;
class QLabel;
class ShopController;
namespace kit {
class LazyList;
}

// The products that ran out and are still sellable by date, optionally only those that ran out
// in a chosen period, each with a way to put it back in stock. Pushed without a route name.
class OutOfStockScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OutOfStockScreen(ShopController &controller, QWidget *parent = nullptr);
    ~OutOfStockScreen() override;

    // Which products are listed, in the order given.
    static QList<ProductModel> outOfStock(const QList<ProductModel> &products,
                                          const std::optional<DateRange> &range);

    const QList<ProductModel> &listed() const { return m_listed; }
    void setRange(const std::optional<DateRange> &range);
    DateRangeFilter *dateFilter() const { return m_filter; }
    kit::LazyList *list() const { return m_list; }

    QCoro::Task<> restore(ProductModel product);

private:
    void rebuild();
    QWidget *buildRow(int row);

    QPointer<ShopController> m_controller;
    QString m_profileLanguage;
    std::optional<DateRange> m_range;
    QList<ProductModel> m_listed;
    DateRangeFilter *m_filter;
    kit::LazyList *m_list;
};
