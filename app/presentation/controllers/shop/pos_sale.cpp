/*
 * Holds one counter sale in memory and works out how it can be paid. The goods sit in `m_lines`,
 * whose total feeds `debtPart()`; that part and the buyer's `credit()` are what `creditWarning()`
 * and `checkPayment()` judge. None of these figures is stored, so each call follows the lines,
 * mode, cash text and buyer record of that moment. The request key shares the life of the sale:
 * `reset()` ends it together with the lines and the buyer.
 */
#include "presentation/controllers/shop/pos_sale.h"

#include <QJsonArray>

namespace {

// Brings both kinds of buyer to one shape. A book that is enabled with a limit of 0 counts as not
// open, so it is reported as NoBook and not as OverLimit.
PosSale::Credit saleCreditOf(bool enabled, Decimal limit, bool expired, Decimal remaining)
{
    return {enabled && limit > Decimal(), expired, remaining};
}

} // namespace

PosSale::PosSale(QObject *parent) : QObject(parent) {}

void PosSale::openFor(const std::optional<QString> &shopId)
{
    // Reopening for the same shop keeps a sale that has a buyer or a line. A sale not yet tied to
    // a shop is kept too and taken over by `shopId`.
    if ((m_shopId && m_shopId != shopId) || !hasData())
        reset();
    m_shopId = shopId;
}

void PosSale::chooseAnonymous()
{
    m_anonymous = true;
}

void PosSale::chooseClient(const ShopCustomerModel &client)
{
    m_client = client;
    m_offlineCustomer.reset();
    // A debt or part choice made against the former buyer's book must not carry over to this one.
    m_mode = SalePayment::Cash;
}

void PosSale::chooseOffline(const OfflineCustomerModel &customer)
{
    m_offlineCustomer = customer;
    m_client.reset();
    m_mode = SalePayment::Cash;
}

void PosSale::clearBuyer()
{
    m_anonymous = false;
    m_client.reset();
    m_offlineCustomer.reset();
    m_mode = SalePayment::Cash;
}

bool PosSale::followBuyer(const QList<ShopCustomerModel> &clients, const QList<OfflineCustomerModel> &offline)
{
    if (m_client) {
        // The chosen buyer is a copy held by the sale, so `credit()` goes on using the old balance
        // until a fresh record is put in here.
        for (const ShopCustomerModel &client : clients) {
            if (client.customerId() == m_client->customerId())
                m_client = client;
        }
        return true;
    }
    if (m_offlineCustomer) {
        for (const OfflineCustomerModel &customer : offline) {
            if (customer.id() == m_offlineCustomer->id())
                m_offlineCustomer = customer;
        }
        return true;
    }
    return false;
}

PosSale::Credit PosSale::credit(const QDateTime &now) const
{
    if (m_client)
        return saleCreditOf(m_client->creditEnabled(), m_client->creditLimit(), m_client->creditExpired(now),
                            m_client->creditRemaining());
    if (m_offlineCustomer)
        return saleCreditOf(m_offlineCustomer->creditEnabled(), m_offlineCustomer->creditLimit(),
                            m_offlineCustomer->creditExpired(now), m_offlineCustomer->creditRemaining());
    return {};
}

Decimal PosSale::cashAmount() const
{
    // As the amount fields read a text: no sign, ASCII or Arabic-Indic digits, a point or a comma.
    const QString trimmed = m_cashText.trimmed();
    // A text such as "-5" counts as 0, not as a negative amount.
    if (trimmed.isEmpty() || trimmed.startsWith(u'-'))
        return {};
    return Decimal::parse(trimmed).value_or(Decimal());
}

Decimal PosSale::debtPart() const
{
    const Decimal all = total();
    if (m_mode == SalePayment::Debt)
        return all;
    if (m_mode == SalePayment::Part) {
        const Decimal cash = cashAmount();
        // With a total of 100, cash of 30 leaves 70 for the book; cash of 0, 100 or 120 leaves 0.
        return cash > Decimal() && cash < all ? all - cash : Decimal();
    }
    return {};
}

PosSale::CreditBlock PosSale::creditWarning(const QDateTime &now) const
{
    if (m_anonymous || (!m_client && !m_offlineCustomer) || m_mode == SalePayment::Cash)
        return CreditBlock::None;
    const Credit c = credit(now);
    if (!c.bookOpen)
        return CreditBlock::NoBook;
    if (c.expired)
        return CreditBlock::Expired;
    const Decimal debt = debtPart();
    // A debt equal to what is left passes: 50 against 50 is no warning, 51 is. The test against 0
    // keeps a part not yet typed from warning when the book has less than 0 left.
    if (debt > Decimal() && debt > c.remaining)
        return CreditBlock::OverLimit;
    return CreditBlock::None;
}

PosSale::PaymentCheck PosSale::checkPayment(const QDateTime &now) const
{
    if (m_mode == SalePayment::Cash)
        return {};
    // The first block met is the one returned: the goods, then the book's state, then the amounts.
    // Without a client or offline customer `credit()` answers a closed book, so the result is
    // NoBook.
    if (hasDebtBanned())
        return {CreditBlock::DebtBanned, m_mode, Decimal(), Decimal()};
    const Credit c = credit(now);
    if (!c.bookOpen)
        return {CreditBlock::NoBook, m_mode, Decimal(), Decimal()};
    if (c.expired)
        return {CreditBlock::Expired, m_mode, Decimal(), Decimal()};
    // In part mode none is left when the cash is not above 0 and below the total.
    const Decimal debt = debtPart();
    if (m_mode == SalePayment::Part && !(debt > Decimal()))
        return {CreditBlock::NoPartLeft, m_mode, debt, c.remaining};
    if (debt > c.remaining)
        return {CreditBlock::OverLimit, m_mode, debt, c.remaining};
    return {CreditBlock::None, m_mode, debt, c.remaining};
}

bool PosSale::addLine(const ProductModel &product, const QString &unitType, Decimal unitPrice)
{
    return m_lines.add(product, unitType, unitPrice, product.qtyStep());
}

bool PosSale::addProduct(const ProductModel &product)
{
    return addLine(product, product.unitType(), product.effectivePrice());
}

bool PosSale::plus(const PosLine &line)
{
    return m_lines.plus(line);
}

void PosSale::minus(const PosLine &line)
{
    // A line that would go below one step goes (0.3 kg goes at its first minus).
    if (!m_lines.minus(line))
        m_lines.remove(line);
}

void PosSale::remove(const PosLine &line)
{
    m_lines.remove(line);
}

bool PosSale::reconcile(const QList<ProductModel> &products)
{
    // A new photo alone is no change the screen shows at once.
    return m_lines.reconcile(products).lines;
}

Decimal PosSale::total() const
{
    return m_lines.total();
}

bool PosSale::hasDebtBanned() const
{
    return m_lines.hasDebtBanned();
}

QList<OrderLine> PosSale::orderLines() const
{
    return m_lines.orderLines();
}

QUuid PosSale::requestKey(const QString &buyer, SalePayment payment, Decimal debt)
{
    // What makes the sale: the buyer, each line's product and quantity, and the payment. A reload
    // of the products between two tries changes nothing of it.
    QJsonArray lines;
    // Quantities go in as text because a JSON number is a double and could lose the exact decimal.
    for (const PosLine &line : m_lines.lines())
        lines.append(QJsonArray{line.product().id(), line.quantity().toString(), line.unitType()});
    return m_requestKey.forDraft(QJsonArray{buyer, lines, salePaymentName(payment), debt.toString()});
}

// Keeps `m_shopId` and emits nothing; the callers settle both, which lets `openFor()` drop a sale
// without a signal.
void PosSale::reset()
{
    m_anonymous = false;
    m_client.reset();
    m_offlineCustomer.reset();
    m_mode = SalePayment::Cash;
    m_cashText.clear();
    m_lines.clear();
    m_requestKey.done();
}

void PosSale::clear()
{
    reset();
    m_shopId.reset();
    emit cleared();
}

void PosSale::clearAfterSale(bool keepWalkIn)
{
    // Worked out before `reset()`, which clears the flag it reads.
    const bool walkIn = keepWalkIn && m_anonymous;
    reset();
    m_anonymous = walkIn;
    emit cleared();
}
