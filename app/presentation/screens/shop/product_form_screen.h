#pragma once

#include "core/utils/decimal.h"
#include "data/models/product_model.h"
#include "data/models/row_changes.h"
#include "data/models/stock_change.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class AppButton;
class AppLocalizations;
class KvTextField;
class PhotoPicker;
class ProductBarcodeBox;
class ProductExpiryPicker;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Session;
class ShopController;

// "/shop/stock/add" and "/shop/stock/edit": one product's name, unit, price and cost, stock,
// expiry, discount, credit ban, notice to the customers, barcode and photo, checked and saved.
// An edit writes the stock only when the person changed it, and only over the stock the form
// showed; the saving lives in product_form_screen_save.cpp. The expiry and the barcode are parts
// of their own (ProductExpiryPicker, ProductBarcodeBox).
class ShopAddProductScreen : public QWidget
{
    Q_OBJECT
public:
    // In edit mode the argument is the product to edit; anything else gives an empty form.
    ShopAddProductScreen(Session &session, bool isEdit, const QVariant &argument = {},
                         QWidget *parent = nullptr);
    ~ShopAddProductScreen() override;

    bool isEdit() const { return m_isEdit; }
    QString title() const;

    KvTextField *nameField() const { return m_name; }
    KvTextField *priceField() const { return m_price; }
    KvTextField *costField() const { return m_cost; }
    KvTextField *stockField() const { return m_stock; }
    KvTextField *discountField() const { return m_discount; }
    KvTextField *barcodeField() const;
    QPushButton *unitChip() const { return m_unitChip; }
    QPushButton *kgChip() const { return m_kgChip; }
    QLabel *marginLabel() const { return m_margin; }
    QLabel *lockedNote() const { return m_lockedNote; }
    // The stock stored now, shown after a save found it moved since the form opened.
    QLabel *stockNowNote() const { return m_stockNow; }
    QPushButton *expiryButton() const;
    QToolButton *expiryClear() const;
    QCheckBox *halfSwitch() const { return m_half; }
    QCheckBox *discountSwitch() const { return m_discountOn; }
    QCheckBox *notifySwitch() const { return m_notify; }
    QToolButton *barcodeClear() const;
    QToolButton *generateButton() const;
    QToolButton *scanButton() const;
    QToolButton *printButton() const;
    AppButton *saveButton() const { return m_save; }
    PhotoPicker *photoPicker() const { return m_photo; }
    std::optional<QDate> expiry() const;
    void setExpiry(const std::optional<QDate> &expiry);
    QString unitType() const { return m_unitType; }
    bool isSaving() const { return m_saving; }

    bool stockLocked() const;
    std::optional<QString> problem() const;

private:
    QCoro::Task<> _submit();
    QCoro::Task<> printBarcode(QString code);

    // The form, top to bottom; `l` is the interface's language, `p` the profile's.
    void buildForm(QWidget *content);
    void buildPhotoAndName(QVBoxLayout *form, const AppLocalizations &p);
    void buildSaleMode(QVBoxLayout *form, const AppLocalizations &l);
    void buildPrices(QVBoxLayout *form);
    void buildStock(QVBoxLayout *form, const AppLocalizations &l, const AppLocalizations &p);
    void buildExpiry(QVBoxLayout *form, const AppLocalizations &p);
    void buildOptions(QVBoxLayout *form, const AppLocalizations &l, const AppLocalizations &p);
    void fillFromProduct();
    void redraw();
    void setUnitType(const QString &unitType);
    Decimal stockToSave() const;
    // An edit's stock when it differs from the one the form goes by; none otherwise.
    std::optional<StockChange> stockChange(Decimal stock) const;
    // After a failed edit that carried a stock: a refused stock is replaced by the stored one,
    // which is shown; after any other failure the stored stock is taken only when it is the one
    // sent (that part landed), so a retry does not send it again.
    QCoro::Task<> takeStoredStock(bool refused, Decimal sent);
    // What a save writes, read from the form once the photo is uploaded.
    struct Draft
    {
        QString shopId;
        QString name;
        std::optional<QString> photoUrl;
        std::optional<QString> barcode;
        Decimal stock;
        Decimal price;
        Decimal cost;
        Decimal discount;
        Decimal profit;
        bool discountOn = false;
        bool byHalf = false;
    };
    Draft readDraft(const QString &shopId, Decimal stock, const std::optional<QString> &photoUrl) const;
    ProductModel::Fields newProductFields(const Draft &draft) const;
    // The save's steps: the checks (each says what fails), the photo upload and the form read
    // (none after a failure, said), the product written (its id, none after a failure, said).
    bool readyToSave() const;
    QCoro::Task<std::optional<Draft>> uploadAndRead(QString shopId);
    QCoro::Task<std::optional<QString>> writeProduct(Draft draft);
    // An edit's columns but the stock; an unrenamed product keeps both stored names.
    ProductChanges productChanges(const Draft &draft) const;
    std::optional<QString> barcodeValue() const;
    const AppLocalizations &profile() const;

    // For the photo's upload.
    QPointer<Session> m_session;
    QPointer<ShopController> m_controller;
    bool m_isEdit;
    std::optional<ProductModel> m_product;
    QString m_profileLanguage;
    QString m_prefillName;
    QString m_prefillStock;
    // The stock a save expects to find stored: the edited product's, or the one read after a
    // refusal found it moved.
    Decimal m_seenStock;
    bool m_stockMoved = false;
    QString m_unitType = ProductModel::unitByPiece;
    QString m_pickedPhoto;
    bool m_saving = false;

    PhotoPicker *m_photo = nullptr;
    KvTextField *m_name = nullptr;
    QPushButton *m_unitChip = nullptr;
    QPushButton *m_kgChip = nullptr;
    QLabel *m_unitNote = nullptr;
    KvTextField *m_price = nullptr;
    KvTextField *m_cost = nullptr;
    QLabel *m_margin = nullptr;
    KvTextField *m_stock = nullptr;
    QLabel *m_lockedNote = nullptr;
    QLabel *m_stockNow = nullptr;
    ProductExpiryPicker *m_expiryPicker = nullptr;
    QWidget *m_halfRow = nullptr;
    QCheckBox *m_half = nullptr;
    QCheckBox *m_discountOn = nullptr;
    KvTextField *m_discount = nullptr;
    QCheckBox *m_creditBan = nullptr;
    QCheckBox *m_notify = nullptr;
    ProductBarcodeBox *m_barcodeBox = nullptr;
    AppButton *m_save = nullptr;
};
