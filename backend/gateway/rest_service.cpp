/*
 * Runs one /rest/v1 request from parsing to reply. handle() parses once, then plans against the
 * catalog, executes as the caller and shapes the answer; a SchemaError makes it refresh the
 * catalog and go round once more. The plan's shape tells execute() how to count rows and answer()
 * how to build the body, so both must read the result columns alike. Failures travel as
 * exceptions, which handle() turns into error replies, and execute() rolls back before it lets one
 * out.
 */
#include "gateway/rest_service.h"

#include "gateway/rest_planner.h"

namespace backend {

using namespace rest;

namespace {

// The first match wins, so exact codes must stand before the class prefixes that contain them:
// P0001 gives 400 and 25006 gives 405, though classes P0 and 25 give 500 further down.
int statusForSqlState(const QString &state, const Caller &caller)
{
    // Permission denied: an anonymous caller may succeed after signing in, hence 401; for other
    // roles it is a 403.
    if (state == QLatin1String("42501"))
        return caller.role == QLatin1String("anon") ? 401 : 403;
    // A function can pick its own status by raising PT plus three digits: PT402 gives 402. When
    // the rest is no positive number, as in PTabc, toInt() yields 0 and the answer is 400.
    if (state.startsWith(QLatin1String("PT")) && state.size() == 5)
        return state.mid(2).toInt() > 0 ? state.mid(2).toInt() : 400;
    if (state == QLatin1String("23503") || state == QLatin1String("23505"))
        return 409;
    if (state == QLatin1String("42883"))
        return 404;
    if (state == QLatin1String("42P01"))
        return 404;
    if (state == QLatin1String("P0001"))
        return 400;
    if (state == QLatin1String("25006"))
        return 405;
    // Connection trouble, exhausted resources and server shutdown may pass with time; the 503 also
    // makes restErrorFromPg() add Retry-After. The 57P codes must be caught before class 57 below.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("53")) ||
        state == QLatin1String("57P01") || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return 503;
    if (state.startsWith(QLatin1String("54")))
        return 413;
    if (state.startsWith(QLatin1String("0L")) || state.startsWith(QLatin1String("0P")) ||
        state.startsWith(QLatin1String("28")))
        return 403;
    static const QStringList serverSide = {QStringLiteral("09"), QStringLiteral("25"), QStringLiteral("2D"),
                                           QStringLiteral("38"), QStringLiteral("39"), QStringLiteral("3B"),
                                           QStringLiteral("40"), QStringLiteral("55"), QStringLiteral("57"),
                                           QStringLiteral("58"), QStringLiteral("F0"), QStringLiteral("HV"),
                                           QStringLiteral("P0"), QStringLiteral("XX")};
    if (serverSide.contains(state.left(2)) || state == QLatin1String("42P17"))
        return 500;
    return 400;
}

HttpResponse singleRefused(qint64 rows)
{
    return HttpResponse::restError(406, QStringLiteral("PGRST116"),
                                   QStringLiteral("Cannot coerce the result to a single JSON object"),
                                   QStringLiteral("The result contains %1 rows").arg(rows));
}

// The statement PostgREST reads a function's response.status with, before the commit.
const QByteArray kResponseStatus = "SELECT current_setting('response.status', true)";

} // namespace

HttpResponse restErrorFromPg(const PgError &e, const Caller &caller)
{
    const int status = statusForSqlState(e.sqlState, caller);
    // A lost link, a protocol fault or an internal error says nothing the client can act on,
    // and its text can name the server's own workings.
    HttpResponse out =
        e.sqlState.startsWith(QLatin1String("08")) || e.sqlState.startsWith(QLatin1String("XX"))
            ? HttpResponse::restError(status, e.connectionLost() ? QStringLiteral("PGRST001") : e.sqlState,
                                      QStringLiteral("The database could not complete the request"))
            : HttpResponse::restError(status, e.sqlState, e.message, e.detail, e.hint);
    if (status == 503)
        out.setHeader("Retry-After", HttpResponse::kRetryAfter);
    return out;
}

HttpResponse RestService::handle(const HttpRequest &http, const QString &path, const Caller &caller)
{
    try {
        const RestRequest request = parseRequest(http, path);
        // Two rounds at most: the second runs with catalogFresh true, and a SchemaError then
        // becomes the answer.
        for (bool catalogFresh = false;; catalogFresh = true) {
            try {
                const RestPlan planned = plan(request, http, catalogFresh);
                return answer(request, planned, execute(request, planned, caller, http));
            } catch (const SchemaError &e) {
                // The schema may have changed since the catalog was read: look once more, but
                // reload only when it did (a client can send unknown names all day).
                if (catalogFresh)
                    return HttpResponse::restError(e.status, e.code, e.message, e.details, e.hint);
                m_db.refreshCatalog();
            }
        }
    } catch (const RestRefusal &e) {
        return e.response;
    } catch (const ParseError &e) {
        return HttpResponse::restError(400, QStringLiteral("PGRST100"), e.message, e.details);
    } catch (const PgError &e) {
        return restErrorFromPg(e, caller);
    }
}

RestPlan RestService::plan(const RestRequest &request, const HttpRequest &http, bool catalogFresh)
{
    return planRequest(
        request, http, m_db.catalog(), [this](const QString &text) { return m_db.typeName(text); },
        catalogFresh);
}

RestService::Outcome RestService::execute(const RestRequest &request, const RestPlan &plan,
                                          const Caller &caller, const HttpRequest &http)
{
    // Order matters: the results are picked by position, main at 0, the count at 1 when there is
    // one, and the response status last.
    QList<PgStatement> statements{plan.main};
    const bool counted = !plan.count.sql.isEmpty();
    if (counted)
        statements.append(plan.count);
    if (plan.readsResponseStatus)
        statements.append(PgStatement{kResponseStatus, {}, true});
    // A request whose outcome is decided only after seeing the rows (single) keeps its
    // transaction open; every other one commits in the same round trip.
    const bool decideLater = request.single;
    Outcome out;
    try {
        const QList<PgResult> results = m_db.runAs(caller, statements, !decideLater, headersJson(http));
        out.main = results.at(0);
        if (counted)
            out.count = results.at(1);
        if (plan.readsResponseStatus)
            out.responseStatus = results.last().value(0, 0);
    } catch (...) {
        m_db.rollback();
        throw;
    }
    const bool hasRows = plan.shape == RestPlan::Shape::Rows;
    // With shape Rows the statement reports its own row count in column 1 of its first row; for
    // the other shapes the number comes from the command itself.
    out.rows = hasRows ? out.main.value(0, 1).toLongLong() : out.main.affected();
    if (decideLater) {
        const bool representation = plan.shape != RestPlan::Shape::Minimal;
        // An update that touched 2 rows is undone if those rows were to be returned, but commits
        // with shape Minimal, where no object is sent that would have to be single. Zero rows are
        // refused like two.
        if ((hasRows || !request.isRead) && out.rows != 1 && (representation || request.isRead)) {
            m_db.rollback();
            out.refusedSingle = true;
            return out;
        }
        m_db.commit();
    }
    return out;
}

HttpResponse RestService::answer(const RestRequest &request, const RestPlan &plan, const Outcome &outcome)
{
    if (outcome.refusedSingle)
        return singleRefused(outcome.rows);
    // 0 stands for no override. The text a function set must be a whole number from 100 to 599;
    // "abc" or "700" ends in the PGRST112 error.
    int overrideStatus = 0;
    if (!outcome.responseStatus.isEmpty()) {
        bool ok = false;
        overrideStatus = outcome.responseStatus.trimmed().toInt(&ok);
        if (!ok || overrideStatus < 100 || overrideStatus > 599)
            return HttpResponse::restError(500, QStringLiteral("PGRST112"),
                                           QStringLiteral("Status code must be a positive integer"));
    }
    HttpResponse out;
    out.status = plan.okStatus;
    if (!request.prefer.applied.isEmpty())
        out.setHeader("Preference-Applied", request.prefer.applied.join(QLatin1String(", ")).toUtf8());
    // Applied last to a successful reply, so a function's status wins over 204 or 206, and a HEAD
    // reply keeps the headers worked out from the real rows while losing the body.
    const auto finish = [&](HttpResponse &r) -> HttpResponse & {
        if (overrideStatus)
            r.status = overrideStatus;
        if (request.method == "HEAD")
            r.body.clear();
        return r;
    };
    switch (plan.shape) {
    case RestPlan::Shape::Void:
        out.status = 204;
        return finish(out);
    case RestPlan::Shape::Minimal:
        out.status = plan.okStatus == 201 ? 201 : 204;
        out.setHeader("Content-Range",
                      "*/" + (request.prefer.count ? QByteArray::number(outcome.rows) : QByteArray("*")));
        return finish(out);
    case RestPlan::Shape::Value:
        out.body = outcome.main.rows() == 0 || outcome.main.isNull(0, 0) ? QByteArray("null")
                                                                         : outcome.main.value(0, 0);
        break;
    case RestPlan::Shape::Rows:
        // Column 2 is the body for a single object, column 0 otherwise. execute() has already
        // turned away a single request with any row count but 1.
        out.body = request.single ? outcome.main.value(0, 2) : outcome.main.value(0, 0);
        break;
    }
    out.setHeader("Content-Type", request.single ? "application/vnd.pgrst.object+json; charset=utf-8"
                                                 : "application/json; charset=utf-8");
    if (plan.shape == RestPlan::Shape::Rows) {
        const qint64 n = outcome.rows;
        const qint64 offset = request.isRead ? plan.offset : 0;
        // -1 means no count was asked: the header shows * and the range checks are skipped. With
        // offset 20, 10 rows and a total of 57 the header reads 20-29/57 and the status becomes
        // 206.
        const qint64 total = outcome.count.rows() ? outcome.count.value(0, 0).toLongLong() : -1;
        QByteArray range =
            n > 0 ? QByteArray::number(offset) + '-' + QByteArray::number(offset + n - 1) : QByteArray("*");
        if (plan.okStatus == 201)
            range = "*";
        out.setHeader("Content-Range", range + '/' + (total >= 0 ? QByteArray::number(total) : "*"));
        if (request.isRead && total >= 0) {
            if (offset > total && !(offset == 0 && total == 0))
                return HttpResponse::restError(
                    416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                    QStringLiteral("An offset of %1 was requested, but there are only %2 rows.")
                        .arg(offset)
                        .arg(total));
            if (n < total)
                out.status = 206;
        }
    }
    return finish(out);
}

} // namespace backend
