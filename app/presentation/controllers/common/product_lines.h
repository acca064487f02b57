#pragma once

#include "presentation/controllers/common/product_line.h"

#include "core/utils/decimal.h"
#include "data/models/order_line.h"
#include "data/models/product_model.h"

#include <QList>
#include <QString>

#include <optional>

// The lines of a sale at the counter or of the customer's cart, and the one rule set over them: at
// most one line per product and unit, in the order added; a quantity moves by its product's step
// and never past its stock. Where the sale and the cart differ (how much an add adds, what a minus
// at one step does, which changes count) the caller says so. Amounts and quantities are exact;
// no widget, no backend.
class ProductLines
{
public:
    ProductLines() = default;
    explicit ProductLines(QList<ProductLine> lines) : m_lines(std::move(lines)) {}

    const QList<ProductLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    void clear() { m_lines.clear(); }

    // `quantity` of `product` fits in its stock (equal to the stock is allowed).
    static bool fits(const ProductModel &product, Decimal quantity);

    // The quantity of the line with that product and unit type; none without one.
    std::optional<Decimal> quantityOf(const QString &productId, const QString &unitType) const;
    // The quantity of the same line replaced, unchecked (the line keeps its snapshot and price),
    // else a new line.
    void put(const ProductModel &product, Decimal quantity, const QString &unitType, Decimal unitPrice);

    // `more` on the product's line of that unit type, else, when the stock holds `more`, a new line
    // of one (of the stock when less: 0.3 kg left starts a line of 0.3 kg) at `unitPrice`. Bounded
    // by `product`'s stock; false, and nothing changes, past it.
    [[nodiscard]] bool add(const ProductModel &product, const QString &unitType, Decimal unitPrice,
                           Decimal more);
    // One step more on the line held for `line`, within the stock of `bound` (else of the line's
    // own snapshot). False, and nothing changes, past it; a line no longer held changes nothing.
    [[nodiscard]] bool plus(const ProductLine &line, const std::optional<ProductModel> &bound = std::nullopt);
    // One step less on the line held for `line`. False, and nothing changes, when that would leave
    // less than one step (or the line is no longer held): the caller keeps the line or removes it.
    [[nodiscard]] bool minus(const ProductLine &line);
    void remove(const ProductLine &line);

    // What a reconcile changed in what the lines show.
    struct Changes
    {
        // A line dropped, or a line's quantity, price or product name changed.
        bool lines = false;
        // A product's photo changed.
        bool photos = false;
    };
    // The lines against the current products: a product gone or out of stock drops its line; the
    // others take the fresh record and price, their quantity capped to the stock (not rounded to
    // the step), their unit kept.
    Changes reconcile(const QList<ProductModel> &products);

    Decimal total() const;
    // Some line's product may not be bought on credit.
    bool hasDebtBanned() const;
    // The lines as the order and sale procedures take them, in line order (a line partly at a kept
    // price counts both parts in its subtotal).
    QList<OrderLine> orderLines() const;

private:
    qsizetype indexOf(const QString &productId, const QString &unitType) const;

    QList<ProductLine> m_lines;
};
