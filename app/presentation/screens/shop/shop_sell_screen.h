#pragma once

#include "data/models/sale_payment.h"
#include "presentation/controllers/shop/pos_sale.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AppButton;
class AppLocalizations;
class BackHeader;
class KvTextField;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;
class ShopController;

// "/shop/sell": a sale at the counter to an app client, an offline customer or the walk-in buyer.
// Works on the shop controller's live lists, asking it to read the products and clients it shows
// (and reading a scanned client alone while they are on their way). It composes parts that
// signal what the person does: the buyer buttons (PosBuyerButtons), the pickers' sheets
// (PosPeopleSheet, PosProductsSheet), the line tiles (PosLineTile) and the cash question
// (PosCashQuestion); the sale's rules are PosSale's. _payment holds the payment and the saving.
class ShopSellScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopSellScreen(Session &session, QWidget *parent = nullptr);
    ~ShopSellScreen() override;

    // The sale shown, kept beyond the screen.
    PosSale &sale() const { return *m_sale; }
    bool anonymous() const { return m_sale->anonymous(); }
    const std::optional<OfflineCustomerModel> &offlineCustomer() const { return m_sale->offlineCustomer(); }
    const std::optional<ShopCustomerModel> &client() const { return m_sale->client(); }
    SalePayment mode() const { return m_sale->mode(); }
    const QList<PosLine> &lines() const { return m_sale->lines(); }
    bool saving() const { return m_saving; }
    KvTextField *cashField() const { return m_cashAmount; }
    AppButton *saveButton() const { return m_saveButton; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    // The sale's operations as the screen's buttons run them: a refusal for want of stock shows
    // its message, a change draws the sale again.
    void _addProduct(const ProductModel &product);
    void _addLine(const ProductModel &product, const QString &unitType, Decimal unitPrice);
    void _plus(const PosLine &line);
    void _minus(const PosLine &line);
    void _remove(const PosLine &line);
    void _reconcileLines();
    QString _stockLeftMsg(const ProductModel &product) const;

    QCoro::Task<> _scanAppCustomer();
    QCoro::Task<> _scanProduct();
    // Each opens its sheet, acts on the choice it signals and is done once the sheet is closed.
    QCoro::Task<> _pickOfflineCustomer();
    // The shop's app clients in a sheet searched like the offline customers: the way to an app
    // buyer at a desk without a camera.
    QCoro::Task<> _pickAppClient();
    QCoro::Task<> _browseProducts();
    void _chooseAnonymous();
    void _chooseClient(const ShopCustomerModel &client);
    void _chooseOffline(const OfflineCustomerModel &customer);
    void _clearCustomer();
    void _setMode(SalePayment mode);

    QCoro::Task<> _save();
    QCoro::Task<bool> _confirmCash(QString reason);
    std::optional<QString> _creditBlockText() const;

    // None when the save stops (a question declined, a wrong part amount); else the kind and debt.
    QCoro::Task<std::optional<std::pair<SalePayment, Decimal>>> decidePayment();
    QString buyerName() const;

    QWidget *buildPaymentBox(const AppLocalizations &l);
    QWidget *buildPaymentChips(const AppLocalizations &l);
    QHBoxLayout *buildProductRow(const AppLocalizations &l);
    QFrame *buildTotalPanel(const AppLocalizations &l);

    // The chosen buyer's book as the controller's lists now hold it: a balance that moved since
    // the choice (a repayment confirmed, a debt accepted) changes the credit left.
    void _followBuyer();
    void redraw();
    void drawBuyer();
    void drawPayment();
    void drawLines();
    QWidget *lineTile(const PosLine &line);
    void setSaving(bool saving);

    QPointer<ShopController> m_ctrl;
    // The session's, kept while the session lasts.
    QPointer<PosSale> m_sale;
    bool m_saving = false;

    BackHeader *m_header = nullptr;
    QWidget *m_buyerBox = nullptr;
    QWidget *m_paymentBox = nullptr;
    QLabel *m_banText = nullptr;
    QWidget *m_chips = nullptr;
    QList<QPushButton *> m_chipButtons;
    KvTextField *m_cashAmount = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_linesBox = nullptr;
    QLabel *m_totalLabel = nullptr;
    AppButton *m_saveButton = nullptr;
};
