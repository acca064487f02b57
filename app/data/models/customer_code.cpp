/*
 * Writes and reads the text of a customer code around one shared prefix.
 */
#include "data/models/customer_code.h"

namespace {

const QString kCustomerCodePrefix = QStringLiteral("KVCUST:");

} // namespace

QString CustomerCode::payloadFor(const QString &userId)
{
    return kCustomerCodePrefix + userId;
}

std::optional<QString> CustomerCode::customerIdFrom(const QString &text)
{
    if (!text.startsWith(kCustomerCodePrefix))
        return std::nullopt;
    // An id must hold no colon: "KVCUST:a:b" reads back as "b".
    const QString id = text.mid(text.lastIndexOf(QLatin1Char(':')) + 1).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
