#pragma once

#include "data/models/product_model.h"

#include <QFrame>
#include <QString>

class AppLocalizations;
class QHBoxLayout;
class QLabel;
class QToolButton;

// One product of the stock list: photo, name with the discount and availability tags, price,
// stock, credit ban and expiry, and a menu to edit or delete it.
class StockProductTile : public QFrame
{
    Q_OBJECT
public:
    StockProductTile(const ProductModel &product, const QString &nameLanguage, QWidget *parent = nullptr);

    const ProductModel &product() const { return m_product; }
    QToolButton *menuButton() const { return m_menu; }

    // The threshold under which the stock is shown in orange, whatever the unit.
    static constexpr Decimal lowStock = 5_dec;

signals:
    void editRequested(const ProductModel &product);
    void deleteRequested(const ProductModel &product);

private:
    static QWidget *buildPhoto(const ProductModel &product);
    static QHBoxLayout *buildNameRow(const ProductModel &product, const QString &nameLanguage,
                                     const AppLocalizations &l);
    static QHBoxLayout *buildPriceRow(const ProductModel &product, const AppLocalizations &l);
    static QHBoxLayout *buildStockRow(const ProductModel &product, const AppLocalizations &l);
    QToolButton *buildMenu(const AppLocalizations &l);

    ProductModel m_product;
    QToolButton *m_menu;
};
