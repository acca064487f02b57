#pragma once
// The plan step of /rest/v1: the statements that answer a parsed request, named only from the
// catalog, values bound as parameters.
#include "gateway/rest_request.h"

#include <functional>

namespace backend::rest {

struct RestPlan
{
    // How the answer is read from the main statement's result.
    enum class Shape {
        Rows,    // (rows as a JSON array, their count[, the one row as an object])
        Minimal, // a write that answers no rows: only how many it touched
        Value,   // one JSON value from a function (a row or a scalar), NULL for none
        Void,    // a function that returns nothing
    };
    PgStatement main;
    PgStatement count; // the total for Prefer: count=exact; empty sql when not asked
    Shape shape = Shape::Rows;
    int okStatus = 200;
    qint64 offset = 0; // of the first row answered, for Content-Range
    // Functions may set PostgREST's response.status; it is read in the same transaction.
    bool readsResponseStatus = false;
};

// The request's casts resolve through `typeName` (empty when a text names no type). Throws
// RestRefusal, ParseError and SchemaError. `catalogFresh` says the catalog was just reloaded,
// so an unknown function is final.
RestPlan planRequest(const RestRequest &request, const HttpRequest &http, const Catalog &catalog,
                     const std::function<QByteArray(const QString &)> &typeName, bool catalogFresh);

} // namespace backend::rest
