#pragma once

#include "data/models/product_model.h"
#include "presentation/screens/shop/money_form_dialog.h"

#include <QPointer>

#include <optional>

class QStackedWidget;
class ShopController;

// Records a stock loss: the product (picked from a searchable sheet), the quantity in its unit
// (kilograms with decimals, or whole pieces), the reason (with a free text under "other") and the
// day.
class LossFormDialog : public MoneyFormDialog
{
    Q_OBJECT
public:
    explicit LossFormDialog(ShopController &controller, QWidget *parent = nullptr);

    // Opens the form over `controller`'s products; true when the loss was recorded.
    static QCoro::Task<bool> open(ShopController &controller);

    // Reason codes in the order the chips show them; the first is preselected.
    static const QStringList &reasonCodes();
    // A code's label; any other stored text unchanged.
    static QString reasonLabel(const QString &reason);
    // The products of the sheet that match the product search, by name in the language, by
    // character code.
    static QList<ProductModel> sheetProducts(const QList<ProductModel> &products, const QString &search,
                                             const QString &language);

    const std::optional<ProductModel> &product() const { return m_product; }
    void chooseProduct(const ProductModel &product);
    QString reason() const { return m_reason; }
    void selectReason(const QString &code);

    // The quantity field in use: disabled without a product, else the one of its unit.
    KvTextField *quantityField() const;
    QLabel *quantityHelp() const { return m_help; }
    QPushButton *productButton() const { return m_productButton; }

    QCoro::Task<> pickProduct();
    QCoro::Task<> save() override;

private:
    QPointer<ShopController> m_controller;
    std::optional<ProductModel> m_product;
    QString m_reason;
    QPushButton *m_productButton;
    QStackedWidget *m_quantities;
    KvTextField *m_noQuantity;
    KvTextField *m_kgQuantity;
    KvTextField *m_unitQuantity;
    QLabel *m_help;
};
