/*
 * Pages through a newest-first list by remembering the last row seen rather than an offset:
 * after() takes the cursor from a page and addTo() puts it into the next request.
 */
#include "data/models/row_page.h"

using namespace Qt::StringLiterals;

std::optional<PageCursor> PageCursor::after(const QJsonArray &rows, int limit, const QString &dayColumn)
{
    // With a limit of 50, 49 rows end the list; exactly 50 give a cursor even if no row follows,
    // and the next page is then empty.
    if (rows.isEmpty() || rows.size() < limit)
        return std::nullopt;
    const QJsonObject last = rows.last().toObject();
    return PageCursor{last.value(u"created_at"_s).toString(), last.value(u"id"_s).toString(),
                      dayColumn.isEmpty() ? QString() : last.value(dayColumn).toString()};
}

void PageCursor::addTo(QJsonObject &params, const std::optional<PageCursor> &cursor, int limit, bool withDay)
{
    if (withDay)
        params.insert(u"p_before_day"_s, cursor ? QJsonValue(cursor->day) : QJsonValue(QJsonValue::Null));
    params.insert(u"p_before_at"_s, cursor ? QJsonValue(cursor->createdAt) : QJsonValue(QJsonValue::Null));
    params.insert(u"p_before_id"_s, cursor ? QJsonValue(cursor->id) : QJsonValue(QJsonValue::Null));
    params.insert(u"p_limit"_s, limit);
}
