#pragma once

#include "data/models/product_model.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppLocalizations;
class KvTextField;
class QPushButton;
class ShopController;

// Puts one sold-out product back in stock: the quantity (prefilled with the stock it was created
// with) and, for a product that has an expiry date, the new batch's date. The checks run while
// it is open, so a bad value keeps what was typed; it closes with true once stock is restored.
class OutOfStockRestockDialog : public QWidget
{
    Q_OBJECT
public:
    OutOfStockRestockDialog(ShopController &controller, const ProductModel &product,
                            const AppLocalizations &profile, QWidget *parent = nullptr);

    // Opens the dialog; true when the stock was restored.
    static QCoro::Task<bool> open(ShopController &controller, ProductModel product,
                                  const AppLocalizations &profile);

    KvTextField *quantityField() const { return m_quantity; }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    std::optional<QDate> chosenDate() const { return m_date; }
    void setChosenDate(const std::optional<QDate> &date);

    QCoro::Task<> pickDate();
    QCoro::Task<> save();

private:
    QPointer<ShopController> m_controller;
    ProductModel m_product;
    const AppLocalizations &m_profile;
    bool m_needsDate;
    std::optional<QDate> m_date;
    bool m_saving = false;
    KvTextField *m_quantity;
    QPushButton *m_dateButton = nullptr;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
