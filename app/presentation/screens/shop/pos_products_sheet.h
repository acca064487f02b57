#pragma once

#include "data/models/product_model.h"
#include "presentation/screens/shop/pos_sheet.h"

#include <QList>
#include <QPointer>

class PosRowsModel;
class QLabel;
class QListView;
class QPushButton;
class ShopController;

// The point of sale's sheet of the shop's products, searched with the product search and
// following the controller's list while open. Products in stock are ticked; the add button closes
// the sheet and signals the ticked products, in the order ticked, as the list holds them then.
class PosProductsSheet : public PosSheet
{
    Q_OBJECT
public:
    explicit PosProductsSheet(ShopController &controller, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    // "No results" in place of the list: a shop without products, or a search matching none.
    QLabel *emptyNote() const { return m_empty; }

signals:
    void productsChosen(const QList<ProductModel> &products);

private:
    void fill();
    void drawAddButton();
    void add();

    QPointer<ShopController> m_controller;
    QString m_language;
    QList<ProductModel> m_rows;
    PosRowsModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_add = nullptr;
};
