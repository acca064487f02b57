#pragma once

#include "data/repositories/stock_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/customer/cart_item.h"
#include "presentation/controllers/customer/cart_lines.h"
#include "presentation/controllers/customer/customer_area.h"

#include "core/utils/decimal.h"
#include "data/models/order_line.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/refusal.h"

#include <QList>

// The active shop, its live catalogue, and the cart kept in line with it: its lines and note,
// stored per customer and shop in the preferences, and the credit rules it is checked against.
class CustomerCart : public CustomerArea
{
public:
    CustomerCart(CustomerContext &context, QObject *parent);

    // The shop last loaded by loadCatalog, expired products left out.
    kit::Rx<QList<ProductModel>> catalog;
    // The lines of the cart of `cartShopId`.
    kit::Rx<QList<CartItem>> cart;
    kit::Rx<std::optional<ShopModel>> activeShop;
    // The shop the cart belongs to; part of the stored cart's key.
    std::optional<QString> cartShopId;
    kit::Rx<QString> cartNote;

    QCoro::Task<> setActiveShop(ShopModel shop);
    QCoro::Task<> loadCatalog(QString shopId);
    std::optional<ProductModel> liveProduct(const QString &productId) const;
    // Replaces the quantity of the same line (its price stays), else appends a line.
    void addToCart(const ProductModel &product, Decimal quantity,
                   std::optional<Decimal> unitPrice = std::nullopt,
                   std::optional<QString> unitType = std::nullopt);
    void removeCartLine(const CartItem &line);
    // The line as it stands against the live catalogue.
    CartLines::Availability availability(const CartItem &line) const;
    // One step more on the line; past the stock, nothing changes and the product whose stock
    // stopped it is answered.
    std::optional<ProductModel> plus(const CartItem &line);
    // One step less, never below one step.
    void minus(const CartItem &line);
    // One more of the product on its line of that unit, else a new line of one, by default in the
    // product's own unit at the live price; past the stock, nothing changes and the live product is
    // answered.
    std::optional<ProductModel> addOne(const ProductModel &product,
                                       std::optional<QString> unitType = std::nullopt,
                                       std::optional<Decimal> unitPrice = std::nullopt);
    void setCartNote(const QString &note);
    void clearCart();
    Decimal cartTotal() const;
    bool canBuyOnDebt() const;
    bool cartHasDebtBannedItem() const;
    bool cartPartialAllowed() const;
    std::optional<Refusal> cartDebtBlockReason() const;

    // After the customer left the shop: it is no longer active, and its lines leave memory.
    void forgetShop(const QString &shopId);
    // Keeps the cart as it is now in the preferences, under its shop.
    void saveCart();
    // Removes every cart kept for `customerId` (its account is being deleted).
    static void removeStored(const QString &customerId);
    // The lines as the order procedures take them.
    QList<OrderLine> orderLines() const;
    // The shop, lines and note of the cart, to tell a retried checkout from a changed one.
    QString cartFingerprint() const;

    QPointer<supabase::RealtimeChannel> m_catalogChannel;

private:
    // Its protected inspection parts, which the controller's tests open, forward here.
    friend class CustomerController;

    void _reconcileCartWithCatalog();
    std::optional<QString> _cartKey() const;
    QCoro::Task<> _loadCart();

    std::optional<ShopCustomerModel> activeMembership() const;
    CartLines::Book book() const;
    // The lines kept and stored, with one notification.
    void setLines(const CartLines &lines);

    // Built once over the controller's client.
    OwnedRepository<StockRepository> m_stockRepo;
};
