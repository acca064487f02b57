// The active shop, its live catalogue, the cart kept in line with it and the credit rules; the
// cart's lines and note, stored per customer and shop in the preferences.
#include "presentation/controllers/customer/customer_cart.h"

#include "presentation/controllers/customer/customer_memberships.h"
#include "presentation/controllers/customer/customer_orders.h"

#include "data/models/json_reader.h"
#include "data/repositories/stock_repository.h"

#include "presentation/controllers/session/session.h"

#include "kit/clock.h"
#include "kit/guard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

CustomerCart::CustomerCart(CustomerContext &context, QObject *parent)
    : CustomerArea(context, parent), m_stockRepo(context.clientOrNull())
{}

// Choosing the shop the cart already belongs to refreshes activeShop and keeps the lines in
// memory. For another shop, cartShopId has to change before _loadCart runs, because the storage
// key is built from it.
QCoro::Task<> CustomerCart::setActiveShop(ShopModel shop)
{
    // Copied first, as the next statement moves the shop away.
    const QString shopId = shop.id();
    activeShop = std::optional<ShopModel>(std::move(shop));
    if (cartShopId == shopId)
        co_return;
    // The previous shop's stored cart stays stored; only the lines in memory go.
    cartShopId = shopId;
    // Emptied before loading because _loadCart returns early when nothing is stored. Otherwise the
    // previous shop's lines would stay and be saved under the new shop's key.
    cartNote = QString();
    cart = QList<CartItem>();
    co_await _loadCart();
}

void CustomerCart::forgetShop(const QString &shopId)
{
    if (activeShop() && activeShop()->id() == shopId)
        activeShop = std::nullopt;
    // saveCart must not be called here: saving an empty cart removes the stored entry.
    if (cartShopId == shopId) {
        // Only the lines in memory: the shop's stored cart comes back if the customer rejoins.
        cartShopId = std::nullopt;
        cart = QList<CartItem>();
        cartNote = QString();
    }
}

// Reads the catalogue, drops expired products and brings the cart into line. The live channel
// calls this method again on each change; reopenChannel then finds the channel live for the same
// topic and leaves it. A failed read keeps the previous catalogue and sets the error.
QCoro::Task<> CustomerCart::loadCatalog(QString shopId)
{
    const kit::Guard self(this);
    isLoading = true;
    try {
        QList<ProductModel> products = co_await m_stockRepo()->catalog(shopId);
        if (!self)
            co_return;
        // One moment is taken for the whole list, so two products with the same expiry are judged
        // alike.
        const QDateTime now = kit::Clock::current().now();
        products.removeIf([&now](const ProductModel &product) { return product.isExpired(now); });
        catalog = std::move(products);
        // Has to follow the assignment above, because it compares the cart with catalog().
        _reconcileCartWithCatalog();
    } catch (const std::exception &e) {
        // A failed read can also resume after the area is gone, so the guard is tested before
        // error is touched.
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
    CartLines lines(cart());
    // Nothing is notified or written to the preferences unless reconcile answers true, so a reload
    // that leaves the cart alone costs no save.
    if (lines.reconcile(catalog()))
        setLines(lines);
}

void CustomerCart::setLines(const CartLines &lines)
{
    // The held lines are replaced before saving because saveCart reads cart() and takes no
    // argument.
    cart.update([&](QList<CartItem> &held) { held = lines.lines(); });
    saveCart();
}

// Searches only the loaded catalogue, so a product that had expired at the last load is answered
// as none, like one the shop does not list.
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

CartLines::Book CustomerCart::book() const
{
    // Built anew for each question, so the credit rules see the current membership and time. With
    // no active shop the membership is none.
    return {activeMembership(), kit::Clock::current().now()};
}

bool CustomerCart::canBuyOnDebt() const
{
    return CartLines::canBuyOnDebt(book());
}

bool CustomerCart::cartHasDebtBannedItem() const
{
    return CartLines(cart()).hasDebtBanned();
}

bool CustomerCart::cartPartialAllowed() const
{
    return CartLines(cart()).partialAllowed(book());
}

std::optional<Refusal> CustomerCart::cartDebtBlockReason() const
{
    return CartLines(cart()).debtBlock(book());
}

void CustomerCart::addToCart(const ProductModel &product, Decimal quantity, std::optional<Decimal> unitPrice,
                             std::optional<QString> unitType)
{
    CartLines lines(cart());
    lines.put(product, quantity, unitPrice, std::move(unitType));
    setLines(lines);
}

CartLines::Availability CustomerCart::availability(const CartItem &line) const
{
    return CartLines::availability(line, liveProduct(line.product().id()));
}

std::optional<ProductModel> CustomerCart::plus(const CartItem &line)
{
    const std::optional<ProductModel> live = liveProduct(line.product().id());
    // The step is tried on a copy of the lines, and a refused one leaves the held cart and its
    // stored form untouched.
    CartLines lines(cart());
    // The answer is reversed from what one might expect: a product means refusal, none means
    // success. When the catalogue no longer has the product, the line's own copy is answered.
    if (!lines.plus(line, live))
        return live.value_or(line.product());
    setLines(lines);
    return std::nullopt;
}

void CustomerCart::minus(const CartItem &line)
{
    CartLines lines(cart());
    if (lines.minus(line))
        setLines(lines);
}

std::optional<ProductModel> CustomerCart::addOne(const ProductModel &product, std::optional<QString> unitType,
                                                 std::optional<Decimal> unitPrice)
{
    // The catalogue's version wins over the caller's, which may be older; the caller's serves only
    // when the catalogue lacks the product.
    const ProductModel live = liveProduct(product.id()).value_or(product);
    CartLines lines(cart());
    if (!lines.addOne(live, std::move(unitType), unitPrice))
        return live;
    setLines(lines);
    return std::nullopt;
}

void CustomerCart::removeCartLine(const CartItem &line)
{
    CartLines lines(cart());
    lines.remove(line);
    cart = lines.lines();
    saveCart();
}

void CustomerCart::setCartNote(const QString &note)
{
    // With no lines in the cart the note lives in memory only, since saveCart keeps no entry for
    // an empty cart. It is stored along with the first line added.
    cartNote = note;
    saveCart();
}

void CustomerCart::clearCart()
{
    // Lines go before the save, which then removes the stored entry. cartShopId stays, so the next
    // line is stored under the same shop.
    cart = QList<CartItem>();
    cartNote = QString();
    m_context.orders->forgetDraft(); // a later checkout is a new order
    saveCart();
}

Decimal CustomerCart::cartTotal() const
{
    return CartLines(cart()).total();
}

// Customer c1 and shop s1 give "cart_c1_s1". Without a cart shop, or once the client no longer
// speaks for the customer, there is no key, and both saving and loading do nothing.
std::optional<QString> CustomerCart::_cartKey() const
{
    if (!cartShopId)
        return std::nullopt;
    const QString &customerId = m_context.customerId();
    if (!Session::speaksFor(clientOrNull(), customerId))
        return std::nullopt;
    return QStringLiteral("cart_") + customerId + QStringLiteral("_") + *cartShopId;
}

void CustomerCart::removeStored(const QString &customerId)
{
    if (customerId.isEmpty())
        return;
    // The closing underscore keeps ids apart: "cart_c1_" does not match "cart_c12_s1".
    const QString prefix = QStringLiteral("cart_") + customerId + QStringLiteral("_");
    QSettings preferences;
    for (const QString &key : preferences.childKeys()) {
        if (key.startsWith(prefix))
            preferences.remove(key);
    }
    preferences.sync();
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
        // A QJsonDocument holds an array or object, not a bare string, so the note is escaped
        // inside an array and the brackets are cut off. The note hi becomes ["hi"], 6 bytes, and
        // mid(1, 4) leaves "hi" with its quotes.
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
        // Text that is not JSON gives a null document and no exception, which is why the shape is
        // tested here and again for the items.
        const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
        if (!document.isObject())
            co_return;
        const QJsonObject object = document.object();
        const QJsonValue items = object.value(QStringLiteral("items"));
        if (!items.isArray())
            co_return;
        // Collected apart from the cart, so an item that throws halfway leaves no partial cart
        // behind.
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
        // A local store from an earlier run: a cart that does not read starts empty, as on a new
        // device, and is written anew with the next line.
        qCDebug(lcCustomer, "the stored cart could not be read: %s", e.what());
    }
}

QList<OrderLine> CustomerCart::orderLines() const
{
    return CartLines(cart()).orderLines();
}

QString CustomerCart::cartFingerprint() const
{
    // Shop s1 with the note hi gives s1, hi and the compact JSON of the order lines, separated by
    // newlines. A cart without a shop has an empty first part.
    return cartShopId.value_or(QString()) + QLatin1Char('\n') + cartNote() + QLatin1Char('\n') +
           QString::fromUtf8(QJsonDocument(orderLinesJson(orderLines())).toJson(QJsonDocument::Compact));
}
