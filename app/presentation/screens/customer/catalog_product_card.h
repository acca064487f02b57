#pragma once

#include "data/models/product_model.h"

#include <QFrame>
#include <QString>

class ClampedLabel;
class ExpiryBadge;
class NetworkImage;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One cell of the catalogue grid. The unit and unit price it adds at always come from the
// product it shows now: a card given another product takes them again.
class CatalogProductCard : public QFrame
{
    Q_OBJECT
public:
    // `language`: the profile language the name is shown in.
    CatalogProductCard(const ProductModel &product, const QString &language, QWidget *parent = nullptr);

    const ProductModel &product() const { return m_product; }
    // Offered and with stock above 0.
    bool isPurchasable() const;
    const QString &unit() const { return m_unit; }
    Decimal unitPrice() const { return m_unitPrice; }
    qreal opacity() const;

    ClampedLabel *nameLabel() const { return m_name; }
    QLabel *priceLabel() const { return m_price; }
    QLabel *oldPriceLabel() const { return m_oldPrice; }
    QLabel *discountBadge() const { return m_discount; }
    QLabel *stockBadge() const { return m_outOfStock; }
    QPushButton *addButton() const { return m_add; }
    QLabel *statusLabel() const { return m_status; }

signals:
    void addRequested(const ProductModel &product, const QString &unit, Decimal unitPrice);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeBadges();

    ProductModel m_product;
    QString m_language;
    QString m_unit;
    Decimal m_unitPrice;
    QWidget *m_photoArea;
    NetworkImage *m_photo;
    QLabel *m_placeholder;
    QLabel *m_discount;
    QLabel *m_outOfStock;
    ExpiryBadge *m_expiry = nullptr;
    ClampedLabel *m_name;
    QLabel *m_price;
    QLabel *m_oldPrice;
    QPushButton *m_add;
    QLabel *m_status;
};
