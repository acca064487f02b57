#pragma once

#include "data/models/product_model.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

class KvTextField;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QStackedWidget;

// Records a stock loss: the product (picked from a searchable sheet), the quantity in its unit
// (kilograms with decimals, or whole pieces), the reason (with a free text under "other") and the
// day. The checks and the save run while it is open, so a refused or failed save keeps every
// entry; it closes with true once recorded.
class LossFormDialog : public QWidget
{
    Q_OBJECT
public:
    explicit LossFormDialog(QWidget *parent = nullptr);

    // Opens the form; true when the loss was recorded.
    static QCoro::Task<bool> open();

    // Reason codes in the order the chips show them; the first is preselected.
    static const QStringList &reasonCodes();
    // A code's label; any other stored text unchanged.
    static QString reasonLabel(const QString &reason);
    // The products of the sheet: by name in the language, by character code, filtered on either name.
    static QList<ProductModel> sheetProducts(const QList<ProductModel> &products, const QString &search,
                                             const QString &language);

    const std::optional<ProductModel> &product() const { return m_product; }
    void chooseProduct(const ProductModel &product);
    QString reason() const { return m_reason; }
    void selectReason(const QString &code);
    QDate date() const { return m_date; }
    void setDate(const QDate &date);

    // The quantity field in use: disabled without a product, else the one of its unit.
    KvTextField *quantityField() const;
    QLabel *quantityHelp() const { return m_help; }
    KvTextField *otherField() const { return m_other; }
    QPushButton *productButton() const { return m_productButton; }
    QPushButton *chip(const QString &code) const { return m_chips.value(code); }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QCoro::Task<> pickProduct();
    QCoro::Task<> pickDate();
    QCoro::Task<> save();

private:
    std::optional<ProductModel> m_product;
    QString m_reason;
    QDate m_date;
    bool m_saving = false;
    QHash<QString, QPushButton *> m_chips;
    QPushButton *m_productButton;
    QStackedWidget *m_quantities;
    KvTextField *m_noQuantity;
    KvTextField *m_kgQuantity;
    KvTextField *m_unitQuantity;
    QLabel *m_help;
    KvTextField *m_other;
    QPushButton *m_dateButton;
    ProgressSpinner *m_spinner;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
