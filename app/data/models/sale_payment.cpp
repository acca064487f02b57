/*
 * Maps payment kinds to the procedures' texts and back through one table, so both directions
 * agree.
 */
#include "data/models/sale_payment.h"

namespace {

struct SalePaymentName
{
    SalePayment payment;
    const char *name;
};

// A new SalePayment needs an entry here: without it, its name comes out empty and its text is not
// recognised.
constexpr SalePaymentName kSalePaymentNames[] = {
    {SalePayment::Cash, "cash"},
    {SalePayment::Debt, "debt"},
    {SalePayment::Part, "part"},
};

} // namespace

QString salePaymentName(SalePayment payment)
{
    for (const SalePaymentName &entry : kSalePaymentNames) {
        if (entry.payment == payment)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

std::optional<SalePayment> parseSalePayment(const QString &text)
{
    for (const SalePaymentName &entry : kSalePaymentNames) {
        if (text == QLatin1String(entry.name))
            return entry.payment;
    }
    return std::nullopt;
}
