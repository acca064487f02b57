#pragma once
// /rest/v1: the PostgREST subset the app uses, run as the caller so row rules decide. A request
// is parsed (rest_request), planned into statements (rest_planner), executed in one transaction
// as the caller, and answered in PostgREST's shape.
#include "gateway/database.h"
#include "gateway/http.h"

namespace backend {

namespace rest {
struct RestRequest;
struct RestPlan;
} // namespace rest

class RestService
{
public:
    explicit RestService(Database &db) : m_db(db) {}
    // `path` is what follows /rest/v1/.
    HttpResponse handle(const HttpRequest &request, const QString &path, const Caller &caller);

private:
    // What the statements returned, and whether the transaction committed.
    struct Outcome
    {
        PgResult main;
        PgResult count;
        QByteArray responseStatus; // as a function set it, empty when not
        qint64 rows = 0;           // answered or touched
        bool refusedSingle = false;
    };
    rest::RestPlan plan(const rest::RestRequest &request, const HttpRequest &http, bool catalogFresh);
    Outcome execute(const rest::RestRequest &request, const rest::RestPlan &plan, const Caller &caller,
                    const HttpRequest &http);
    static HttpResponse answer(const rest::RestRequest &request, const rest::RestPlan &plan,
                               const Outcome &outcome);

    Database &m_db;
};

// PostgreSQL errors in PostgREST's shape and status; texts from inside the gateway or about the
// link to the database are not passed on.
HttpResponse restErrorFromPg(const struct PgError &error, const Caller &caller);

} // namespace backend
