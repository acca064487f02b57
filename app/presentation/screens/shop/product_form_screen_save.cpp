// The product form's save: checks, photo upload, the product's columns and, in an edit, a stock
// change written only when the person changed the stock and only over the stock the form showed.
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shop/product_form_screen.h"

#include "core/utils/app_snackbar.h"
#include "data/models/row_changes.h"
#include "data/refusal.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/router.h"

#include <QCheckBox>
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

bool ShopAddProductScreen::readyToSave() const
{
    // A typed number that does not read says so under its field, before any other check.
    bool numbersRead = true;
    for (KvTextField *field : {m_price, m_cost, m_stock, m_discount}) {
        if (field != m_discount || m_discountOn->isChecked())
            numbersRead = field->validate() && numbersRead;
    }
    if (!numbersRead)
        return false;
    if (const std::optional<QString> message = problem()) {
        AppSnackbar::error(*message);
        return false;
    }
    return true;
}

QCoro::Task<std::optional<ShopAddProductScreen::Draft>> ShopAddProductScreen::uploadAndRead(QString shopId)
{
    const kit::Guard self(this);
    std::optional<QString> photoUrl = m_product ? m_product->photoUrl() : std::nullopt;
    try {
        if (!m_pickedPhoto.isEmpty()) {
            const QString uploadId = m_product ? m_product->id() : newProductUuid();
            const QString url =
                co_await Session::of(m_session).uploadProductPhoto(m_pickedPhoto, uploadId, shopId);
            if (!self)
                co_return std::nullopt;
            photoUrl = url;
        }
        co_return readDraft(shopId, stockToSave(), photoUrl);
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ShopAddProductScreen::writeProduct(Draft draft)
{
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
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
        co_return productId;
    } catch (const std::exception &error) {
        if (!self)
            co_return std::nullopt;
        AppSnackbar::error(friendlyError(error));
        refusal = refusalOf(error);
    }
    // Everything typed stays; the stored stock is read so that the next save goes by it.
    if (change)
        co_await takeStoredStock(refusal == Refusal::StockChanged, change->stock);
    co_return std::nullopt;
}

QCoro::Task<> ShopAddProductScreen::_submit()
{
    if (m_saving || !readyToSave())
        co_return;
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    m_saving = true;
    redraw();
    const QString shopId = m_session ? m_session->userId() : QString();
    const std::optional<Draft> draft = co_await uploadAndRead(shopId);
    if (!self)
        co_return;
    const std::optional<QString> productId =
        draft && controller ? co_await writeProduct(*draft) : std::optional<QString>();
    if (!self)
        co_return;
    if (!productId) {
        m_saving = false;
        redraw();
        co_return;
    }
    if (m_notify->isChecked() && !productId->isEmpty() && controller) {
        try {
            co_await controller->notifyCustomersNewProduct(draft->name, draft->name, *productId);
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
    if (const std::optional<QDate> day = expiry())
        f.expiryDate = QDateTime(*day, QTime(0, 0));
    f.isAvailable = draft.stock > Decimal();
    f.createdAt = kit::Clock::current().now();
    return f;
}

ProductChanges ShopAddProductScreen::productChanges(const Draft &draft) const
{
    // An unrenamed product keeps both stored names (a distinct French one included).
    const bool renamed = draft.name != m_prefillName.trimmed();
    ProductChanges changes{
        .nameAr = renamed ? draft.name : m_product->nameAr(),
        .nameFr = renamed ? draft.name : m_product->nameFr(),
        .price = draft.price,
        .unitType = m_unitType,
        .barcode = draft.barcode,
        .capitalCost = draft.cost,
        .profit = draft.profit,
        .discountActive = draft.discountOn,
        .discountValue = draft.discount,
        .debtBanned = m_creditBan->isChecked(),
        .sellByHalf = draft.byHalf,
        .lowStockThreshold = 1,
        .expiryDate = expiry(),
    };
    if (draft.photoUrl && !draft.photoUrl->isEmpty())
        changes.photoUrl = *draft.photoUrl;
    return changes;
}
