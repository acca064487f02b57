// The active shop, its live catalogue, the cart kept in line with it and the credit rules; the
// cart's lines and note, stored per customer and shop in the preferences.
#include "presentation/controllers/customer/customer_cart.h"

#include "presentation/controllers/customer/customer_memberships.h"
#include "presentation/controllers/customer/customer_orders.h"

#include "data/models/json_reader.h"
#include "data/repositories/stock_repository.h"

#include "data/services/auth_service.h"

#include "kit/clock.h"
#include "kit/guard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

CustomerCart::CustomerCart(CustomerContext &context, QObject *parent)
    : CustomerArea(context, parent), m_stockRepo(context.clientOrNull())
{}

QCoro::Task<> CustomerCart::setActiveShop(ShopModel shop)
{
    const QString shopId = shop.id();
    activeShop = std::optional<ShopModel>(std::move(shop));
    if (cartShopId == shopId)
        co_return;
    // The previous shop's stored cart stays stored; only the lines in memory go.
    cartShopId = shopId;
    cartNote = QString();
    cart = QList<CartItem>();
    co_await _loadCart();
}

void CustomerCart::forgetShop(const QString &shopId)
{
    if (activeShop() && activeShop()->id() == shopId)
        activeShop = std::nullopt;
    if (cartShopId == shopId) {
        // Only the lines in memory: the shop's stored cart comes back if the customer rejoins.
        cartShopId = std::nullopt;
        cart = QList<CartItem>();
        cartNote = QString();
    }
}

QCoro::Task<> CustomerCart::loadCatalog(QString shopId)
{
    const kit::Guard self(this);
    isLoading = true;
    try {
        QList<ProductModel> products = co_await m_stockRepo()->catalog(shopId);
        if (!self)
            co_return;
        const QDateTime now = kit::Clock::current().now();
        products.removeIf([&now](const ProductModel &product) { return product.isExpired(now); });
        catalog = std::move(products);
        _reconcileCartWithCatalog();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        error = Failure::of(e);
    }
    // Re-opened after a failed read too, so a later change still reloads.
    reopenChannel(m_catalogChannel, StockRepository::catalogLive(shopId),
                  [this, shopId] { return loadCatalog(shopId); });
    isLoading = false;
}

void CustomerCart::_reconcileCartWithCatalog()
{
    if (!cartShopId || !activeShop() || activeShop()->id() != *cartShopId || cart().isEmpty())
        return;
    QList<CartItem> lines;
    bool changed = false;
    for (const CartItem &line : cart()) {
        const std::optional<ProductModel> product = liveProduct(line.product().id());
        if (!product || product->stock() <= 0) {
            changed = true;
            continue;
        }
        // Capped to the stock as it is, not rounded to the step.
        const Decimal quantity = product->stock() < line.quantity() ? product->stock() : line.quantity();
        const Decimal unitPrice = product->effectivePrice();
        const ProductModel &old = line.product();
        if (quantity != line.quantity() || unitPrice != line.chosenUnitPrice() ||
            product->nameAr() != old.nameAr() || product->nameFr() != old.nameFr() ||
            product->photoUrl() != old.photoUrl())
            changed = true;
        lines.append(CartItem(*product, quantity, line.chosenUnitType(), unitPrice));
    }
    // Any other change (stock above the quantity, the credit ban) keeps the old snapshots.
    if (!changed)
        return;
    cart = std::move(lines);
    saveCart();
}

std::optional<ProductModel> CustomerCart::liveProduct(const QString &productId) const
{
    for (const ProductModel &product : catalog()) {
        if (product.id() == productId)
            return product;
    }
    return std::nullopt;
}

std::optional<ShopCustomerModel> CustomerCart::activeMembership() const
{
    if (!activeShop())
        return std::nullopt;
    return m_context.memberships->creditForShop(activeShop()->id());
}

bool CustomerCart::canBuyOnDebt() const
{
    const std::optional<ShopCustomerModel> membership = activeMembership();
    if (!membership)
        return false;
    return membership->creditEnabled() && !membership->creditExpired(kit::Clock::current().now());
}

bool CustomerCart::cartHasDebtBannedItem() const
{
    for (const CartItem &line : cart()) {
        if (line.product().debtBanned())
            return true;
    }
    return false;
}

bool CustomerCart::cartPartialAllowed() const
{
    const std::optional<ShopCustomerModel> membership = activeMembership();
    if (!membership || !membership->creditEnabled())
        return false;
    if (membership->creditExpired(kit::Clock::current().now()) || cartHasDebtBannedItem())
        return false;
    return m_context.memberships->creditRemainingFor(activeShop()->id()) > 0;
}

std::optional<Refusal> CustomerCart::cartDebtBlockReason() const
{
    const std::optional<ShopCustomerModel> membership = activeMembership();
    if (!membership || !membership->creditEnabled())
        return Refusal::CreditNotAllowed;
    if (membership->creditExpired(kit::Clock::current().now()))
        return Refusal::CreditExpired;
    if (cartHasDebtBannedItem())
        return Refusal::DebtBanned;
    // A total equal to the room left still passes.
    if (cartTotal() > m_context.memberships->creditRemainingFor(activeShop()->id()))
        return Refusal::CreditLimit;
    return std::nullopt;
}

void CustomerCart::addToCart(const ProductModel &product, Decimal quantity, std::optional<Decimal> unitPrice,
                             std::optional<QString> unitType)
{
    const QString chosenUnit = unitType.value_or(product.unitType());
    cart.update([&](QList<CartItem> &lines) {
        for (CartItem &line : lines) {
            // The steppers send the new quantity: it replaces, and the line keeps its price.
            if (line.product().id() == product.id() && line.chosenUnitType() == chosenUnit) {
                line.setQuantity(quantity);
                return;
            }
        }
        lines.append(CartItem(product, quantity, chosenUnit, unitPrice));
    });
    saveCart();
}

void CustomerCart::removeCartLine(const CartItem &line)
{
    QList<CartItem> lines = cart();
    lines.removeIf([&](const CartItem &l) { return l.isSameLine(line); });
    cart = std::move(lines);
    saveCart();
}

void CustomerCart::setCartNote(const QString &note)
{
    cartNote = note;
    saveCart();
}

void CustomerCart::clearCart()
{
    cart = QList<CartItem>();
    cartNote = QString();
    m_context.orders->forgetDraft(); // a later checkout is a new order
    saveCart();
}

Decimal CustomerCart::cartTotal() const
{
    Decimal total;
    for (const CartItem &line : cart())
        total += line.subtotal();
    return total;
}

std::optional<QString> CustomerCart::_cartKey() const
{
    if (!cartShopId)
        return std::nullopt;
    const std::optional<QString> uid = AuthService::userIdOf(clientOrNull());
    if (!uid)
        return std::nullopt;
    return QStringLiteral("cart_") + *uid + QStringLiteral("_") + *cartShopId;
}

void CustomerCart::saveCart()
{
    const std::optional<QString> key = _cartKey();
    if (!key)
        return;
    // Written at once from the current state, so after quick changes the stored cart is the latest.
    QSettings preferences;
    if (cart().isEmpty()) {
        preferences.remove(*key);
    } else {
        QByteArray items = "[";
        for (qsizetype i = 0; i < cart().size(); ++i) {
            if (i > 0)
                items += ',';
            items += CartItem::toJsonText(cart().at(i).toJson());
        }
        items += ']';
        const QByteArray note = QJsonDocument(QJsonArray{cartNote()}).toJson(QJsonDocument::Compact);
        const QByteArray text = "{\"note\":" + note.mid(1, note.size() - 2) + ",\"items\":" + items + '}';
        preferences.setValue(*key, QString::fromUtf8(text));
    }
    preferences.sync();
}

QCoro::Task<> CustomerCart::_loadCart()
{
    const std::optional<QString> key = _cartKey();
    if (!key)
        co_return;
    const QVariant stored = QSettings().value(*key);
    if (!stored.isValid())
        co_return;
    // An unreadable stored cart is left as it is until the cart is next saved.
    try {
        const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
        if (!document.isObject())
            co_return;
        const QJsonObject object = document.object();
        const QJsonValue items = object.value(QStringLiteral("items"));
        if (!items.isArray())
            co_return;
        QList<CartItem> lines;
        for (const QJsonValue &item : items.toArray())
            lines.append(CartItem::fromJson(item.toObject()));
        cart = std::move(lines);
        const QJsonValue note = object.value(QStringLiteral("note"));
        if (note.isString())
            cartNote = note.toString();
        else if (note.isUndefined() || note.isNull())
            cartNote = QString();
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "the stored cart could not be read: %s", e.what());
    }
}

QList<OrderLine> CustomerCart::orderLines() const
{
    QList<OrderLine> lines;
    for (const CartItem &item : cart()) {
        OrderLine line =
            OrderLine::of(item.product(), item.quantity(), item.chosenUnitPrice(), item.chosenUnitType());
        // A line partly at a kept price counts both parts, each rounded as the backend stores it.
        line.subtotal = item.subtotal();
        lines.append(line);
    }
    return lines;
}

QString CustomerCart::cartFingerprint() const
{
    return cartShopId.value_or(QString()) + QLatin1Char('\n') + cartNote() + QLatin1Char('\n') +
           QString::fromUtf8(QJsonDocument(orderLinesJson(orderLines())).toJson(QJsonDocument::Compact));
}
