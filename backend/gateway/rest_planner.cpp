/*
 * Plans the SQL for one parsed REST request and refuses requests that cannot be planned.
 * planRequest sends function calls to planRpc and everything else to planTable. Both run
 * parseQuery first, then resolve the casts it found, and only then let a StatementBuilder write
 * the statement. Values are bound while the text is being built, so the builder's parameter list
 * is taken last, when the main statement is complete. Refusals leave as exceptions, so a returned
 * plan has its main statement filled in.
 */
#include "gateway/rest_planner.h"

#include <QJsonArray>
#include <QJsonObject>

namespace backend::rest {

namespace {

HttpResponse invalidJson(const QString &message = QStringLiteral("Empty or invalid json"))
{
    return HttpResponse::restError(400, QStringLiteral("PGRST102"), message);
}

// Writes a JSON array as a PostgreSQL array literal. Every element except null is put in double
// quotes, so a comma, a brace or the string "NULL" inside it stays data: ["x,y",null,3] becomes
// {"x,y",NULL,"3"}, and an empty array becomes {}.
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
        // QJsonDocument prints only an array or an object, so a number or boolean is wrapped in a
        // one-element array and the brackets are cut off again: 3 prints as [3] and ends as 3. A
        // nested array takes the same way and becomes one element holding its JSON text.
        QString e = v.isString()
                        ? v.toString()
                        : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                              .mid(1)
                              .chopped(1);
        // Backslashes must be doubled before quotes are escaped. In the other order the backslash
        // added for a quote would itself be doubled, and the quote would end the element early.
        e.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("\""), QLatin1String("\\\""));
        out.append(QLatin1Char('"') + e + QLatin1Char('"'));
    }
    return out + QLatin1Char('}');
}

// The casts of the query, each as PostgreSQL names the type; a text that names none is refused.
QHash<QString, QByteArray> resolveCasts(const ReadPlan &plan,
                                        const std::function<QByteArray(const QString &)> &typeName)
{
    QHash<QString, QByteArray> types;
    // castsIn returns a set, so typeName is asked once for each distinct cast text.
    for (const QString &cast : castsIn(plan)) {
        const QByteArray name = typeName(cast);
        if (name.isEmpty())
            throw RestRefusal(HttpResponse::restError(400, QStringLiteral("PGRST100"),
                                                      QStringLiteral("failed to parse cast (%1)").arg(cast),
                                                      QStringLiteral("Not a type the database knows")));
        types.insert(cast, name);
    }
    return types;
}

// Gives the arguments of a function call by name. For reads they are the query parameters that
// parseQuery recognised; for other methods they are the top-level members of the JSON body and
// keep their JSON types.
QHash<QString, QJsonValue> rpcArguments(const RestRequest &request, const RestQuery &query)
{
    QHash<QString, QJsonValue> args;
    if (request.isRead) {
        for (auto it = query.args.cbegin(); it != query.args.cend(); ++it)
            args.insert(it.key(), it.value());
        return args;
    }
    // An empty POST body was already turned into {} by parseRequest, so a call without arguments
    // passes here. An array or a missing document is refused.
    if (!request.body.isObject())
        throw RestRefusal(invalidJson());
    const QJsonObject o = request.body.object();
    for (auto it = o.begin(); it != o.end(); ++it)
        args.insert(it.key(), it.value());
    return args;
}

// Picks the overload by argument names alone. It matches when each argument without a default is
// given and each given name belongs to it: f(a, b default) accepts {a} and {a, b}, but not {b} or
// {a, c}. Types are not compared, so overloads that differ only in type both match and end in the
// 300 answer.
const Function &chooseFunction(const QString &name, const QList<const Function *> &overloads,
                               const QHash<QString, QJsonValue> &args, bool catalogFresh)
{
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
        // A catalog that was not just reloaded may lack a newly created function, so this miss is
        // reported as a SchemaError and not as the final PGRST202 answer.
        if (!catalogFresh)
            throw SchemaError(404, QStringLiteral("retry"), {});
        // The hash has no fixed order; sorting gives the same message for the same set of
        // arguments.
        QStringList keys = args.keys();
        keys.sort();
        throw RestRefusal(HttpResponse::restError(
            404, QStringLiteral("PGRST202"),
            keys.isEmpty()
                ? QStringLiteral(
                      "Could not find the function public.%1 without parameters in the schema cache")
                      .arg(name)
                : QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                      .arg(name, keys.join(QLatin1String(", "))),
            QStringLiteral("Searched for the function public.%1 with the given parameters, but no matches "
                           "were found in the schema cache.")
                .arg(name)));
    }
    if (matches > 1)
        throw RestRefusal(HttpResponse::restError(
            300, QStringLiteral("PGRST203"),
            QStringLiteral(
                "Could not choose the best candidate function between several overloads of public.%1")
                .arg(name)));
    return *fn;
}

// name := $n::type for each argument given; values travel as text and PostgreSQL casts them.
QByteArray callArguments(const Function &fn, const QHash<QString, QJsonValue> &args, StatementBuilder &b)
{
    QList<QByteArray> callArgs;
    // Arguments that were not given are left out, so PostgreSQL applies their defaults. Named
    // notation allows such gaps, whatever the position of the missing argument.
    for (const FunctionArg &a : fn.args) {
        if (!args.contains(a.name))
            continue;
        const QJsonValue v = args.value(a.name);
        QByteArray placeholder;
        // A null needs no parameter. The cast still gives it the declared type.
        if (v.isNull() || v.isUndefined()) {
            callArgs.append(quoteIdent(a.name) + " := NULL::" + a.type.toUtf8());
            continue;
        }
        // The form of the bound text depends on the value and on the declared type. For an
        // integer[] argument [1,2] is bound as {"1","2"}, while for a jsonb argument it stays the
        // JSON text [1,2]. A string is bound unchanged, so an array passed in a GET query must
        // already be written as {1,2}.
        if (v.isString())
            placeholder = b.bind(v.toString());
        else if (v.isArray() && a.type.endsWith(QLatin1String("[]")))
            placeholder = b.bind(pgArrayFromJson(v.toArray()));
        else if (v.isArray() || v.isObject())
            placeholder = b.bind(
                QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
        else
            placeholder =
                b.bind(QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                           .mid(1)
                           .chopped(1));
        callArgs.append(quoteIdent(a.name) + " := " + placeholder + "::" + a.type.toUtf8());
    }
    return callArgs.join(", ");
}

RestPlan planRpc(const RestRequest &request, const HttpRequest &http, const Catalog &catalog,
                 const std::function<QByteArray(const QString &)> &typeName, bool catalogFresh)
{
    const QList<const Function *> overloads = catalog.functions(request.name);
    // In a read, arguments and filters share the query string. The argument names of all overloads
    // are collected before parsing, so that id=5 is taken as an argument if some overload has an
    // id and as a filter otherwise. For other methods the set stays empty, as the arguments come
    // from the body.
    QSet<QString> argNames;
    if (request.isRead)
        for (const Function *f : overloads)
            for (const FunctionArg &a : f->args)
                argNames.insert(a.name);
    const RestQuery query = parseQuery(http, argNames);
    const Function &fn = chooseFunction(request.name, overloads, rpcArguments(request, query), catalogFresh);
    // Overloads can differ in volatility, so this check has to wait until one of them is chosen.
    if (request.isRead && fn.isVolatile)
        throw RestRefusal(HttpResponse::restError(405, QStringLiteral("PGRST101"),
                                                  QStringLiteral("Cannot use GET for volatile functions")));
    const QHash<QString, QByteArray> types = resolveCasts(query.plan, typeName);
    // The call's arguments are bound in this builder before selectRows adds its own values, so the
    // numbering runs through the whole statement.
    StatementBuilder b(catalog, types);
    const QByteArray call = quoteIdent(catalog.schema()) + '.' + quoteIdent(fn.name) + '(' +
                            callArguments(fn, rpcArguments(request, query), b) + ')';
    RestPlan plan;
    plan.offset = query.plan.levels.value(QString()).offset;
    plan.readsResponseStatus = true;
    QByteArray sql;
    if (fn.returnsVoid) {
        plan.shape = RestPlan::Shape::Void;
        sql = "SELECT " + call;
    } else if (fn.returnsSet && fn.returnsRow) {
        // A function that returns a set of rows is presented to the builder as a table with the
        // function's result columns, and the call takes the place of the table name.
        Table virt;
        virt.name = fn.name;
        virt.columns = fn.resultColumns;
        sql = b.selectRows(virt, call, query.plan, request.single);
        if (request.prefer.count) {
            StatementBuilder cb(catalog, types);
            plan.count = PgStatement{cb.countRows(virt, call, query.plan), cb.params(), true};
        }
    } else if (fn.returnsSet) {
        // A set of single values has no columns to select from. The result is brought into the
        // form that Shape::Rows expects, a JSON array and a count, and coalesce turns the NULL
        // that json_agg gives for no rows into []. A negative limit means none was set, so limit=0
        // does write LIMIT 0.
        const Modifiers m = query.plan.levels.value(QString());
        QByteArray paging;
        if (m.limit >= 0)
            paging += " LIMIT " + QByteArray::number(m.limit);
        if (m.offset > 0)
            paging += " OFFSET " + QByteArray::number(m.offset);
        sql = "SELECT coalesce(json_agg(_r.v), '[]')::text, count(*) FROM (SELECT t0 AS v FROM " + call +
              " t0" + paging + ") _r";
    } else if (fn.returnsRow) {
        plan.shape = RestPlan::Shape::Value;
        sql = "SELECT row_to_json(t0)::text FROM " + call + " t0";
    } else {
        // to_json gives NULL for a NULL argument, so a function result of NULL reaches the reader
        // as SQL NULL and not as the JSON text null.
        plan.shape = RestPlan::Shape::Value;
        sql = "SELECT to_json(" + call + ")::text";
    }
    plan.main = PgStatement{sql, b.params(), true};
    return plan;
}

// An update or delete without a filter would touch every row the caller may write: refused, as
// the hosted platform's safe-update guard does.
void requireFilter(const ReadPlan &plan, const char *statement)
{
    // Only the root level counts. id=eq.1 or an or=(...) group passes, while child.id=eq.1 is
    // stored under the level "child" and does not restrict the written table. A limit or an order
    // alone is not enough either.
    const Modifiers top = plan.levels.value(QString());
    if (top.filters.isEmpty() && top.logic.isEmpty())
        throw RestRefusal(HttpResponse::restError(
            400, QStringLiteral("21000"),
            QStringLiteral("%1 requires a WHERE clause").arg(QLatin1String(statement))));
}

RestPlan planTable(const RestRequest &request, const HttpRequest &http, const Catalog &catalog,
                   const std::function<QByteArray(const QString &)> &typeName)
{
    const RestQuery query = parseQuery(http, {});
    const QHash<QString, QByteArray> types = resolveCasts(query.plan, typeName);
    StatementBuilder b(catalog, types);
    const Table &table = b.requireTable(request.name);
    const QByteArray source = quoteIdent(catalog.schema()) + '.' + quoteIdent(table.name);
    const bool representation = request.prefer.ret == QLatin1String("representation");
    RestPlan plan;
    plan.shape = representation ? RestPlan::Shape::Rows : RestPlan::Shape::Minimal;
    QByteArray sql;
    if (request.isRead) {
        plan.offset = query.plan.levels.value(QString()).offset;
        // A read answers rows even if the client sent Prefer: return=minimal, which would have
        // given Minimal above.
        plan.shape = RestPlan::Shape::Rows;
        sql = b.selectRows(table, source, query.plan, request.single);
        if (request.prefer.count) {
            // The count is a statement of its own, so it needs its own builder: its placeholders
            // must match its own parameter list, not that of the main statement.
            StatementBuilder cb(catalog, types);
            plan.count = PgStatement{cb.countRows(table, source, query.plan), cb.params(), true};
        }
    } else if (request.method == "POST") {
        plan.okStatus = 201;
        QByteArray rows;
        QStringList columns = query.columns;
        if (request.body.isObject()) {
            // A single object is wrapped, so insert receives an array in both cases: {"a":1}
            // becomes [{"a":1}]. The raw text is used, so values are not reprinted through Qt's
            // JSON types.
            rows = '[' + request.rawBody + ']';
            if (columns.isEmpty())
                columns = request.body.object().keys();
        } else if (request.body.isArray()) {
            rows = request.rawBody;
            if (columns.isEmpty()) {
                // Without a columns parameter the column list is the union of the keys of all
                // rows, in order of first appearance: [{"a":1},{"a":2,"b":3}] gives a, b. An
                // element that is not an object has no keys and is refused.
                for (const QJsonValue &v : request.body.array()) {
                    if (!v.isObject())
                        throw RestRefusal(invalidJson(QStringLiteral("All object keys must match")));
                    for (const QString &k : v.toObject().keys())
                        if (!columns.contains(k))
                            columns.append(k);
                }
            }
        } else {
            throw RestRefusal(invalidJson());
        }
        sql = b.insert(table, columns, rows, request.prefer.resolution, query.onConflict, representation,
                       query.plan, request.single);
    } else if (request.method == "PATCH") {
        if (!request.body.isObject())
            throw RestRefusal(invalidJson());
        // An empty object sets nothing, so the filter is not demanded, and the statement below
        // becomes a select in place of an update.
        if (!request.body.object().isEmpty())
            requireFilter(query.plan, "UPDATE");
        if (request.body.object().isEmpty())
            sql = b.selectRows(table, source, query.plan, request.single);
        else
            sql = b.update(table, request.body.object().keys(), request.rawBody, representation, query.plan,
                           request.single);
    } else if (request.method == "DELETE") {
        requireFilter(query.plan, "DELETE");
        sql = b.remove(table, representation, query.plan, request.single);
    } else {
        // Methods such as PUT end here, after the query string was parsed, so a malformed query is
        // reported before the unsupported method.
        throw RestRefusal(HttpResponse::restError(405, QStringLiteral("PGRST117"),
                                                  QStringLiteral("Unsupported HTTP method: ") +
                                                      QString::fromLatin1(request.method)));
    }
    plan.main = PgStatement{sql, b.params(), true};
    return plan;
}

} // namespace

// Only the function path takes catalogFresh, because only chooseFunction decides by it whether a
// miss is final.
RestPlan planRequest(const RestRequest &request, const HttpRequest &http, const Catalog &catalog,
                     const std::function<QByteArray(const QString &)> &typeName, bool catalogFresh)
{
    return request.isRpc ? planRpc(request, http, catalog, typeName, catalogFresh)
                         : planTable(request, http, catalog, typeName);
}

} // namespace backend::rest
