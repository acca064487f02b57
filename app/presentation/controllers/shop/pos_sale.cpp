#include "presentation/controllers/shop/pos_sale.h"


#include <QJsonArray>

#include <algorithm>

namespace {

Decimal saleStockOf(const ProductModel &product)
{
    return product.stock();
}

Decimal salePriceOf(const ProductModel &product)
{
    return product.effectivePrice();
}

Decimal saleStepOf(const ProductModel &product)
{
    return product.qtyStep();
}

Decimal saleFirstQuantityOf(const ProductModel &product)
{
    return product.qtyDefault();
}

PosSale::Credit saleCreditOf(bool enabled, Decimal limit, bool expired, Decimal remaining)
{
    return {enabled && limit > Decimal(), expired, remaining};
}

} // namespace

Decimal PosLine::step() const
{
    return saleStepOf(product);
}

Decimal PosLine::total() const
{
    return (unitPrice * quantity).rounded(2);
}

PosSale::PosSale(QObject *parent) : QObject(parent) {}

void PosSale::openFor(const std::optional<QString> &shopId)
{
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
    if (debt > Decimal() && debt > c.remaining)
        return CreditBlock::OverLimit;
    return CreditBlock::None;
}

PosSale::PaymentCheck PosSale::checkPayment(const QDateTime &now) const
{
    if (m_mode == SalePayment::Cash)
        return {};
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

qsizetype PosSale::indexOf(const QString &productId, const QString &unitType) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).product.id() == productId && m_lines.at(i).unitType == unitType)
            return i;
    }
    return -1;
}

bool PosSale::addLine(const ProductModel &product, const QString &unitType, Decimal unitPrice)
{
    const Decimal step = saleStepOf(product);
    const Decimal stock = saleStockOf(product);
    const qsizetype at = indexOf(product.id(), unitType);
    if (at >= 0) {
        PosLine &line = m_lines[at];
        if (line.quantity + step > stock)
            return false;
        line.quantity += step;
        return true;
    }
    if (stock < step)
        return false;
    // 0.3 kg left starts a line of 0.3 kg.
    m_lines.append(PosLine{product, std::min(stock, saleFirstQuantityOf(product)), unitType, unitPrice});
    return true;
}

bool PosSale::addProduct(const ProductModel &product)
{
    return addLine(product, product.unitType(), salePriceOf(product));
}

bool PosSale::plus(const PosLine &line)
{
    const qsizetype at = indexOf(line.product.id(), line.unitType);
    if (at < 0)
        return true;
    PosLine &held = m_lines[at];
    const Decimal more = held.quantity + held.step();
    if (more > saleStockOf(held.product))
        return false;
    held.quantity = more;
    return true;
}

void PosSale::minus(const PosLine &line)
{
    const qsizetype at = indexOf(line.product.id(), line.unitType);
    if (at < 0)
        return;
    PosLine &held = m_lines[at];
    const Decimal less = held.quantity - held.step();
    if (less >= held.step())
        held.quantity = less;
    else
        m_lines.removeAt(at);
}

void PosSale::remove(const PosLine &line)
{
    const qsizetype at = indexOf(line.product.id(), line.unitType);
    if (at >= 0)
        m_lines.removeAt(at);
}

bool PosSale::reconcile(const QList<ProductModel> &products)
{
    bool changed = false;
    QList<PosLine> kept;
    for (const PosLine &line : std::as_const(m_lines)) {
        const auto found = std::find_if(products.cbegin(), products.cend(),
                                        [&](const ProductModel &p) { return p.id() == line.product.id(); });
        if (found == products.cend() || !(saleStockOf(*found) > Decimal())) {
            changed = true;
            continue;
        }
        const Decimal quantity = std::min(line.quantity, saleStockOf(*found));
        const Decimal price = salePriceOf(*found);
        if (quantity != line.quantity || price != line.unitPrice ||
            found->nameAr() != line.product.nameAr() || found->nameFr() != line.product.nameFr())
            changed = true;
        kept.append(PosLine{*found, quantity, line.unitType, price});
    }
    m_lines = kept;
    return changed;
}

Decimal PosSale::total() const
{
    Decimal sum;
    for (const PosLine &line : m_lines)
        sum += line.total();
    return sum;
}

bool PosSale::hasDebtBanned() const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
                       [](const PosLine &line) { return line.product.debtBanned(); });
}

QList<OrderLine> PosSale::orderLines() const
{
    QList<OrderLine> items;
    for (const PosLine &line : m_lines)
        items.append(OrderLine::of(line.product, line.quantity, line.unitPrice, line.unitType));
    return items;
}

QUuid PosSale::requestKey(const QString &buyer, SalePayment payment, Decimal debt)
{
    // What makes the sale: the buyer, each line's product and quantity, and the payment. A reload
    // of the products between two tries changes nothing of it.
    QJsonArray lines;
    for (const PosLine &line : m_lines)
        lines.append(QJsonArray{line.product.id(), line.quantity.toString(), line.unitType});
    return m_requestKey.forDraft(QJsonArray{buyer, lines, salePaymentName(payment), debt.toString()});
}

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
    const bool walkIn = keepWalkIn && m_anonymous;
    reset();
    m_anonymous = walkIn;
    emit cleared();
}
