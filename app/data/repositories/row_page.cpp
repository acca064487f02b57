/*
 * Turns the last row of a full page into the cursor that the next request sends.
 */
#include "data/repositories/row_page.h"

using namespace Qt::StringLiterals;

std::optional<PageCursor> PageCursor::after(const QJsonArray &rows, int limit)
{
    // With a limit of 20, 19 rows end the list; the empty check guards last() when the limit is 0.
    if (rows.isEmpty() || rows.size() < limit)
        return std::nullopt;
    const QJsonObject last = rows.last().toObject();
    return PageCursor{last.value(u"created_at"_s).toString(), last.value(u"id"_s).toString()};
}

void PageCursor::addTo(QJsonObject &params, const std::optional<PageCursor> &cursor, int limit)
{
    params.insert(u"p_before_at"_s, cursor ? QJsonValue(cursor->createdAt) : QJsonValue(QJsonValue::Null));
    params.insert(u"p_before_id"_s, cursor ? QJsonValue(cursor->id) : QJsonValue(QJsonValue::Null));
    params.insert(u"p_limit"_s, limit);
}
