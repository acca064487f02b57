/*
 * Reads an HTTP request into the values the planner works from, and refuses malformed or oversized
 * ones before any SQL is written. parseRequest handles method, headers, path and body. parseQuery
 * handles the query string and the Range header, and files each filter, order and window under the
 * dotted path of the embed it belongs to, with the empty path for the root. castsIn then walks
 * that plan for the casts that must be resolved. headersJson is independent of these steps and
 * prints the request headers as one JSON object.
 */
#include "gateway/rest_request.h"

#include <algorithm>
#include <limits>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace backend::rest {

namespace {

// Picks the known preferences out of the comma-separated header. Unknown tokens are skipped and
// not listed in `applied`; if a preference is repeated, the last one wins. The default for reads
// is set first, so an explicit return= replaces it.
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
            // The value after count= is not looked at: count=planned turns on the same count as
            // count=exact.
            p.count = true;
            p.applied.append(token);
        } else if (token.startsWith(QLatin1String("resolution="))) {
            p.resolution = token.mid(11);
            p.applied.append(token);
        }
    }
    return p;
}

// Splits a query key at dots that are outside double quotes.
QStringList splitKey(const QString &key)
{
    // The quotes stay in the pieces: "a.b".id gives "a.b" and id. There is at least one piece,
    // even for an empty key, and parseQuery relies on that when it takes the last one.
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

// Refuses negative numbers and numbers too large for 64 bits. A limit below zero therefore keeps
// its meaning of "not set" and cannot come from the client's text.
qint64 parseCount(const QString &text, const QString &what)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0)
        throw ParseError(QStringLiteral("failed to parse %1 parameter (%2)").arg(what, text));
    return v;
}

// Collects casts from the select tree, going down into the children of embeds. parseQuery has run
// checkEmbeds on the tree by then, which bounds the depth of this recursion.
void addCasts(const QList<SelectItem> &items, QSet<QString> *out)
{
    for (const SelectItem &item : items) {
        if (item.kind == SelectItem::Kind::Field && !item.field.cast.isEmpty())
            out->insert(item.field.cast);
        addCasts(item.children, out);
    }
}

void addCasts(const Logic &logic, QSet<QString> *out)
{
    // A condition holds a filter, a nested group or both as far as this walk is concerned, so the
    // two pointers are tested separately.
    for (const Condition &c : logic.items) {
        if (c.filter && !c.filter->field.cast.isEmpty())
            out->insert(c.filter->field.cast);
        if (c.logic)
            addCasts(*c.logic, out);
    }
}

} // namespace

// `path` is what follows the API prefix: "rpc/f" is a call of f, and "items" names a table. The
// checks run from the cheap header tests to the body, so a request refused for its schema, media
// type or path never has its JSON parsed.
RestRequest parseRequest(const HttpRequest &http, const QString &path)
{
    RestRequest r;
    r.method = http.method;
    r.isRead = http.method == "GET" || http.method == "HEAD";
    // Reads name their schema in Accept-Profile, other methods in Content-Profile. A missing
    // header means public.
    const QByteArray profile = r.isRead ? http.header("accept-profile") : http.header("content-profile");
    if (!profile.isEmpty() && profile != "public")
        throw RestRefusal(
            HttpResponse::restError(406, QStringLiteral("PGRST106"),
                                    QStringLiteral("The schema must be one of the following: public")));
    const QByteArray accept = http.header("accept");
    r.single = accept.contains("application/vnd.pgrst.object");
    // No Accept header accepts everything. The single-object type is tested apart because it may
    // be sent without "json" in its name; text/csv alone is refused.
    if (!accept.isEmpty() && !r.single && !accept.contains("json") && !accept.contains("*/*"))
        throw RestRefusal(HttpResponse::restError(
            406, QStringLiteral("PGRST107"),
            QStringLiteral("None of these media types are available: ") + QString::fromUtf8(accept)));
    r.isRpc = path.startsWith(QLatin1String("rpc/"));
    r.name = r.isRpc ? path.mid(4) : path;
    // A bare "rpc/" leaves an empty name, and "a/b" has a segment too many; both are 404.
    if (r.name.isEmpty() || r.name.contains(QLatin1Char('/')))
        throw RestRefusal(HttpResponse::restError(404, QStringLiteral("PGRST125"),
                                                  QStringLiteral("Invalid path specified in request URL")));
    r.prefer = parsePrefer(http.header("prefer"), r.isRead);
    r.rawBody = http.body;
    // Whether the body is parsed depends on the method. A table read ignores it, and a function
    // read parses it only if it is not blank. POST and PATCH always parse it, with an empty body
    // read as {}. DELETE parses a non-blank body but tolerates bad JSON.
    if ((!r.isRead || r.isRpc) &&
        (!http.body.trimmed().isEmpty() || (!r.isRead && http.method != "DELETE"))) {
        QJsonParseError err;
        r.body = QJsonDocument::fromJson(http.body.isEmpty() ? QByteArray("{}") : http.body, &err);
        if (err.error != QJsonParseError::NoError && http.method != "DELETE")
            throw RestRefusal(HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                                      QStringLiteral("Empty or invalid json")));
        // The app writes one row at a time; thousands in one statement held a connection for
        // seconds, each row through its rules and triggers.
        if (!r.isRpc && r.body.isArray() && r.body.array().size() > kMaxRowsPerWrite)
            throw RestRefusal(HttpResponse::restError(
                413, QStringLiteral("PGRST413"), QStringLiteral("Too many rows in one request"),
                QStringLiteral("At most %1 rows are written in one request").arg(kMaxRowsPerWrite)));
    }
    return r;
}

namespace {

// Each embed is a sub-select per row: a few thousand of them held every connection for many
// seconds. The bounds sit far above what a screen asks for.
void countEmbeds(const QList<SelectItem> &items, int depth, int *count)
{
    // `depth` is the number of embeds around these items, while `count` is shared by the whole
    // tree. With the present bounds an eighth level passes (7 + 1 = 8) and a ninth is refused; the
    // 40th embed passes and the 41st is refused. Both tests come before the recursion, so it
    // cannot run deeper than the bound.
    for (const SelectItem &item : items) {
        if (item.kind != SelectItem::Kind::Embed)
            continue;
        if (depth + 1 > kMaxEmbedDepth)
            throw ParseError(QStringLiteral("Embedded resources are nested too deep"),
                             QStringLiteral("Embeds may be nested at most %1 levels deep").arg(kMaxEmbedDepth));
        if (++*count > kMaxEmbeds)
            throw ParseError(QStringLiteral("Too many embedded resources"),
                             QStringLiteral("At most %1 embedded resources are allowed in a request")
                                 .arg(kMaxEmbeds));
        countEmbeds(item.children, depth + 1, count);
    }
}

} // namespace

void checkEmbeds(const QList<SelectItem> &select)
{
    int count = 0;
    countEmbeds(select, 0, &count);
}

RestQuery parseQuery(const HttpRequest &http, const QSet<QString> &argNames)
{
    RestQuery r;
    // The root level is stored under the empty key and exists even when the query names no
    // modifier.
    r.plan.levels.insert(QString(), Modifiers());
    for (const auto &[key, value] : http.query) {
        if (key == QLatin1String("select")) {
            r.plan.select = parseSelect(value);
            checkEmbeds(r.plan.select);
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
        // A key sent in the query string is no column; without this it would go on to be parsed as
        // a filter.
        if (key == QLatin1String("apikey"))
            continue;
        // The order of the tests settles name clashes. An argument named limit or order is taken
        // here as an argument, but one named select or columns has already been read as the query
        // parameter of that name.
        if (argNames.contains(key)) {
            r.args.insert(key, value);
            continue;
        }
        QStringList parts = splitKey(key);
        const QString last = parts.takeLast();
        bool negate = false;
        // In a key, "not" negates only a group: child.not.or splits into child, not, or, and
        // leaves the level "child" with a negated or. The negation of a single filter stands in
        // its value, as in id=not.eq.1.
        if ((last == QLatin1String("or") || last == QLatin1String("and")) && !parts.isEmpty() &&
            parts.last() == QLatin1String("not")) {
            negate = true;
            parts.removeLast();
        }
        // The remaining parts are the embed path; with none left the join is empty and equals the
        // root key. The level is created on first use. Filters and groups add up, so
        // id=gt.1&id=lt.5 keeps both, while a repeated order, limit or offset replaces the earlier
        // one.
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
    // Only the forms "0-19" and "5-" match. Any other Range header is ignored, not refused.
    const auto range = rangeRe.match(QString::fromLatin1(http.header("range")).trimmed());
    if (range.hasMatch()) {
        // Bounds past the largest count stand for "no bound": nothing can lie beyond them.
        const auto bound = [](const QString &digits) {
            // The pattern lets only digits through, so the conversion can fail only by overflow.
            bool ok = false;
            const qint64 v = digits.toLongLong(&ok);
            return ok ? v : std::numeric_limits<qint64>::max();
        };
        Modifiers &m = r.plan.levels[QString()];
        const qint64 from = bound(range.captured(1));
        if (!range.captured(2).isEmpty()) {
            const qint64 to = bound(range.captured(2));
            if (to < from)
                throw RestRefusal(HttpResponse::restError(
                    416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                    QStringLiteral("The lower boundary must be lower than or equal to the upper boundary in "
                                   "the Range header.")));
            // Both ends are included, so 0-19 is 20 rows. When the difference is already the
            // largest 64-bit value, adding one would overflow, so it stays as it is.
            const qint64 n = to - from < std::numeric_limits<qint64>::max() ? to - from + 1
                                                                             : std::numeric_limits<qint64>::max();
            // The smaller of the two windows wins: limit=5 with Range 0-19 stays 5. An open range
            // such as 5- sets no limit and moves only the offset.
            m.limit = m.limit < 0 ? n : std::min(m.limit, n);
        }
        m.offset = std::max(m.offset, from);
    }
    return r;
}

// Visits each place of a plan that can hold a cast: the select tree, and the filters, groups and
// order terms of every level. resolveCasts builds its map from this set, so a cast in a new place
// must be added here or the map will have no entry for it.
QSet<QString> castsIn(const ReadPlan &plan)
{
    QSet<QString> out;
    addCasts(plan.select, &out);
    for (const Modifiers &m : plan.levels) {
        for (const Filter &f : m.filters)
            if (!f.field.cast.isEmpty())
                out.insert(f.field.cast);
        for (const Logic &l : m.logic)
            addCasts(l, &out);
        for (const OrderTerm &t : m.order)
            if (!t.field.cast.isEmpty())
                out.insert(t.field.cast);
    }
    return out;
}

QByteArray headersJson(const HttpRequest &http)
{
    // Written by hand: a QJsonDocument built and printed for every request took an eighth of a
    // REST worker's time. Names lower case and in order, repeated fields one list as HTTP reads
    // them, text that is not UTF-8 replaced as QString reads it.
    const auto utf8 = [](const QByteArray &bytes) {
        // Pure ASCII, the usual case, is returned unchanged; one byte of 0x80 or above sends the
        // text through QString, which replaces invalid sequences.
        for (const char c : bytes)
            if (uchar(c) >= 0x80)
                return QString::fromUtf8(bytes).toUtf8();
        return bytes;
    };
    QList<std::pair<QByteArray, QByteArray>> fields;
    fields.reserve(http.headers.size() + 1);
    // `skipEmpty`: the peer joins a forwarded list only when there is one.
    const auto add = [&fields](QByteArray key, const QByteArray &text, bool skipEmpty) {
        // Repeated names are joined in arrival order: values a and b become "a, b". With
        // skipEmpty, an existing but empty value is replaced, so the list does not begin with a
        // comma.
        for (auto &[name, value] : fields) {
            if (name == key) {
                value = value.isEmpty() && skipEmpty ? text : value + ", " + text;
                return;
            }
        }
        fields.append({std::move(key), text});
    };
    for (const auto &[name, value] : http.headers)
        add(utf8(QString::fromLatin1(name).toLower().toUtf8()), utf8(value), false);
    // Must come after the loop, so that the peer is the last entry of the list, behind whatever
    // the request itself carried.
    if (!http.peer.isEmpty())
        add(QByteArrayLiteral("x-forwarded-for"), http.peer.toUtf8(), true);
    // The merge above left each name once, so comparing names alone gives a definite order.
    std::sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QByteArray out;
    out.reserve(64 * (fields.size() + 1));
    // Writes a JSON string. Bytes of 0x80 and above are copied as they are, so the text must
    // already be valid UTF-8, which `utf8` has ensured.
    const auto quoted = [&out](const QByteArray &text) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += '"';
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                // The cast to uchar below matters where char is signed: without it, bytes of 0x80
                // and above would be negative and be taken for control characters.
                out += c;
            } else if (uchar(c) < 0x20) {
                out += "\\u00";
                out += kHex[uchar(c) >> 4];
                out += kHex[uchar(c) & 15];
            } else {
                out += c;
            }
        }
        out += '"';
    };
    out += '{';
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        quoted(fields[i].first);
        out += ':';
        quoted(fields[i].second);
    }
    out += '}';
    return out;
}

} // namespace backend::rest
