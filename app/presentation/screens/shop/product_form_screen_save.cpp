// The product form's save: checks, photo upload, the product's columns and, in an edit, a stock
// change written only when the person changed the stock and only over the stock the form showed.
#include "data/models/json_reader.h"
#include "presentation/screens/shop/product_form_screen.h"

#include "data/services/auth_service.h"
#include "data/services/storage_service.h"
#include "core/utils/app_snackbar.h"
#include "presentation/errors/friendly_error.h"
#include "data/refusal.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/router.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QUuid>

#include <stdexcept>

namespace {

QString newProductUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A typed amount exactly; 0 when the text is none (the checks have refused that already).
Decimal typedAmountOf(const KvTextField *field)
{
    return DecimalField::value(field->text()).value_or(Decimal());
}

} // namespace

Decimal ShopAddProductScreen::stockToSave() const
{
    const QString text = m_stock->text().trimmed();
    // Untouched text under the unit it was stored with: no change of stock.
    if (m_product && text == m_prefillStock && m_unitType == m_product->unitType())
        return m_seenStock;
    const std::optional<Decimal> stock = DecimalField::value(text);
    if (!stock)
        throw std::invalid_argument("invalid stock");
    return m_unitType == ProductModel::unitByWeight ? *stock : stock->rounded(0);
}

std::optional<StockChange> ShopAddProductScreen::stockChange(Decimal stock) const
{
    if (!m_product || stock == m_seenStock)
        return std::nullopt;
    return StockChange{m_seenStock, stock};
}

QCoro::Task<> ShopAddProductScreen::_submit()
{
    if (m_saving)
        co_return;
    // A typed number that does not read says so under its field, before any other check.
    bool numbersRead = true;
    for (KvTextField *field : {m_price, m_cost, m_stock, m_discount}) {
        if (field != m_discount || m_discountOn->isChecked())
            numbersRead = field->validate() && numbersRead;
    }
    if (!numbersRead)
        co_return;
    if (const std::optional<QString> message = problem()) {
        AppSnackbar::error(*message);
        co_return;
    }
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    m_saving = true;
    redraw();
    const QString shopId = AuthService::instance().currentUserId().value_or(QString());
    std::optional<QString> photoUrl = m_product ? m_product->photoUrl() : std::nullopt;
    Decimal stock;
    bool failed = false;
    try {
        if (!m_pickedPhoto.isEmpty()) {
            const QString uploadId = m_product ? m_product->id() : newProductUuid();
            const QString url =
                co_await StorageService::instance().uploadProductPhoto(m_pickedPhoto, uploadId, shopId);
            if (!self)
                co_return;
            photoUrl = url;
        }
        stock = stockToSave();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        AppSnackbar::error(friendlyError(error));
        failed = true;
    }
    if (failed || !controller) {
        m_saving = false;
        redraw();
        co_return;
    }

    const Draft draft = readDraft(shopId, stock, photoUrl);
    const std::optional<StockChange> change = stockChange(draft.stock);
    QString productId;
    Refusal refusal = Refusal::Unknown;
    try {
        if (!m_product) {
            const ProductModel::Fields f = newProductFields(draft);
            productId = f.id;
            co_await controller->addProduct(ProductModel(f));
        } else {
            productId = m_product->id();
            co_await controller->updateProduct(productId, productChanges(draft), change);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        AppSnackbar::error(friendlyError(error));
        refusal = refusalOf(error);
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Everything typed stays; the stored stock is read so that the next save goes by it.
        if (change)
            co_await takeStoredStock(refusal == Refusal::StockChanged, change->stock);
        if (!self)
            co_return;
        m_saving = false;
        redraw();
        co_return;
    }
    if (m_notify->isChecked() && !productId.isEmpty() && controller) {
        try {
            co_await controller->notifyCustomersNewProduct(draft.name, draft.name, productId);
        } catch (const std::exception &) {
            // The product is saved; a notice that did not go out changes nothing.
        }
        if (!self)
            co_return;
    }
    m_saving = false;
    if (kit::Router::instance().currentScreen() == this)
        kit::Router::instance().back();
}

QCoro::Task<> ShopAddProductScreen::takeStoredStock(bool refused, Decimal sent)
{
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    if (!controller || !m_product)
        co_return;
    try {
        const Decimal stored = co_await controller->productStock(m_product->id());
        if (!self)
            co_return;
        // After another failure a stored stock that is not the one sent may hold a sale the form
        // never showed: it stays unknown, and the next save is refused if it moved.
        if (!refused && stored != sent)
            co_return;
        m_seenStock = stored;
        m_stockMoved = m_stockMoved || refused;
    } catch (const std::exception &) {
        // The failure is said; until the stock reads, a new save is refused alike.
    }
}

ShopAddProductScreen::Draft ShopAddProductScreen::readDraft(const QString &shopId, Decimal stock,
                                                            const std::optional<QString> &photoUrl) const
{
    Draft draft;
    draft.shopId = shopId;
    draft.photoUrl = photoUrl;
    draft.stock = stock;
    draft.discountOn = m_discountOn->isChecked();
    const Decimal discount = draft.discountOn ? typedAmountOf(m_discount) : Decimal();
    draft.discount = discount;
    draft.price = typedAmountOf(m_price);
    draft.cost = typedAmountOf(m_cost);
    draft.profit = typedAmountOf(m_price) - discount - typedAmountOf(m_cost);
    draft.byHalf = m_unitType == ProductModel::unitByPiece && m_half->isChecked();
    draft.name = m_name->text().trimmed();
    draft.barcode = barcodeValue();
    return draft;
}

ProductModel::Fields ShopAddProductScreen::newProductFields(const Draft &draft) const
{
    ProductModel::Fields f;
    f.id = newProductUuid();
    f.shopId = draft.shopId;
    f.nameAr = draft.name;
    f.nameFr = draft.name;
    f.price = draft.price;
    f.unitType = m_unitType;
    f.stock = draft.stock;
    f.photoUrl = draft.photoUrl;
    f.barcode = draft.barcode;
    f.capitalCost = draft.cost;
    f.profit = draft.profit;
    f.discountActive = draft.discountOn;
    f.discountValue = draft.discount;
    f.debtBanned = m_creditBan->isChecked();
    f.sellByHalf = draft.byHalf;
    f.lowStockThreshold = 1;
    if (m_expiry)
        f.expiryDate = QDateTime(*m_expiry, QTime(0, 0));
    f.isAvailable = draft.stock > Decimal();
    f.createdAt = kit::Clock::current().now();
    return f;
}

QJsonObject ShopAddProductScreen::productChanges(const Draft &draft) const
{
    // An unrenamed product keeps both stored names (a distinct French one included).
    const bool renamed = draft.name != m_prefillName.trimmed();
    QJsonObject changes{
        {QStringLiteral("name_ar"), renamed ? draft.name : m_product->nameAr()},
        {QStringLiteral("name_fr"), renamed ? draft.name : m_product->nameFr()},
        {QStringLiteral("price"), JsonReader::toJson(draft.price)},
        {QStringLiteral("unit_type"), m_unitType},
        {QStringLiteral("barcode"),
         draft.barcode ? QJsonValue(*draft.barcode) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("capital_cost"), JsonReader::toJson(draft.cost)},
        {QStringLiteral("profit"), JsonReader::toJson(draft.profit)},
        {QStringLiteral("discount_active"), draft.discountOn},
        {QStringLiteral("discount_value"), JsonReader::toJson(draft.discount)},
        {QStringLiteral("debt_banned"), m_creditBan->isChecked()},
        {QStringLiteral("sell_by_half"), draft.byHalf},
        {QStringLiteral("low_stock_threshold"), 1},
        {QStringLiteral("expiry_date"),
         m_expiry ? QJsonValue(m_expiry->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
    };
    if (draft.photoUrl && !draft.photoUrl->isEmpty())
        changes.insert(QStringLiteral("photo_url"), *draft.photoUrl);
    return changes;
}
