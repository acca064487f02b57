#pragma once

#include "data/models/product_model.h"

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// The cart's add-product sheet: the offered products of the catalogue that match the product
// search, sorted by the name in the profile language. It stays open after a choice, so several
// products can be added one after another.
class CartAddProductSheet : public QFrame
{
    Q_OBJECT
public:
    CartAddProductSheet(QList<ProductModel> catalog, QString profileLanguage, QWidget *parent = nullptr);

    // The offered products that match `search`, in the order shown.
    static QList<ProductModel> shown(const QList<ProductModel> &catalog, const QString &search,
                                     const QString &profileLanguage);

    QLineEdit *searchField() const { return m_search; }
    const QList<ProductModel> &products() const { return m_products; }

signals:
    void productChosen(const ProductModel &product);

private:
    void refill();

    QList<ProductModel> m_catalog;
    QString m_language;
    QList<ProductModel> m_products;
    QLineEdit *m_search;
    QVBoxLayout *m_rows;
};
