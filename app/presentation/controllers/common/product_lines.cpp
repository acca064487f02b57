/*
 * Keeps a list of product lines in which product id and unit type together identify a line.
 * Lookups go through one linear search, and the methods that change a quantity work on the line it
 * finds. Adding and stepping up test the stock before they write, so a refusal leaves the list as
 * it was. Reconciling instead rebuilds the whole list from current products and reports which
 * shown details differ. Totals and order lines are worked out from the lines on each call, so
 * there is no cached sum to keep in step.
 */
#include "presentation/controllers/common/product_lines.h"

#include <algorithm>

bool ProductLines::fits(const ProductModel &product, Decimal quantity)
{
    return !(quantity > product.stock());
}

qsizetype ProductLines::indexOf(const QString &productId, const QString &unitType) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).product().id() == productId && m_lines.at(i).unitType() == unitType)
            return i;
    }
    return -1;
}

std::optional<Decimal> ProductLines::quantityOf(const QString &productId, const QString &unitType) const
{
    const qsizetype at = indexOf(productId, unitType);
    if (at < 0)
        return std::nullopt;
    return m_lines.at(at).quantity();
}

void ProductLines::put(const ProductModel &product, Decimal quantity, const QString &unitType,
                       Decimal unitPrice)
{
    const qsizetype at = indexOf(product.id(), unitType);
    // An existing line ignores `product` and `unitPrice`; they serve only a new line.
    if (at >= 0)
        m_lines[at].setQuantity(quantity);
    else
        m_lines.append(ProductLine(product, quantity, unitType, unitPrice));
}

bool ProductLines::add(const ProductModel &product, const QString &unitType, Decimal unitPrice, Decimal more)
{
    const qsizetype at = indexOf(product.id(), unitType);
    if (at >= 0) {
        ProductLine &line = m_lines[at];
        // The stock tested is that of the product passed in, which may be newer than the line's
        // snapshot.
        if (!fits(product, line.quantity() + more))
            return false;
        line.setQuantity(line.quantity() + more);
        return true;
    }
    if (!fits(product, more))
        return false;
    // For a new line `more` is only the test above. The quantity is the product's default capped
    // to the stock: with 0.3 in stock, `more` 0.25 and a default of 1, the line starts at 0.3.
    m_lines.append(
        ProductLine(product, std::min(product.stock(), product.qtyDefault()), unitType, unitPrice));
    return true;
}

bool ProductLines::plus(const ProductLine &line, const std::optional<ProductModel> &bound)
{
    const qsizetype at = indexOf(line.product().id(), line.unitType());
    // A line that is gone counts as no refusal, so the caller does not take it for a lack of
    // stock.
    if (at < 0)
        return true;
    ProductLine &held = m_lines[at];
    // A product gone from the list: the stock in the line's snapshot still bounds it.
    const Decimal more = held.quantity() + held.step();
    if (!fits(bound ? *bound : held.product(), more))
        return false;
    held.setQuantity(more);
    return true;
}

bool ProductLines::minus(const ProductLine &line)
{
    const qsizetype at = indexOf(line.product().id(), line.unitType());
    if (at < 0)
        return false;
    ProductLine &held = m_lines[at];
    const Decimal less = held.quantity() - held.step();
    // With a step of 0.25, a quantity of 0.5 goes down to 0.25, but 0.4 is refused because 0.15
    // would be left.
    if (less < held.step())
        return false;
    held.setQuantity(less);
    return true;
}

void ProductLines::remove(const ProductLine &line)
{
    m_lines.removeIf([&](const ProductLine &held) { return held.isSameLine(line); });
}

ProductLines::Changes ProductLines::reconcile(const QList<ProductModel> &products)
{
    Changes changes;
    QList<ProductLine> kept;
    for (const ProductLine &line : std::as_const(m_lines)) {
        const auto found = std::find_if(products.cbegin(), products.cend(),
                                        [&](const ProductModel &p) { return p.id() == line.product().id(); });
        if (found == products.cend() || !(found->stock() > Decimal())) {
            changes.lines = true;
            continue;
        }
        // A line of 3 with 2 in stock becomes 2 and counts as changed; a line of 1 stays at 1.
        const Decimal quantity = std::min(line.quantity(), found->stock());
        const Decimal unitPrice = found->effectivePrice();
        const ProductModel &old = line.product();
        if (quantity != line.quantity() || unitPrice != line.unitPrice() || found->nameAr() != old.nameAr() ||
            found->nameFr() != old.nameFr())
            changes.lines = true;
        if (found->photoUrl() != old.photoUrl())
            changes.photos = true;
        // The line is rebuilt even when nothing shown changed, so other fields of the fresh
        // record, such as its stock, reach the snapshot too.
        kept.append(ProductLine(*found, quantity, line.unitType(), unitPrice));
    }
    m_lines = std::move(kept);
    return changes;
}

Decimal ProductLines::total() const
{
    Decimal sum;
    for (const ProductLine &line : m_lines)
        sum += line.subtotal();
    return sum;
}

bool ProductLines::hasDebtBanned() const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
                       [](const ProductLine &line) { return line.product().debtBanned(); });
}

QList<OrderLine> ProductLines::orderLines() const
{
    QList<OrderLine> lines;
    for (const ProductLine &item : m_lines) {
        // One quantity at one unit price cannot express a line split between a kept price and
        // today's, hence the subtotal set below.
        OrderLine line = OrderLine::of(item.product(), item.quantity(), item.unitPrice(), item.unitType());
        // Each part rounded as the backend stores it.
        line.subtotal = item.subtotal();
        lines.append(line);
    }
    return lines;
}
