#pragma once

#include <QDate>
#include <QDateTime>

// When a dated credit book or product stops counting, read as the backend reads it: its clock runs
// on UTC, so its days are UTC days whatever the zone of the shop or the customer. Both sides
// applying this one rule agree at every hour, around midnight too.
class ExpiryRule
{
public:
    // A credit book takes no purchase from the first instant of its expiry day.
    static QDateTime creditBookEnd(const QDate &expiry);
    // A product sells through its expiry day.
    static QDateTime productEnd(const QDate &expiry);

    static bool creditBookExpired(const QDate &expiry, const QDateTime &now);
    static bool productExpired(const QDate &expiry, const QDateTime &now);
};
