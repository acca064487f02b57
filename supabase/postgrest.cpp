/*
 * Turns chained calls on a builder into one PostgREST HTTP request, sends it and decodes the
 * answer. The verbs set the HTTP method and body, while filters, ordering and paging gather as
 * plain key/value pairs in m_params. queryString() and headers() read that state without changing
 * it, so a request can be inspected before it is sent. execute() hands a copy of the builder to
 * run(), which awaits the reply and passes the body to decodeResponse(). Failures surface there as
 * PostgrestException.
 */
#include "postgrest.h"

#include "client.h"
#include "errors.h"
#include "http.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QStringList>

namespace supabase {

namespace {

// Whitespace outside double quotes means nothing to PostgREST's select grammar.
QString stripSelect(const QString &columns)
{
    // A space inside quotes belongs to a column name and must survive: id, "full name" becomes
    // id,"full name".
    QString out;
    bool quoted = false;
    for (const QChar ch : columns) {
        if (ch.isSpace() && !quoted)
            continue;
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        out += ch;
    }
    return out;
}

// Element of a PostgreSQL array literal {a,b}: quoted when empty, NULL-like, or holding
// separators, braces, quotes, backslashes or spaces.
QString arrayElement(const QString &value)
{
    // These characters have a meaning in the array literal syntax, so a bare one would change how
    // the list is split.
    static const QString special = QStringLiteral("{},\"\\");
    // Without quotes an empty element is a syntax error and NULL in any letter case is read as a
    // null element, not as text.
    bool needsQuotes = value.isEmpty() || value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
    for (const QChar ch : value)
        needsQuotes = needsQuotes || special.contains(ch) || ch.isSpace();
    if (!needsQuotes)
        return value;
    QString escaped = value;
    // Backslashes go first. In the other order the backslashes added before quotes would be
    // doubled again: a"b must end as "a\"b".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The type held by the variant picks the literal: a list of a and "b c" gives {a,"b c"}, while
// maps and JSON values give compact JSON.
QString containerValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QStringList || value.metaType().id() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << arrayElement(QueryBuilder::valueText(item));
        return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (value.metaType().id() == QMetaType::QJsonObject || value.metaType().id() == QMetaType::QVariantMap)
        return QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    if (value.metaType().id() == QMetaType::QJsonArray)
        return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
    // Strings and other scalars land here, so a range such as [1,5) passes through without
    // quoting.
    return QueryBuilder::valueText(value);
}

// Reports failure through ok and never throws, because decodeResponse() treats a bad body
// differently for success and error statuses.
QJsonValue parseJsonBody(const HttpResponse &response, bool &ok)
{
    QJsonParseError error{};
    const QByteArray &body = response.body;
    // The scan finds the first significant byte to choose a path; the parser still receives the
    // whole body.
    qsizetype first = 0;
    while (first < body.size() && QChar::isSpace(uchar(body.at(first))))
        ++first;
    // Objects and arrays (every row read) parse in place: a wrapped copy of a large body costs its
    // size again at the peak.
    if (first < body.size() && (body.at(first) == '{' || body.at(first) == '[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        ok = error.error == QJsonParseError::NoError;
        if (!ok)
            return QJsonValue();
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // Wrap so scalars ("text", 3, null) parse as well.
    const auto doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size test rejects bodies that are valid only because of the added brackets: an empty
    // body becomes [] with 0 elements, and 1,2 becomes an array of 2.
    ok = error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1;
    return ok ? doc.array().at(0) : QJsonValue();
}

} // namespace

// The client is kept as a plain pointer and not owned, so it has to outlive the builder's use.
QueryBuilder::QueryBuilder(Client *client, QString table) : m_client(client), m_table(std::move(table)) {}

// Shared by filters, lists and array literals. It applies no quoting; callers add whatever the
// surrounding syntax needs.
QString QueryBuilder::valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest form that reads back as the same double: 0.1 is sent as 0.1 and not as
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        // A JSON string is used without its quotes, which would otherwise become part of the
        // compared value.
        return json.isString() ? json.toString() : jsonText(json);
    }
    default:
        return value.toString();
    }
}

// Looser than arrayElement(), since list and logic syntax differ from array syntax: New York stays
// bare here, while a,b becomes "a,b".
QString QueryBuilder::quote(const QString &value)
{
    static const QString reserved = QStringLiteral(",()\"\\");
    // The empty test must come first, as front() and back() need at least one character.
    bool needsQuotes = value.isEmpty() || value.front().isSpace() || value.back().isSpace();
    for (const QChar ch : value)
        needsQuotes = needsQuotes || reserved.contains(ch);
    if (!needsQuotes)
        return value;
    QString escaped = value;
    // postgrest-js leaves these two unescaped, which breaks the list on a quote in a value.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Plays two roles. On a read it picks the columns and the method; after a write it keeps the
// method and asks for the written rows, and head has no effect.
QueryBuilder &QueryBuilder::select(const QString &columns, Count count, bool head)
{
    setParam(QStringLiteral("select"), stripSelect(columns));
    if (m_method == "GET" || m_method == "HEAD") {
        m_head = head;
        m_method = head ? "HEAD" : "GET";
    } else {
        m_representation = true;
    }
    // None leaves an earlier choice in place, so a second select() without a count does not cancel
    // the first one's.
    if (count != Count::None)
        m_count = count;
    return *this;
}

// For a list of rows the columns parameter is sent too: [{"a":1},{"b":2}] gives "a","b", so
// PostgREST looks at both keys in each row.
QueryBuilder &QueryBuilder::insert(const QJsonValue &rows)
{
    m_method = "POST";
    if (rows.isArray()) {
        // Union of the keys, so rows missing a key still line up.
        QStringList columns;
        // The set answers whether a key was seen, while the list keeps the order of first
        // appearance.
        QSet<QString> seen;
        for (const QJsonValue &row : rows.toArray())
            for (const QString &key : row.toObject().keys())
                if (!seen.contains(key)) {
                    seen.insert(key);
                    columns << QLatin1Char('"') + key + QLatin1Char('"');
                }
        // An empty array, or rows without keys, name no columns, and the parameter is then left
        // out.
        if (!columns.isEmpty())
            setParam(QStringLiteral("columns"), columns.join(QLatin1Char(',')));
        m_body = QJsonDocument(rows.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // A single object needs no columns parameter, as there are no other rows to line up with.
        m_body = QJsonDocument(rows.toObject()).toJson(QJsonDocument::Compact);
    }
    return *this;
}

// An insert whose conflicts are resolved: headers() later sends m_resolution as a Prefer entry.
// Merging updates the existing row, ignoring leaves it as it was.
QueryBuilder &QueryBuilder::upsert(const QJsonValue &rows, const QString &onConflict, bool ignoreDuplicates)
{
    insert(rows);
    m_resolution =
        ignoreDuplicates ? QStringLiteral("ignore-duplicates") : QStringLiteral("merge-duplicates");
    // Without this parameter PostgREST detects conflicts on the primary key.
    if (!onConflict.isEmpty())
        setParam(QStringLiteral("on_conflict"), stripSelect(onConflict));
    return *this;
}

// The rows to change come from the filters, which may be chained before or after this call. With
// no filter the request names no restriction at all.
QueryBuilder &QueryBuilder::update(const QJsonObject &values)
{
    m_method = "PATCH";
    m_body = QJsonDocument(values).toJson(QJsonDocument::Compact);
    return *this;
}

QueryBuilder &QueryBuilder::delete_()
{
    m_method = "DELETE";
    // Drops a body left by an earlier insert() or update() on the same builder.
    m_body.clear();
    return *this;
}

// Appends without looking for the same column, so conditions add up: gte 1 and lt 5 on age give
// age=gte.1&age=lt.5, and PostgREST requires both.
QueryBuilder &QueryBuilder::addFilter(const QString &column, const QString &op, const QString &value)
{
    m_params.append({column, op + QLatin1Char('.') + value});
    return *this;
}

// Counterpart of addFilter() for keys that may appear once: a repeated call replaces the value and
// keeps its place in the list.
void QueryBuilder::setParam(const QString &key, const QString &value)
{
    for (auto &param : m_params)
        if (param.first == key) {
            param.second = value;
            return;
        }
    m_params.append({key, value});
}

// This and the other comparisons send column=operator.value. The value is not passed through
// quote(), because outside a list PostgREST takes everything after the operator's dot as the
// value, commas included.
QueryBuilder &QueryBuilder::eq(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("eq"), valueText(v));
}
QueryBuilder &QueryBuilder::neq(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("neq"), valueText(v));
}
QueryBuilder &QueryBuilder::gt(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("gt"), valueText(v));
}
QueryBuilder &QueryBuilder::gte(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("gte"), valueText(v));
}
QueryBuilder &QueryBuilder::lt(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("lt"), valueText(v));
}
QueryBuilder &QueryBuilder::lte(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("lte"), valueText(v));
}
// The pattern is sent unchanged. PostgREST accepts * in place of %, which spares percent-encoding.
QueryBuilder &QueryBuilder::like(const QString &c, const QString &p)
{
    return addFilter(c, QStringLiteral("like"), p);
}
QueryBuilder &QueryBuilder::ilike(const QString &c, const QString &p)
{
    return addFilter(c, QStringLiteral("ilike"), p);
}
QueryBuilder &QueryBuilder::is(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("is"), valueText(v));
}

// Duplicates are dropped by their final text, so the number 3 and the string "3" count as one.
// Values 3, "a,b" and 3 give in.(3,"a,b"); an empty list gives in.().
QueryBuilder &QueryBuilder::in(const QString &column, const QVariantList &values)
{
    QStringList items;
    for (const QVariant &value : values) {
        const QString item = quote(valueText(value));
        if (!items.contains(item))
            items << item;
    }
    return addFilter(column, QStringLiteral("in"),
                     QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')'));
}

QueryBuilder &QueryBuilder::contains(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("cs"), containerValue(v));
}
QueryBuilder &QueryBuilder::containedBy(const QString &c, const QVariant &v)
{
    return addFilter(c, QStringLiteral("cd"), containerValue(v));
}

// The operator decides how the value is written, matching what in(), contains() and the
// comparisons do: not_("id", "in", [1, 2]) sends id=not.in.(1,2).
QueryBuilder &QueryBuilder::not_(const QString &column, const QString &op, const QVariant &value)
{
    QString text;
    // The value must hold a list for this operator, as toList() yields no items for a plain
    // scalar.
    if (op == QLatin1String("in"))
        text = QLatin1Char('(') + [&] {
            QStringList items;
            for (const QVariant &item : value.toList())
                items << quote(valueText(item));
            return items.join(QLatin1Char(','));
        }() + QLatin1Char(')');
    else if (op == QLatin1String("cs") || op == QLatin1String("cd"))
        text = containerValue(value);
    else
        text = valueText(value);
    return addFilter(column, QStringLiteral("not.") + op, text);
}

// Appended rather than set, so two groups both apply. The text a.eq.1,b.eq.2 becomes
// or=(a.eq.1,b.eq.2), and for the embed posts the key is posts.or.
QueryBuilder &QueryBuilder::or_(const QString &filters, const QString &referencedTable)
{
    const QString key =
        referencedTable.isEmpty() ? QStringLiteral("or") : referencedTable + QStringLiteral(".or");
    m_params.append({key, QLatin1Char('(') + filters + QLatin1Char(')')});
    return *this;
}

QueryBuilder &QueryBuilder::and_(const QString &filters, const QString &referencedTable)
{
    const QString key =
        referencedTable.isEmpty() ? QStringLiteral("and") : referencedTable + QStringLiteral(".and");
    m_params.append({key, QLatin1Char('(') + filters + QLatin1Char(')')});
    return *this;
}

// Sends the value exactly as given apart from URL encoding, for operators without a method here;
// the caller does any quoting.
QueryBuilder &QueryBuilder::filter(const QString &column, const QString &op, const QString &rawValue)
{
    return addFilter(column, op, rawValue);
}

// Repeated calls extend one parameter, and their order is the sort priority: a, then b descending,
// gives order=a.asc,b.desc.
QueryBuilder &QueryBuilder::order(const QString &column, const OrderOptions &options)
{
    const QString key = options.referencedTable.isEmpty()
                            ? QStringLiteral("order")
                            : options.referencedTable + QStringLiteral(".order");
    QString term = column + (options.ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    // Tests whether a choice was made, not its value: an explicit false still sends .nullslast.
    if (options.nullsFirst)
        term += *options.nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
    for (auto &param : m_params)
        if (param.first == key) {
            param.second += QLatin1Char(',') + term;
            return *this;
        }
    m_params.append({key, term});
    return *this;
}

QueryBuilder &QueryBuilder::limit(qint64 count, const QString &referencedTable)
{
    setParam(referencedTable.isEmpty() ? QStringLiteral("limit") : referencedTable + QStringLiteral(".limit"),
             QString::number(count));
    return *this;
}

// Both ends are inclusive, hence the + 1: range(10, 19) sends offset=10 and limit=10. It shares
// the limit key with limit(), so the later call wins.
QueryBuilder &QueryBuilder::range(qint64 from, qint64 to, const QString &referencedTable)
{
    const QString prefix = referencedTable.isEmpty() ? QString() : referencedTable + QLatin1Char('.');
    setParam(prefix + QStringLiteral("offset"), QString::number(from));
    setParam(prefix + QStringLiteral("limit"), QString::number(to - from + 1));
    return *this;
}

// Excludes maybeSingle(). Here the server enforces the row count, through the Accept header that
// headers() adds.
QueryBuilder &QueryBuilder::single()
{
    m_single = true;
    m_maybeSingle = false;
    return *this;
}

// Keeps the ordinary list answer and lets run() check the number of rows, since the server would
// fail on none.
QueryBuilder &QueryBuilder::maybeSingle()
{
    m_maybeSingle = true;
    m_single = false;
    return *this;
}

QueryBuilder &QueryBuilder::returning(bool representation)
{
    m_representation = representation;
    return *this;
}

QString QueryBuilder::queryString() const
{
    QStringList parts;
    // Key and value are encoded separately and joined afterwards, so an & or = inside a value
    // cannot split the pair.
    for (const auto &param : m_params)
        parts << QString::fromLatin1(encodeQueryComponent(param.first) + '=' +
                                     encodeQueryComponent(param.second));
    return parts.join(QLatin1Char('&'));
}

QList<QPair<QByteArray, QByteArray>> QueryBuilder::headers() const
{
    QList<QPair<QByteArray, QByteArray>> out;
    // A builder without a client can still be inspected and reports the public schema; run() does
    // need the client.
    const QByteArray schema = m_client ? m_client->options().schema.toUtf8() : QByteArrayLiteral("public");
    const bool read = m_method == "GET" || m_method == "HEAD";
    // PostgREST picks the schema from a different header for reads than for writes.
    if (read) {
        out.append(qMakePair(QByteArray("Accept-Profile"), QByteArray(schema)));
    } else {
        out.append(qMakePair(QByteArray("Content-Profile"), QByteArray(schema)));
        out.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    if (m_single)
        out.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
    // Preferences share one header. An upsert with select() and an exact count gives:
    // resolution=merge-duplicates, return=representation, count=exact.
    QStringList prefer;
    if (!m_resolution.isEmpty())
        prefer << QStringLiteral("resolution=") + m_resolution;
    if (!read)
        prefer << (m_representation.value_or(false) ? QStringLiteral("return=representation")
                                                    : QStringLiteral("return=minimal"));
    // Indexed by the numeric value of Count, so the names must stay in the order of the enum.
    static const char *const countNames[] = {"", "exact", "planned", "estimated"};
    if (m_count != Count::None)
        prefer << QStringLiteral("count=") + QLatin1String(countNames[int(m_count)]);
    if (!prefer.isEmpty())
        out.append(qMakePair(QByteArray("Prefer"), QByteArray(prefer.join(QStringLiteral(", ")).toUtf8())));
    return out;
}

QCoro::Task<PostgrestResponse> QueryBuilder::execute() const
{
    // Not a coroutine itself: run() takes the builder by value, which places the copy in the
    // coroutine frame. The client is still just pointed to and must live until the reply is
    // handled.
    return run(*this);
}

QCoro::Task<PostgrestResponse> QueryBuilder::run(QueryBuilder builder)
{
    Client *client = builder.m_client;
    // Encoding the whole name turns a slash into %2F, so a table name cannot add a path segment.
    QUrl url = client->serviceUrl(QStringLiteral("rest/v1/") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(builder.m_table)));
    // The query is already percent-encoded; StrictMode keeps Qt from trying to repair it.
    url.setQuery(builder.queryString(), QUrl::StrictMode);
    QNetworkRequest request = client->makeRequest(url, Service::Rest);
    // Set after makeRequest(), so these replace headers of the same name already on the request.
    for (const auto &header : builder.headers())
        request.setRawHeader(header.first, header.second);
    const HttpResponse response = co_await sendRequest(client->network(), request, builder.m_method,
                                                       builder.m_body, client->options().timeout);
    PostgrestResponse result;
    result.status = response.status;
    // A HEAD answer has no body to decode; its useful part is the count read below.
    result.data = builder.m_head ? QJsonValue(QJsonValue::Null) : decodeResponse(response);
    if (builder.m_count != Count::None) {
        const QByteArray range = response.header("content-range");
        const int slash = range.indexOf('/');
        bool ok = false;
        const qint64 total = slash >= 0 ? range.mid(slash + 1).toLongLong(&ok) : 0;
        if (ok)
            result.count = total;
    }
    if (builder.m_maybeSingle && result.data.isArray()) {
        const QJsonArray rows = result.data.toArray();
        // Mirrors the error the server gives for single(), so callers handle one code. The 406 is
        // set here; the reply itself had succeeded.
        if (rows.size() > 1)
            throw PostgrestException(
                QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                QStringLiteral("PGRST116"),
                QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row")
                    .arg(rows.size()),
                QJsonValue(), 406);
        result.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.at(0);
    }
    co_return result;
}

QJsonValue QueryBuilder::decodeResponse(const HttpResponse &response)
{
    bool ok = false;
    if (response.ok()) {
        // Writes with return=minimal answer with nothing, which is a success and not a parse
        // error.
        if (response.body.trimmed().isEmpty())
            return QJsonValue(QJsonValue::Null);
        const QJsonValue value = parseJsonBody(response, ok);
        if (!ok)
            throw PostgrestException(QStringLiteral("invalid JSON in response body"),
                                     QString::number(response.status), response.reasonPhrase, QJsonValue(),
                                     response.status);
        return value;
    }
    const QJsonValue value = parseJsonBody(response, ok);
    // A string message marks PostgREST's own error object; other JSON falls through to the
    // plain-text case below.
    if (ok && value.isObject() && value.toObject().value(QStringLiteral("message")).isString()) {
        const QJsonObject error = value.toObject();
        const QJsonValue code = error.value(QStringLiteral("code"));
        // The code may arrive as a string or a number, and both end up as text; other types give
        // an empty code.
        const QString codeText =
            code.isString() ? code.toString() : (code.isDouble() ? jsonText(code) : QString());
        throw PostgrestException(error.value(QStringLiteral("message")).toString(), codeText,
                                 error.value(QStringLiteral("details")), error.value(QStringLiteral("hint")),
                                 response.status);
    }
    // Not PostgREST's error shape (a proxy page, plain text): keep the text and the status.
    const QString text = QString::fromUtf8(response.body).trimmed();
    // With no usable code in the body the HTTP status takes its place, such as "502", and an empty
    // body falls back to the reason phrase.
    throw PostgrestException(text.isEmpty() ? response.reasonPhrase : text, QString::number(response.status),
                             response.reasonPhrase, QJsonValue(), response.status);
}

} // namespace supabase
