/*
 * Applies the cart's choices on top of the shared line rules and decides what may go on the
 * buyer's credit. Most line operations pass straight to the held ProductLines, with missing units
 * and prices filled in from the product. The credit checks read a membership and a time handed in
 * by the caller, so they depend on no clock of their own.
 */
#include "presentation/controllers/customer/cart_lines.h"

CartLines::Availability CartLines::availability(const CartItem &line, const std::optional<ProductModel> &live)
{
    // The order decides what is shown: a line both over stock and repriced reports OverStock.
    if (!live)
        return Availability::Gone;
    if (!fits(*live, line.quantity()))
        return Availability::OverStock;
    if (pricesDiffer(live->effectivePrice(), line.unitPrice()))
        return Availability::PriceChanged;
    return Availability::Available;
}

bool CartLines::pricesDiffer(Decimal a, Decimal b)
{
    // 1.001 and 1.004 both round to 1.00 and count as equal.
    return a.rounded(2) != b.rounded(2);
}

bool CartLines::fits(const ProductModel &product, Decimal quantity)
{
    return ProductLines::fits(product, quantity);
}

std::optional<Decimal> CartLines::quantityOf(const QString &productId, const QString &unitType) const
{
    return m_lines.quantityOf(productId, unitType);
}

void CartLines::put(const ProductModel &product, Decimal quantity, std::optional<Decimal> unitPrice,
                    std::optional<QString> unitType)
{
    m_lines.put(product, quantity, unitType.value_or(product.unitType()),
                unitPrice.value_or(product.effectivePrice()));
}

bool CartLines::plus(const CartItem &line, const std::optional<ProductModel> &live)
{
    return m_lines.plus(line, live);
}

bool CartLines::minus(const CartItem &line)
{
    // A line never drops below one step here; its close button removes it.
    return m_lines.minus(line);
}

bool CartLines::addOne(const ProductModel &live, std::optional<QString> unitType,
                       std::optional<Decimal> unitPrice)
{
    // The amount tested against the stock is one whole unit, whatever the product's step.
    return m_lines.add(live, unitType.value_or(live.unitType()), unitPrice.value_or(live.effectivePrice()),
                       Decimal::fromInteger(1));
}

void CartLines::remove(const CartItem &line)
{
    m_lines.remove(line);
}

bool CartLines::reconcile(const QList<ProductModel> &catalog)
{
    // Worked on a copy, because reconciling replaces every line even when nothing shown has
    // changed.
    ProductLines fresh = m_lines;
    const ProductLines::Changes changes = fresh.reconcile(catalog);
    // Any other change (stock above the quantity, the credit ban) keeps the old snapshots.
    if (!changes.lines && !changes.photos)
        return false;
    m_lines = std::move(fresh);
    return true;
}

Decimal CartLines::total() const
{
    return m_lines.total();
}

bool CartLines::hasDebtBanned() const
{
    return m_lines.hasDebtBanned();
}

QList<OrderLine> CartLines::orderLines() const
{
    return m_lines.orderLines();
}

bool CartLines::canBuyOnDebt(const Book &book)
{
    return book.membership && book.membership->creditEnabled() && !book.membership->creditExpired(book.now);
}

bool CartLines::partialAllowed(const Book &book) const
{
    // canBuyOnDebt comes first because it proves the membership exists before it is read. The
    // total is not compared: with 500 left, a cart of 900 may still go partly on the book.
    return canBuyOnDebt(book) && !hasDebtBanned() && book.membership->creditRemaining() > Decimal();
}

std::optional<Refusal> CartLines::debtBlock(const Book &book) const
{
    // The checks below read the membership, so this one must stay first.
    if (!book.membership || !book.membership->creditEnabled())
        return Refusal::CreditNotAllowed;
    if (book.membership->creditExpired(book.now))
        return Refusal::CreditExpired;
    if (hasDebtBanned())
        return Refusal::DebtBanned;
    // With 500 left, a total of 500 passes and 500.01 is refused.
    if (total() > book.membership->creditRemaining())
        return Refusal::CreditLimit;
    return std::nullopt;
}
