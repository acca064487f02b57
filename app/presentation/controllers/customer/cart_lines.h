#pragma once

#include "presentation/controllers/common/product_lines.h"
#include "presentation/controllers/customer/cart_item.h"

#include "core/utils/decimal.h"
#include "data/models/order_line.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "data/refusal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The rules of the customer's cart over its lines: the line rules of ProductLines as the cart takes
// them, the lines against the live catalogue, and what the buyer's credit book allows. Amounts and
// quantities are exact; no widget, no backend, no storage (the cart area keeps and stores the lines).
class CartLines
{
public:
    CartLines() = default;
    explicit CartLines(QList<CartItem> lines) : m_lines(std::move(lines)) {}

    const QList<CartItem> &lines() const { return m_lines.lines(); }

    // What a line shows against the live catalogue, first match first.
    enum class Availability {
        Available,
        // Gone from the catalogue (or expired).
        Gone,
        // More in the line than the stock.
        OverStock,
        // The price as charged now differs by at least a cent from the line's.
        PriceChanged,
    };
    static Availability availability(const CartItem &line, const std::optional<ProductModel> &live);
    // Two prices the customer would be charged differently (compared to the cent, as lines are).
    static bool pricesDiffer(Decimal a, Decimal b);
    // `quantity` of `product` fits in its stock (equal to the stock is allowed).
    static bool fits(const ProductModel &product, Decimal quantity);

    // The quantity of the line with that product and unit type; none without one.
    std::optional<Decimal> quantityOf(const QString &productId, const QString &unitType) const;
    // The quantity of the same line replaced (it keeps its price), else a new line.
    void put(const ProductModel &product, Decimal quantity, std::optional<Decimal> unitPrice = std::nullopt,
             std::optional<QString> unitType = std::nullopt);
    // One step more on the line, checked against the live product (else the line's own snapshot).
    // False, and nothing changes, past the stock.
    [[nodiscard]] bool plus(const CartItem &line, const std::optional<ProductModel> &live);
    // One step less; a line never goes below one step. False when nothing changed.
    bool minus(const CartItem &line);
    // The add sheet's or the catalogue's choice: one more on the product's line of that unit (the
    // quantity chosen before kept), else a new line of one, by default in the product's own unit at
    // its live price. False, and nothing changes, past the stock.
    [[nodiscard]] bool addOne(const ProductModel &live, std::optional<QString> unitType = std::nullopt,
                              std::optional<Decimal> unitPrice = std::nullopt);
    void remove(const CartItem &line);
    // The lines against the live catalogue: a product gone or out of stock drops its line; the
    // others take the fresh record and price, their quantity capped to the stock (not rounded to
    // the step). Answers whether anything a line shows changed; nothing changes otherwise.
    bool reconcile(const QList<ProductModel> &catalog);

    Decimal total() const;
    bool hasDebtBanned() const;
    // The lines as the order procedures take them (a line partly at a kept price counts both parts).
    QList<OrderLine> orderLines() const;

    // The buyer's book at the shop, as the credit rules read it.
    struct Book
    {
        std::optional<ShopCustomerModel> membership;
        QDateTime now;
    };
    // An open book that has not expired.
    static bool canBuyOnDebt(const Book &book);
    // Part on the book: an open book, not expired, room left, and no line barred from credit.
    bool partialAllowed(const Book &book) const;
    // What keeps the whole cart off the book first; none when it may go on it (a total equal to the
    // room left passes).
    std::optional<Refusal> debtBlock(const Book &book) const;

private:
    ProductLines m_lines;
};
