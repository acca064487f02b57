#include "presentation/controllers/customer/cart_lines.h"

#include <algorithm>

CartLines::Availability CartLines::availability(const CartItem &line, const std::optional<ProductModel> &live)
{
    if (!live)
        return Availability::Gone;
    if (!fits(*live, line.quantity()))
        return Availability::OverStock;
    if (pricesDiffer(live->effectivePrice(), line.chosenUnitPrice()))
        return Availability::PriceChanged;
    return Availability::Available;
}

bool CartLines::pricesDiffer(Decimal a, Decimal b)
{
    return a.rounded(2) != b.rounded(2);
}

bool CartLines::fits(const ProductModel &product, Decimal quantity)
{
    return !(quantity > product.stock());
}

qsizetype CartLines::indexOf(const QString &productId, const QString &unitType) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).product().id() == productId && m_lines.at(i).chosenUnitType() == unitType)
            return i;
    }
    return -1;
}

std::optional<Decimal> CartLines::quantityOf(const QString &productId, const QString &unitType) const
{
    const qsizetype at = indexOf(productId, unitType);
    if (at < 0)
        return std::nullopt;
    return m_lines.at(at).quantity();
}

void CartLines::put(const ProductModel &product, Decimal quantity, std::optional<Decimal> unitPrice,
                    std::optional<QString> unitType)
{
    const QString unit = unitType.value_or(product.unitType());
    const qsizetype at = indexOf(product.id(), unit);
    if (at >= 0)
        m_lines[at].setQuantity(quantity);
    else
        m_lines.append(CartItem(product, quantity, unit, unitPrice));
}

bool CartLines::plus(const CartItem &line, const std::optional<ProductModel> &live)
{
    // Gone from the catalogue: the stock stored in the line still bounds it.
    const ProductModel &reference = live ? *live : line.product();
    const Decimal quantity = line.quantity() + line.step();
    if (!fits(reference, quantity))
        return false;
    put(reference, quantity, reference.effectivePrice(), line.chosenUnitType());
    return true;
}

bool CartLines::minus(const CartItem &line)
{
    const Decimal less = line.quantity() - line.step();
    if (less < line.step())
        return false;
    put(line.product(), less, line.chosenUnitPrice(), line.chosenUnitType());
    return true;
}

bool CartLines::addOne(const ProductModel &live)
{
    const Decimal quantity =
        quantityOf(live.id(), live.unitType()).value_or(Decimal()) + Decimal::fromInteger(1);
    if (!fits(live, quantity))
        return false;
    put(live, quantity, live.effectivePrice(), live.unitType());
    return true;
}

void CartLines::remove(const CartItem &line)
{
    m_lines.removeIf([&](const CartItem &held) { return held.isSameLine(line); });
}

bool CartLines::reconcile(const QList<ProductModel> &catalog)
{
    QList<CartItem> lines;
    bool changed = false;
    for (const CartItem &line : std::as_const(m_lines)) {
        const auto found = std::find_if(catalog.cbegin(), catalog.cend(),
                                        [&](const ProductModel &p) { return p.id() == line.product().id(); });
        if (found == catalog.cend() || !(found->stock() > Decimal())) {
            changed = true;
            continue;
        }
        const Decimal quantity = std::min(line.quantity(), found->stock());
        const Decimal unitPrice = found->effectivePrice();
        const ProductModel &old = line.product();
        if (quantity != line.quantity() || unitPrice != line.chosenUnitPrice() ||
            found->nameAr() != old.nameAr() || found->nameFr() != old.nameFr() ||
            found->photoUrl() != old.photoUrl())
            changed = true;
        lines.append(CartItem(*found, quantity, line.chosenUnitType(), unitPrice));
    }
    // Any other change (stock above the quantity, the credit ban) keeps the old snapshots.
    if (changed)
        m_lines = std::move(lines);
    return changed;
}

Decimal CartLines::total() const
{
    Decimal sum;
    for (const CartItem &line : m_lines)
        sum += line.subtotal();
    return sum;
}

bool CartLines::hasDebtBanned() const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
                       [](const CartItem &line) { return line.product().debtBanned(); });
}

QList<OrderLine> CartLines::orderLines() const
{
    QList<OrderLine> lines;
    for (const CartItem &item : m_lines) {
        OrderLine line =
            OrderLine::of(item.product(), item.quantity(), item.chosenUnitPrice(), item.chosenUnitType());
        // Each part rounded as the backend stores it.
        line.subtotal = item.subtotal();
        lines.append(line);
    }
    return lines;
}

bool CartLines::canBuyOnDebt(const Book &book)
{
    return book.membership && book.membership->creditEnabled() && !book.membership->creditExpired(book.now);
}

bool CartLines::partialAllowed(const Book &book) const
{
    return canBuyOnDebt(book) && !hasDebtBanned() && book.membership->creditRemaining() > Decimal();
}

std::optional<Refusal> CartLines::debtBlock(const Book &book) const
{
    if (!book.membership || !book.membership->creditEnabled())
        return Refusal::CreditNotAllowed;
    if (book.membership->creditExpired(book.now))
        return Refusal::CreditExpired;
    if (hasDebtBanned())
        return Refusal::DebtBanned;
    if (total() > book.membership->creditRemaining())
        return Refusal::CreditLimit;
    return std::nullopt;
}
