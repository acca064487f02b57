#pragma once

#include "core/utils/decimal.h"

#include <QJsonObject>

// A rated thing's stars as "get_rating" answers them: the average, how many rated it and the
// caller's own stars (0 when not rated yet).
struct RatingSummary
{
    int mine = 0;
    Decimal average;
    int count = 0;

    // "mine", "avg" and "count"; 0 for what is missing or null.
    static RatingSummary fromMap(const QJsonObject &row);

    friend bool operator==(const RatingSummary &, const RatingSummary &) = default;
};
