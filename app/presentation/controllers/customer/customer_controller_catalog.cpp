// The active shop, its live catalogue, the cart kept in line with it and the credit rules.
#include "presentation/controllers/customer/customer_controller.h"

#include "data/repositories/stock_repository.h"

#include "kit/clock.h"
#include "kit/guard.h"

// Choosing the shop the cart already belongs to refreshes only the shop's model; lines and note
// stay. Another shop switches the cart's key first and then loads what is stored under it.
QCoro::Task<> CustomerController::setActiveShop(ShopModel shop)
{
    // Read before the model is moved from on the next line.
    const QString shopId = shop.id();
    activeShop = std::optional<ShopModel>(std::move(shop));
    if (cartShopId == shopId)
        co_return;
    // The previous shop's stored cart stays stored; only the lines in memory go.
    cartShopId = shopId;
    // Emptied without _saveCart: the key already names the new shop, so saving an empty cart here
    // would delete its stored cart before _loadCart reads it.
    cartNote = QString();
    cart = QList<CartItem>();
    co_await _loadCart();
}

QCoro::Task<> CustomerController::loadCatalog(QString shopId)
{
    const kit::Guard self(this);
    isLoading = true;
    try {
        QList<ProductModel> products = co_await StockRepository(client()).catalog(shopId);
        if (!self)
            co_return;
        const QDateTime now = kit::Clock::current().now();
        // All products are measured against the same instant. Expired ones leave the catalogue
        // here, so the reconciliation below treats them as gone.
        products.removeIf([&now](const ProductModel &product) { return product.isExpired(now); });
        // Must be set before the reconciliation, which looks products up in it through
        // liveProduct.
        catalog = std::move(products);
        _reconcileCartWithCatalog();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // A failed read keeps the previous catalogue and cart, and still goes on to reopen the
        // channel and end the loading state.
        error = Failure::of(e);
    }
    // Re-opened after a failed read too, so a later change still reloads.
    reopenChannel(m_catalogChannel, StockRepository::catalogLive(shopId),
                  [shopId](CustomerController *c) { return c->loadCatalog(shopId); });
    isLoading = false;
}

// Rebuilds the cart from the live products: a line of 5 with 3 in stock becomes 3, while a stock
// of 8 leaves it at 5. Each line keeps its chosen unit but takes the current effective price,
// whatever price it was added at.
void CustomerController::_reconcileCartWithCatalog()
{
    if (!cartShopId || !activeShop() || activeShop()->id() != *cartShopId || cart().isEmpty())
        return;
    QList<CartItem> lines;
    bool changed = false;
    for (const CartItem &line : cart()) {
        const std::optional<ProductModel> product = liveProduct(line.product().id());
        // A product that left the catalogue or has no stock loses its line.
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
    // One changed line is enough to replace them all. If every line was dropped, the save removes
    // the stored cart.
    cart = std::move(lines);
    _saveCart();
}

std::optional<ProductModel> CustomerController::liveProduct(const QString &productId) const
{
    for (const ProductModel &product : catalog()) {
        if (product.id() == productId)
            return product;
    }
    return std::nullopt;
}

namespace {

// A value here implies an active shop, which is why the callers below may use activeShop() without
// testing it again.
std::optional<ShopCustomerModel> activeMembership(const CustomerController &c)
{
    if (!c.activeShop())
        return std::nullopt;
    return c.creditForShop(c.activeShop()->id());
}

} // namespace

// Looks only at the membership; the cart's items and the room left under the limit play no part.
bool CustomerController::canBuyOnDebt() const
{
    const std::optional<ShopCustomerModel> membership = activeMembership(*this);
    if (!membership)
        return false;
    return membership->creditEnabled() && !membership->creditExpired(kit::Clock::current().now());
}

bool CustomerController::cartHasDebtBannedItem() const
{
    for (const CartItem &line : cart()) {
        if (line.product().debtBanned())
            return true;
    }
    return false;
}

// The total is not compared with the room left: a part on debt needs only some room, so any amount
// above zero will do.
bool CustomerController::cartPartialAllowed() const
{
    const std::optional<ShopCustomerModel> membership = activeMembership(*this);
    if (!membership || !membership->creditEnabled())
        return false;
    if (membership->creditExpired(kit::Clock::current().now()) || cartHasDebtBannedItem())
        return false;
    return creditRemainingFor(activeShop()->id()) > 0;
}

// Gives the first refusal that applies, in this order, or nothing when the whole cart may go on
// debt. A cart both expired and over the limit reports CreditExpired.
std::optional<Refusal> CustomerController::cartDebtBlockReason() const
{
    const std::optional<ShopCustomerModel> membership = activeMembership(*this);
    if (!membership || !membership->creditEnabled())
        return Refusal::CreditNotAllowed;
    if (membership->creditExpired(kit::Clock::current().now()))
        return Refusal::CreditExpired;
    if (cartHasDebtBannedItem())
        return Refusal::DebtBanned;
    // A total equal to the room left still passes.
    if (cartTotal() > creditRemainingFor(activeShop()->id()))
        return Refusal::CreditLimit;
    return std::nullopt;
}
