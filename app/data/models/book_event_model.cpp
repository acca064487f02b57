/*
 * Turns one JSON row into an event, tolerating a missing type and a time stamp that does not
 * parse.
 */
#include "data/models/book_event_model.h"

#include "data/models/json_reader.h"

BookEventModel BookEventModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "BookEventModel");
    Fields f;
    f.type = r.text("type", QString());
    f.description = r.optText("description");
    f.createdAt = r.lenientTimestamp("created_at");
    return BookEventModel(std::move(f));
}
