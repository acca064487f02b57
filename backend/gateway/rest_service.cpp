#include "gateway/rest_service.h"

#include "gateway/rest_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace backend {

using namespace rest;

namespace {

struct Prefer
{
    QString ret = QStringLiteral("minimal");
    bool count = false;
    QString resolution;
    QStringList applied;
};

Prefer parsePrefer(const QByteArray &header, bool isRead)
{
    Prefer p;
    if (isRead)
        p.ret = QStringLiteral("representation");
    for (const QByteArray &raw : header.split(',')) {
        const QString token = QString::fromUtf8(raw.trimmed());
        if (token.startsWith(QLatin1String("return="))) {
            p.ret = token.mid(7);
            p.applied.append(token);
        } else if (token.startsWith(QLatin1String("count="))) {
            p.count = true;
            p.applied.append(token);
        } else if (token.startsWith(QLatin1String("resolution="))) {
            p.resolution = token.mid(11);
            p.applied.append(token);
        }
    }
    return p;
}

int statusForSqlState(const QString &state, const Caller &caller)
{
    if (state == QLatin1String("42501"))
        return caller.role == QLatin1String("anon") ? 401 : 403;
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
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("53")))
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

struct Request
{
    ReadPlan plan;
    QStringList columns;
    QStringList onConflict;
    QHash<QString, QString> rpcArgs;
};

// Splits a query key at dots that are outside double quotes.
QStringList splitKey(const QString &key)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar c : key) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char('.') && !quoted) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur.append(c);
    }
    out.append(cur);
    return out;
}

qint64 parseCount(const QString &text, const QString &what)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0)
        throw ParseError(QStringLiteral("failed to parse %1 parameter (%2)").arg(what, text));
    return v;
}

Request parseRequest(const HttpRequest &http, const QSet<QString> &argNames)
{
    Request r;
    r.plan.levels.insert(QString(), Modifiers());
    for (const auto &[key, value] : http.query) {
        if (key == QLatin1String("select")) {
            r.plan.select = parseSelect(value);
            continue;
        }
        if (key == QLatin1String("columns")) {
            r.columns = parseColumnList(value);
            continue;
        }
        if (key == QLatin1String("on_conflict")) {
            r.onConflict = parseColumnList(value);
            continue;
        }
        if (key == QLatin1String("apikey"))
            continue;
        if (argNames.contains(key)) {
            r.rpcArgs.insert(key, value);
            continue;
        }
        QStringList parts = splitKey(key);
        const QString last = parts.takeLast();
        bool negate = false;
        if ((last == QLatin1String("or") || last == QLatin1String("and")) && !parts.isEmpty() &&
            parts.last() == QLatin1String("not")) {
            negate = true;
            parts.removeLast();
        }
        Modifiers &m = r.plan.levels[parts.join(QLatin1Char('.'))];
        if (last == QLatin1String("order"))
            m.order = parseOrder(value);
        else if (last == QLatin1String("limit"))
            m.limit = parseCount(value, last);
        else if (last == QLatin1String("offset"))
            m.offset = parseCount(value, last);
        else if (last == QLatin1String("or") || last == QLatin1String("and"))
            m.logic.append(parseLogic(last == QLatin1String("or"), negate, value));
        else
            m.filters.append(parseFilter(parseField(last), value));
    }
    // Range: 0-19 narrows the top-level window.
    static const QRegularExpression rangeRe(QStringLiteral("^(\\d+)-(\\d*)$"));
    const auto range = rangeRe.match(QString::fromLatin1(http.header("range")).trimmed());
    if (range.hasMatch()) {
        Modifiers &m = r.plan.levels[QString()];
        const qint64 from = range.captured(1).toLongLong();
        m.offset = std::max(m.offset, from);
        if (!range.captured(2).isEmpty()) {
            const qint64 n = std::max<qint64>(0, range.captured(2).toLongLong() - from + 1);
            m.limit = m.limit < 0 ? n : std::min(m.limit, n);
        }
    }
    return r;
}

HttpResponse fromSchemaError(const SchemaError &e)
{
    return HttpResponse::restError(e.status, e.code, e.message, e.details, e.hint);
}

HttpResponse singleRefused(qint64 rows)
{
    return HttpResponse::restError(406, QStringLiteral("PGRST116"),
                                   QStringLiteral("Cannot coerce the result to a single JSON object"),
                                   QStringLiteral("The result contains %1 rows").arg(rows));
}

QString pgArrayFromJson(const QJsonArray &items)
{
    QString out = QStringLiteral("{");
    for (int i = 0; i < items.size(); ++i) {
        if (i)
            out.append(QLatin1Char(','));
        const QJsonValue v = items[i];
        if (v.isNull()) {
            out.append(QLatin1String("NULL"));
            continue;
        }
        QString e = v.isString()
                        ? v.toString()
                        : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                              .mid(1)
                              .chopped(1);
        e.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("\""), QLatin1String("\\\""));
        out.append(QLatin1Char('"') + e + QLatin1Char('"'));
    }
    return out + QLatin1Char('}');
}

} // namespace

HttpResponse restErrorFromPg(const PgError &e, const Caller &caller)
{
    const int status = statusForSqlState(e.sqlState, caller);
    HttpResponse r = HttpResponse::restError(status, e.sqlState, e.message, e.detail, e.hint);
    return r;
}

HttpResponse RestService::handle(const HttpRequest &http, const QString &path, const Caller &caller)
{
    const bool isRead = http.method == "GET" || http.method == "HEAD";
    const QByteArray profile = isRead ? http.header("accept-profile") : http.header("content-profile");
    if (!profile.isEmpty() && profile != "public")
        return HttpResponse::restError(406, QStringLiteral("PGRST106"),
                                       QStringLiteral("The schema must be one of the following: public"));
    const QByteArray accept = http.header("accept");
    const bool single = accept.contains("application/vnd.pgrst.object");
    if (!accept.isEmpty() && !single && !accept.contains("json") && !accept.contains("*/*"))
        return HttpResponse::restError(406, QStringLiteral("PGRST107"),
                                       QStringLiteral("None of these media types are available: ") +
                                           QString::fromUtf8(accept));
    const bool isRpc = path.startsWith(QLatin1String("rpc/"));
    const QString name = isRpc ? path.mid(4) : path;
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return HttpResponse::restError(404, QStringLiteral("PGRST125"),
                                       QStringLiteral("Invalid path specified in request URL"));
    const Prefer prefer = parsePrefer(http.header("prefer"), isRead);

    QJsonDocument body;
    if (!isRead || isRpc) {
        if (!http.body.trimmed().isEmpty() || (!isRead && http.method != "DELETE")) {
            QJsonParseError err;
            body = QJsonDocument::fromJson(http.body.isEmpty() ? QByteArray("{}") : http.body, &err);
            if (err.error != QJsonParseError::NoError && http.method != "DELETE")
                return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                               QStringLiteral("Empty or invalid json"));
        }
    }

    bool reloaded = false;
    for (;;) {
        try {
            const Catalog &catalog = m_db.catalog();
            StatementBuilder b(catalog);
            QByteArray sql, countSql;
            QList<PgParam> countParams;
            bool representation = prefer.ret == QLatin1String("representation");
            bool voidResult = false;
            bool scalarResult = false;
            bool rowsResult = true;
            int okStatus = 200;
            qint64 topOffset = 0;

            if (isRpc) {
                QList<const Function *> overloads = catalog.functions(name);
                QSet<QString> argNames;
                for (const Function *f : overloads)
                    for (const FunctionArg &a : f->args)
                        argNames.insert(a.name);
                Request r = parseRequest(http, isRead ? argNames : QSet<QString>());
                topOffset = r.plan.levels.value(QString()).offset;
                QHash<QString, QJsonValue> args;
                if (isRead) {
                    for (auto it = r.rpcArgs.cbegin(); it != r.rpcArgs.cend(); ++it)
                        args.insert(it.key(), it.value());
                } else {
                    if (!body.isObject())
                        return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                                       QStringLiteral("Empty or invalid json"));
                    const QJsonObject o = body.object();
                    for (auto it = o.begin(); it != o.end(); ++it)
                        args.insert(it.key(), it.value());
                }
                const Function *fn = nullptr;
                int matches = 0;
                for (const Function *f : overloads) {
                    bool ok = true;
                    QSet<QString> names;
                    for (const FunctionArg &a : f->args) {
                        names.insert(a.name);
                        ok = ok && (a.hasDefault || args.contains(a.name));
                    }
                    for (auto it = args.cbegin(); it != args.cend(); ++it)
                        ok = ok && names.contains(it.key());
                    if (ok) {
                        fn = f;
                        ++matches;
                    }
                }
                if (!fn) {
                    if (!reloaded)
                        throw SchemaError(404, QStringLiteral("retry"), {});
                    QStringList keys = args.keys();
                    keys.sort();
                    return HttpResponse::restError(
                        404, QStringLiteral("PGRST202"),
                        keys.isEmpty()
                            ? QStringLiteral("Could not find the function public.%1 without parameters in "
                                             "the schema cache")
                                  .arg(name)
                            : QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                                  .arg(name, keys.join(QLatin1String(", "))),
                        QStringLiteral(
                            "Searched for the function public.%1 with the given parameters, but no "
                            "matches were found in the schema cache.")
                            .arg(name));
                }
                if (matches > 1)
                    return HttpResponse::restError(
                        300, QStringLiteral("PGRST203"),
                        QStringLiteral("Could not choose the best candidate function "
                                       "between several overloads of public.%1")
                            .arg(name));
                if (isRead && fn->isVolatile)
                    return HttpResponse::restError(405, QStringLiteral("PGRST101"),
                                                   QStringLiteral("Cannot use GET for volatile functions"));
                QList<QByteArray> callArgs;
                for (const FunctionArg &a : fn->args) {
                    if (!args.contains(a.name))
                        continue;
                    const QJsonValue v = args.value(a.name);
                    QByteArray placeholder;
                    if (v.isNull() || v.isUndefined()) {
                        callArgs.append(quoteIdent(a.name) + " := NULL::" + a.type.toUtf8());
                        continue;
                    }
                    if (v.isString())
                        placeholder = b.bind(v.toString());
                    else if (v.isArray() && a.type.endsWith(QLatin1String("[]")))
                        placeholder = b.bind(pgArrayFromJson(v.toArray()));
                    else if (v.isArray() || v.isObject())
                        placeholder = b.bind(QString::fromUtf8(
                            v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
                    else
                        placeholder = b.bind(
                            QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                                .mid(1)
                                .chopped(1));
                    callArgs.append(quoteIdent(a.name) + " := " + placeholder + "::" + a.type.toUtf8());
                }
                const QByteArray call = quoteIdent(catalog.schema()) + '.' + quoteIdent(fn->name) + '(' +
                                        callArgs.join(", ") + ')';
                if (fn->returnsVoid) {
                    voidResult = true;
                    sql = "SELECT " + call;
                } else if (fn->returnsSet && fn->returnsRow) {
                    Table virt;
                    virt.name = fn->name;
                    virt.columns = fn->resultColumns;
                    sql = b.selectRows(virt, call, r.plan, single);
                    if (prefer.count) {
                        StatementBuilder cb(catalog);
                        countSql = cb.countRows(virt, call, r.plan);
                        countParams = cb.params();
                    }
                } else if (fn->returnsSet) {
                    const Modifiers m = r.plan.levels.value(QString());
                    QByteArray paging;
                    if (m.limit >= 0)
                        paging += " LIMIT " + QByteArray::number(m.limit);
                    if (m.offset > 0)
                        paging += " OFFSET " + QByteArray::number(m.offset);
                    sql = "SELECT coalesce(json_agg(_r.v), '[]')::text, count(*) FROM (SELECT t0 AS v FROM " +
                          call + " t0" + paging + ") _r";
                } else if (fn->returnsRow) {
                    rowsResult = false;
                    sql = "SELECT row_to_json(t0)::text FROM " + call + " t0";
                } else {
                    rowsResult = false;
                    scalarResult = true;
                    sql = "SELECT to_json(" + call + ")::text";
                }
                representation = true;
            } else {
                const Table &table = b.requireTable(name);
                const QByteArray source = quoteIdent(catalog.schema()) + '.' + quoteIdent(table.name);
                Request r = parseRequest(http, {});
                topOffset = r.plan.levels.value(QString()).offset;
                if (isRead) {
                    sql = b.selectRows(table, source, r.plan, single);
                    if (prefer.count) {
                        StatementBuilder cb(catalog);
                        countSql = cb.countRows(table, source, r.plan);
                        countParams = cb.params();
                    }
                    representation = true;
                } else if (http.method == "POST") {
                    okStatus = 201;
                    QByteArray rows;
                    QStringList columns = r.columns;
                    if (body.isObject()) {
                        rows = '[' + http.body + ']';
                        if (columns.isEmpty())
                            columns = body.object().keys();
                    } else if (body.isArray()) {
                        rows = http.body;
                        if (columns.isEmpty()) {
                            for (const QJsonValue &v : body.array()) {
                                if (!v.isObject())
                                    return HttpResponse::restError(
                                        400, QStringLiteral("PGRST102"),
                                        QStringLiteral("All object keys must match"));
                                for (const QString &k : v.toObject().keys())
                                    if (!columns.contains(k))
                                        columns.append(k);
                            }
                        }
                    } else {
                        return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                                       QStringLiteral("Empty or invalid json"));
                    }
                    sql = b.insert(table, columns, rows, prefer.resolution, r.onConflict, representation,
                                   r.plan, single);
                } else if (http.method == "PATCH") {
                    if (!body.isObject())
                        return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                                       QStringLiteral("Empty or invalid json"));
                    sql = b.update(table, body.object().keys(), http.body, representation, r.plan, single);
                    if (body.object().isEmpty())
                        sql = b.selectRows(table, source, r.plan, single);
                } else if (http.method == "DELETE") {
                    sql = b.remove(table, representation, r.plan, single);
                } else {
                    return HttpResponse::restError(405, QStringLiteral("PGRST117"),
                                                   QStringLiteral("Unsupported HTTP method: ") +
                                                       QString::fromLatin1(http.method));
                }
            }

            // Run it as the caller.
            const QList<PgParam> params = b.params();
            // A request whose outcome is decided only after seeing the rows (single) keeps its
            // transaction open; every other one commits in the same round trip.
            const bool decideLater = single;
            QList<PgStatement> statements{PgStatement{sql, params, true}};
            if (!countSql.isEmpty())
                statements.append(PgStatement{countSql, countParams, true});
            PgResult res;
            PgResult counted;
            try {
                const QList<PgResult> results = m_db.runAs(caller, statements, !decideLater);
                res = results.at(0);
                if (!countSql.isEmpty())
                    counted = results.at(1);
            } catch (...) {
                m_db.rollback();
                throw;
            }
            const bool hasRows = representation && rowsResult && !voidResult;
            const qint64 n = hasRows ? res.value(0, 1).toLongLong() : res.affected();
            if (decideLater) {
                if ((hasRows || !isRead) && n != 1 && (representation || isRead)) {
                    m_db.rollback();
                    return singleRefused(n);
                }
                m_db.commit();
            }

            HttpResponse out;
            out.status = okStatus;
            if (!prefer.applied.isEmpty())
                out.setHeader("Preference-Applied", prefer.applied.join(QLatin1String(", ")).toUtf8());
            if (voidResult) {
                out.status = 204;
                return out;
            }
            if (!representation) {
                out.status = okStatus == 201 ? 201 : 204;
                const QByteArray total = prefer.count ? QByteArray::number(n) : QByteArray("*");
                out.setHeader("Content-Range", "*/" + total);
                return out;
            }
            QByteArray payload;
            if (!rowsResult)
                payload = res.rows() == 0    ? QByteArray("null")
                          : res.isNull(0, 0) ? QByteArray(scalarResult ? "null" : "null")
                                             : res.value(0, 0);
            else
                payload = single ? res.value(0, 2) : res.value(0, 0);
            out.body = payload;
            out.setHeader("Content-Type", single ? "application/vnd.pgrst.object+json; charset=utf-8"
                                                 : "application/json; charset=utf-8");
            if (rowsResult) {
                const qint64 offset = isRead ? topOffset : 0;
                const qint64 total = counted.rows() ? counted.value(0, 0).toLongLong() : -1;
                QByteArray range = n > 0
                                       ? QByteArray::number(offset) + '-' + QByteArray::number(offset + n - 1)
                                       : QByteArray("*");
                if (okStatus == 201)
                    range = "*";
                out.setHeader("Content-Range", range + '/' + (total >= 0 ? QByteArray::number(total) : "*"));
                if (isRead && total >= 0) {
                    if (offset > total && !(offset == 0 && total == 0))
                        return HttpResponse::restError(
                            416, QStringLiteral("PGRST103"),
                            QStringLiteral("Requested range not satisfiable"),
                            QStringLiteral("An offset of %1 was requested, but there are only %2 rows.")
                                .arg(offset)
                                .arg(total));
                    if (n < total)
                        out.status = 206;
                }
            }
            if (http.method == "HEAD")
                out.body.clear();
            return out;
        } catch (const SchemaError &e) {
            if (!reloaded) {
                reloaded = true;
                m_db.reloadCatalog();
                continue;
            }
            return fromSchemaError(e);
        } catch (const ParseError &e) {
            return HttpResponse::restError(400, QStringLiteral("PGRST100"), e.message, e.details);
        } catch (const PgError &e) {
            return restErrorFromPg(e, caller);
        }
    }
}

} // namespace backend
