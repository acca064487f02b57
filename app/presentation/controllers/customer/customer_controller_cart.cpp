// The cart's lines and note, stored per customer and shop in the preferences.
#include "data/models/json_reader.h"
#include "presentation/controllers/customer/customer_controller.h"

#include "core/services/auth_service.h"
#include "core/utils/decimal.h"

#include <QJsonDocument>
#include <QSettings>

// A line is identified by product id plus unit, so the same product in another unit gets its own
// line. Without a unit the product's own is used. The quantity is absolute: sending 2 and then 3
// leaves 3, not 5.
void CustomerController::addToCart(const ProductModel &product, Decimal quantity,
                                   std::optional<Decimal> unitPrice, std::optional<QString> unitType)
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
        // Reached only when no line matched, since a match returns from the lambda. This is the
        // one place where the caller's unitPrice is used.
        lines.append(CartItem(product, quantity, chosenUnit, unitPrice));
    });
    _saveCart();
}

void CustomerController::removeCartLine(const CartItem &line)
{
    QList<CartItem> lines = cart();
    lines.removeIf([&](const CartItem &l) { return l.isSameLine(line); });
    cart = std::move(lines);
    _saveCart();
}

void CustomerController::setCartNote(const QString &note)
{
    cartNote = note;
    _saveCart();
}

// The lines are emptied before _saveCart runs, so it takes its empty branch and removes the stored
// entry.
void CustomerController::clearCart()
{
    cart = QList<CartItem>();
    cartNote = QString();
    m_draft.reset(); // a later checkout is a new order
    m_orderKey.done();
    _saveCart();
}

Decimal CustomerController::cartTotal() const
{
    Decimal total;
    for (const CartItem &line : cart())
        total += line.subtotal();
    return total;
}

// User u1 in shop s1 gives "cart_u1_s1". Without a cart shop or a signed-in user there is no key,
// and the cart then lives in memory only.
std::optional<QString> CustomerController::_cartKey() const
{
    if (!cartShopId)
        return std::nullopt;
    const std::optional<QString> uid = AuthService::instance().currentUserId();
    if (!uid)
        return std::nullopt;
    return QStringLiteral("cart_") + *uid + QStringLiteral("_") + *cartShopId;
}

void CustomerController::_saveCart()
{
    const std::optional<QString> key = _cartKey();
    if (!key)
        return;
    // Written at once from the current state, so after quick changes the stored cart is the latest.
    QSettings preferences;
    // The note is stored only along with lines: an empty cart removes the whole entry, even when a
    // note is set.
    if (cart().isEmpty()) {
        preferences.remove(*key);
    } else {
        // The array is joined by hand so that each line's text goes in exactly as
        // CartItem::toJsonText wrote it.
        QByteArray items = "[";
        for (qsizetype i = 0; i < cart().size(); ++i) {
            if (i > 0)
                items += ',';
            items += CartItem::toJsonText(cart().at(i).toJson());
        }
        items += ']';
        // A JSON document needs an array or object at its top, so the note is wrapped in an array
        // to get its quotes and escapes. The next line cuts the two brackets off: ["hi"] becomes
        // "hi", quotes included.
        const QByteArray note = QJsonDocument(QJsonArray{cartNote()}).toJson(QJsonDocument::Compact);
        const QByteArray text = "{\"note\":" + note.mid(1, note.size() - 2) + ",\"items\":" + items + '}';
        preferences.setValue(*key, QString::fromUtf8(text));
    }
    preferences.sync();
}

// Each early return leaves the cart and note in memory untouched. setActiveShop empties both
// first, so a shop with nothing stored starts with an empty cart.
QCoro::Task<> CustomerController::_loadCart()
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
        // Text that does not parse gives a null document, which also ends here.
        if (!document.isObject())
            co_return;
        const QJsonObject object = document.object();
        const QJsonValue items = object.value(QStringLiteral("items"));
        if (!items.isArray())
            co_return;
        // Filled aside, so if one item throws, none of the stored lines reach the cart.
        QList<CartItem> lines;
        for (const QJsonValue &item : items.toArray())
            lines.append(CartItem::fromJson(item.toObject()));
        cart = std::move(lines);
        const QJsonValue note = object.value(QStringLiteral("note"));
        // A missing or null note clears the one in memory, while a value of another type leaves it
        // alone.
        if (note.isString())
            cartNote = note.toString();
        else if (note.isUndefined() || note.isNull())
            cartNote = QString();
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "the stored cart could not be read: %s", e.what());
    }
}

QJsonArray CustomerController::_cartItemsJson() const
{
    QJsonArray items;
    for (const CartItem &line : cart()) {
        items.append(QJsonObject{
            {QStringLiteral("product_id"), line.product().id()},
            {QStringLiteral("quantity"), JsonReader::toJson(line.quantity())},
            {QStringLiteral("unit_price"), JsonReader::toJson(line.chosenUnitPrice())},
            {QStringLiteral("name_ar"), line.product().nameAr()},
            {QStringLiteral("name_fr"), line.product().nameFr()},
            {QStringLiteral("unit_type"), line.chosenUnitType()},
            {QStringLiteral("subtotal"), JsonReader::toJson(line.subtotal())},
        });
    }
    return items;
}
