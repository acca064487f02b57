/*
 * Turns an expiry day into a UTC instant and compares with >=, so that instant itself already
 * counts as expired.
 */
#include "data/models/expiry_rule.h"

#include <QTimeZone>

QDateTime ExpiryRule::creditBookEnd(const QDate &expiry)
{
    return QDateTime(expiry, QTime(0, 0), QTimeZone::utc());
}

QDateTime ExpiryRule::productEnd(const QDate &expiry)
{
    // An expiry on the 10th ends at 00:00 on the 11th.
    return QDateTime(expiry.addDays(1), QTime(0, 0), QTimeZone::utc());
}

bool ExpiryRule::creditBookExpired(const QDate &expiry, const QDateTime &now)
{
    return now >= creditBookEnd(expiry);
}

bool ExpiryRule::productExpired(const QDate &expiry, const QDateTime &now)
{
    return now >= productEnd(expiry);
}
