/*
 * Turns a rating answer into a summary, with whole numbers for the stars and the count and a
 * Decimal average.
 */
#include "data/models/rating_summary.h"

#include "data/models/json_reader.h"

RatingSummary RatingSummary::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "RatingSummary");
    RatingSummary summary;
    summary.mine = r.truncatedInteger("mine", 0);
    summary.average = r.number("avg", Decimal());
    summary.count = r.truncatedInteger("count", 0);
    return summary;
}
