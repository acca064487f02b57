#pragma once

#include "data/models/product_model.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class AppLocalizations;

// The dashboard's products that expire soon, in a bottom sheet: a row each with its name, its
// expiry day and its stock, or a line saying there are none. A tap on a row closes the sheet and
// opens the stock.
class ExpiringSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ExpiringSheet(const QList<ProductModel> &products, QWidget *parent = nullptr);

    // The sheet over the window, up to 60 % of its height, until it is closed.
    static QCoro::Task<> open(QList<ProductModel> products);

private:
    QWidget *buildEmptyNote(const AppLocalizations &l);
    // The rows, with a divider between two, in a scrolling area.
    QWidget *buildRows(const QList<ProductModel> &products, const AppLocalizations &l);
    QWidget *buildRow(const ProductModel &product, const AppLocalizations &l);
};
