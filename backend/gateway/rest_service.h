#pragma once
// /rest/v1: the PostgREST subset the app uses, run as the caller so row rules decide.
#include "gateway/database.h"
#include "gateway/http.h"

namespace backend {

class RestService
{
public:
    explicit RestService(Database &db) : m_db(db) {}
    // `path` is what follows /rest/v1/.
    HttpResponse handle(const HttpRequest &request, const QString &path, const Caller &caller);

private:
    Database &m_db;
};

// PostgreSQL errors in PostgREST's shape and status.
HttpResponse restErrorFromPg(const struct PgError &error, const Caller &caller);

} // namespace backend
