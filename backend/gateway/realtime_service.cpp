#include "gateway/realtime_service.h"

#include "gateway/caller.h"
#include "gateway/jwt.h"

#include <QJsonDocument>
#include <QSocketNotifier>
#include <QUrlQuery>
#include <libpq-fe.h>

namespace backend {

namespace {

QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    return {};
}

bool filterMatches(const QString &op, const QJsonValue &actual, const QStringList &values)
{
    if (actual.isNull() || actual.isUndefined() || values.isEmpty())
        return false;
    const QString a = valueText(actual);
    if (op == QLatin1String("eq"))
        return a == values.first();
    if (op == QLatin1String("neq"))
        return a != values.first();
    if (op == QLatin1String("in"))
        return values.contains(a);
    bool n1 = false, n2 = false;
    const double x = a.toDouble(&n1), y = values.first().toDouble(&n2);
    const int cmp = (n1 && n2) ? (x < y ? -1 : x > y ? 1 : 0) : a.compare(values.first());
    if (op == QLatin1String("lt"))
        return cmp < 0;
    if (op == QLatin1String("lte"))
        return cmp <= 0;
    if (op == QLatin1String("gt"))
        return cmp > 0;
    if (op == QLatin1String("gte"))
        return cmp >= 0;
    return false;
}

} // namespace

bool parseRealtimeFilter(const QString &filter, QString *column, QString *op, QStringList *values)
{
    const int eq = filter.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *column = filter.left(eq);
    const QString rest = filter.mid(eq + 1);
    const int dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    *op = rest.left(dot);
    const QString value = rest.mid(dot + 1);
    static const QStringList ops = {QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("lt"),
                                    QStringLiteral("lte"), QStringLiteral("gt"),  QStringLiteral("gte"),
                                    QStringLiteral("in")};
    if (!ops.contains(*op))
        return false;
    values->clear();
    if (*op != QLatin1String("in")) {
        values->append(value);
        return true;
    }
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')))
        return false;
    QString cur;
    bool quoted = false;
    const QString inner = value.mid(1, value.size() - 2);
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (quoted && c == QLatin1Char('\\') && i + 1 < inner.size()) {
            cur.append(inner[++i]);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            values->append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    if (quoted)
        return false;
    values->append(cur);
    return true;
}

RealtimeService::RealtimeService(const GatewayConfig &config, Database &db, QByteArray conninfo,
                                 QObject *parent)
    : QObject(parent), m_config(config), m_db(db), m_listen(std::move(conninfo))
{}

RealtimeService::~RealtimeService()
{
    reset();
}

void RealtimeService::reset()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_listen.close();
    m_pkCache.clear();
    m_readableCache.clear();
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto &c : clients)
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
}

void RealtimeService::startListening()
{
    if (m_notifier)
        return;
    try {
        m_listen.ensureOpen();
        m_listen.command("LISTEN realtime_changes");
        // Changes made while nobody listened are of no use to anyone now.
        m_listen.command("DELETE FROM realtime.changes");
    } catch (const PgError &e) {
        qWarning("realtime: cannot listen for changes: %s", qPrintable(e.message));
        m_listen.close();
        return;
    }
    m_notifier = new QSocketNotifier(PQsocket(m_listen.raw()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RealtimeService::onNotify);
}

void RealtimeService::accept(std::unique_ptr<QWebSocket> socket)
{
    startListening();
    auto client = std::make_unique<Client>();
    QWebSocket *ws = socket.release();
    ws->setParent(this);
    client->socket = ws;
    const QUrlQuery query(ws->requestUrl());
    client->vsn = query.queryItemValue(QStringLiteral("vsn")).startsWith(QLatin1Char('2')) ? 2 : 1;
    const CallerCheck key =
        resolveCaller(m_config, query.queryItemValue(QStringLiteral("apikey")).toUtf8(), {});
    client->keyRole = key.caller.role;
    Client *raw = client.get();
    m_clients.push_back(std::move(client));
    connect(ws, &QWebSocket::textMessageReceived, this, [this, raw](const QString &t) { onMessage(raw, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, raw] { removeClient(raw); });
    if (key.error != CallerError::None)
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
}

void RealtimeService::removeClient(Client *client)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (it->get() == client) {
            if (client->socket)
                client->socket->deleteLater();
            m_clients.erase(it);
            return;
        }
}

void RealtimeService::send(Client *client, const QJsonValue &joinRef, const QJsonValue &ref,
                           const QString &topic, const QString &event, const QJsonObject &payload)
{
    if (!client->socket)
        return;
    QByteArray frame;
    if (client->vsn == 2)
        frame = QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
    else
        frame = QJsonDocument(QJsonObject{{QStringLiteral("topic"), topic},
                                          {QStringLiteral("event"), event},
                                          {QStringLiteral("payload"), payload},
                                          {QStringLiteral("ref"), ref}})
                    .toJson(QJsonDocument::Compact);
    client->socket->sendTextMessage(QString::fromUtf8(frame));
}

void RealtimeService::reply(Client *client, const QJsonValue &joinRef, const QJsonValue &ref,
                            const QString &topic, bool ok, const QJsonObject &response)
{
    send(client, joinRef, ref, topic, QStringLiteral("phx_reply"),
         QJsonObject{{QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                     {QStringLiteral("response"), response}});
}

bool RealtimeService::resolveToken(Client *client, const QString &token, Caller *caller, QString *reason)
{
    if (token.isEmpty() || token.startsWith(QLatin1String("sb_"))) {
        caller->role = client->keyRole;
        caller->claims = QJsonObject{{QStringLiteral("role"), client->keyRole}};
        return true;
    }
    const JwtCheck check = verifyJwt(token.toUtf8(), m_config.jwtSecret, m_config.now().toSecsSinceEpoch());
    const QString role = check.claims.value(QStringLiteral("role")).toString();
    if (check.error == JwtError::Expired) {
        *reason = QStringLiteral("InvalidJWTToken: Token has expired");
        return false;
    }
    if (check.error != JwtError::None ||
        (role != QLatin1String("anon") && role != QLatin1String("authenticated") &&
         role != QLatin1String("service_role"))) {
        *reason = QStringLiteral("InvalidJWTToken: The token provided is not a valid JWT");
        return false;
    }
    caller->role = role;
    caller->claims = check.claims;
    caller->userId = check.claims.value(QStringLiteral("sub")).toString();
    caller->accessToken = token.toUtf8();
    return true;
}

void RealtimeService::onMessage(Client *client, const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QJsonValue joinRef, ref;
    QString topic, event;
    QJsonObject payload;
    if (client->vsn == 2 && doc.isArray() && doc.array().size() == 5) {
        const QJsonArray a = doc.array();
        joinRef = a[0];
        ref = a[1];
        topic = a[2].toString();
        event = a[3].toString();
        payload = a[4].toObject();
    } else if (client->vsn == 1 && doc.isObject()) {
        const QJsonObject o = doc.object();
        joinRef = o.value(QStringLiteral("join_ref"));
        ref = o.value(QStringLiteral("ref"));
        topic = o.value(QStringLiteral("topic")).toString();
        event = o.value(QStringLiteral("event")).toString();
        payload = o.value(QStringLiteral("payload")).toObject();
    } else {
        return; // not a Phoenix frame
    }
    // v1 frames from the server carry no join_ref.
    const QJsonValue outJoinRef = client->vsn == 2 ? joinRef : QJsonValue();

    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        reply(client, QJsonValue(), ref, topic, true, {});
        return;
    }
    if (event == QLatin1String("phx_join")) {
        if (!topic.startsWith(QLatin1String("realtime:")) || topic.size() <= 9) {
            reply(client, outJoinRef, ref, topic, false,
                  {{QStringLiteral("reason"), QStringLiteral("unmatched topic")}});
            return;
        }
        Channel ch;
        ch.topic = topic;
        ch.joinRef = joinRef;
        QString reason;
        if (!resolveToken(client, payload.value(QStringLiteral("access_token")).toString(), &ch.caller,
                          &reason)) {
            reply(client, outJoinRef, ref, topic, false, {{QStringLiteral("reason"), reason}});
            return;
        }
        QJsonArray answered;
        const QJsonArray wanted = payload.value(QStringLiteral("config"))
                                      .toObject()
                                      .value(QStringLiteral("postgres_changes"))
                                      .toArray();
        for (const QJsonValue &w : wanted) {
            const QJsonObject o = w.toObject();
            Binding b;
            b.requested = o;
            b.event = o.value(QStringLiteral("event")).toString(QStringLiteral("*")).toUpper();
            b.schema = o.value(QStringLiteral("schema")).toString(QStringLiteral("public"));
            b.table = o.value(QStringLiteral("table")).toString();
            const QString filter = o.value(QStringLiteral("filter")).toString();
            if (!filter.isEmpty() &&
                !parseRealtimeFilter(filter, &b.filterColumn, &b.filterOp, &b.filterValues)) {
                reply(client, outJoinRef, ref, topic, false,
                      {{QStringLiteral("reason"),
                        QStringLiteral("Error parsing `filter` params: %1").arg(filter)}});
                return;
            }
            b.id = m_nextBindingId++;
            QJsonObject echo = o;
            echo.insert(QStringLiteral("id"), b.id);
            answered.append(echo);
            ch.bindings.append(b);
        }
        client->channels.insert(topic, ch);
        reply(client, outJoinRef, ref, topic, true, {{QStringLiteral("postgres_changes"), answered}});
        if (!answered.isEmpty())
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("system"),
                 {{QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                  {QStringLiteral("status"), QStringLiteral("ok")},
                  {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                  {QStringLiteral("channel"), topic.mid(9)}});
        return;
    }
    auto it = client->channels.find(topic);
    if (it == client->channels.end()) {
        reply(client, outJoinRef, ref, topic, false,
              {{QStringLiteral("reason"), QStringLiteral("unmatched topic")}});
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        client->channels.erase(it);
        reply(client, outJoinRef, ref, topic, true, {});
        send(client, outJoinRef, ref, topic, QStringLiteral("phx_close"), {});
        return;
    }
    if (event == QLatin1String("access_token")) {
        Caller next;
        QString reason;
        if (!resolveToken(client, payload.value(QStringLiteral("access_token")).toString(), &next, &reason)) {
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("system"),
                 {{QStringLiteral("extension"), QStringLiteral("system")},
                  {QStringLiteral("status"), QStringLiteral("error")},
                  {QStringLiteral("message"), reason}});
            client->channels.erase(it);
            send(client, outJoinRef, QJsonValue(), topic, QStringLiteral("phx_close"), {});
            return;
        }
        it->caller = next;
        reply(client, outJoinRef, ref, topic, true, {});
        return;
    }
    // Broadcast and presence are not served; acknowledge so clients do not time out.
    reply(client, outJoinRef, ref, topic, true, {});
}

void RealtimeService::onNotify()
{
    if (!m_listen.isOpen() || !PQconsumeInput(m_listen.raw())) {
        delete m_notifier;
        m_notifier = nullptr;
        m_listen.close();
        return;
    }
    // A notification that lands while the changes are being read is swallowed by libpq during
    // that statement and never wakes the socket notifier again: keep reading until none is left.
    while (drainNotifications()) {
        PgResult rows;
        try {
            rows = m_listen.exec(
                "DELETE FROM realtime.changes RETURNING json_build_object('id', id, 'schema', "
                "schema_name, 'table', table_name, 'type', op, 'record', record, 'old_record', "
                "old_record, 'columns', columns, 'commit_timestamp', to_char(committed_at AT TIME "
                "ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))::text");
        } catch (const PgError &e) {
            qWarning("realtime: cannot read changes: %s", qPrintable(e.message));
            return;
        }
        QList<QJsonObject> changes;
        for (int i = 0; i < rows.rows(); ++i)
            changes.append(QJsonDocument::fromJson(rows.value(i, 0)).object());
        std::sort(changes.begin(), changes.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("id")).toDouble() < b.value(QStringLiteral("id")).toDouble();
        });
        for (const QJsonObject &c : changes)
            dispatch(c);
        if (!m_listen.isOpen())
            return;
        PQconsumeInput(m_listen.raw());
    }
}

bool RealtimeService::drainNotifications()
{
    bool any = false;
    while (PGnotify *n = PQnotifies(m_listen.raw())) {
        any = true;
        PQfreemem(n);
    }
    return any;
}

void RealtimeService::dropStaleCaches()
{
    if (m_cacheGeneration == m_db.catalogGeneration())
        return;
    m_pkCache.clear();
    m_readableCache.clear();
    m_cacheGeneration = m_db.catalogGeneration();
}

const QSet<QString> &RealtimeService::readableColumns(const QString &role, const QString &schema,
                                                      const QString &table)
{
    const QString key = role + QLatin1Char('|') + schema + QLatin1Char('.') + table;
    auto it = m_readableCache.constFind(key);
    if (it != m_readableCache.constEnd())
        return *it;
    QSet<QString> cols;
    PgConnection &c = m_db.conn();
    try {
        c.rollbackQuietly();
        const PgResult r = c.exec(
            "SELECT a.attname FROM pg_attribute a WHERE a.attrelid = to_regclass(quote_ident($2) || '.' || "
            "quote_ident($3)) AND a.attnum > 0 AND NOT a.attisdropped "
            "AND has_column_privilege($1, a.attrelid, a.attnum, 'SELECT')",
            {role, schema, table});
        for (int i = 0; i < r.rows(); ++i)
            cols.insert(r.text(i, 0));
    } catch (const PgError &e) {
        // Unknown role or a lost link: show nothing rather than everything, and ask again next time.
        qWarning("realtime: cannot read column rights: %s", qPrintable(e.message));
        static const QSet<QString> none;
        return none;
    }
    return *m_readableCache.insert(key, cols);
}

QJsonObject RealtimeService::payloadFor(const QSet<QString> &readable, const QJsonObject &data) const
{
    QJsonObject out = data;
    for (const QString &field : {QStringLiteral("record"), QStringLiteral("old_record")}) {
        if (!out.contains(field) || !out.value(field).isObject())
            continue;
        QJsonObject row = out.value(field).toObject();
        for (auto it = row.begin(); it != row.end();)
            it = readable.contains(it.key()) ? it + 1 : row.erase(it);
        out.insert(field, row);
    }
    QJsonArray columns;
    for (const QJsonValue &col : out.value(QStringLiteral("columns")).toArray())
        if (readable.contains(col.toObject().value(QStringLiteral("name")).toString()))
            columns.append(col);
    out.insert(QStringLiteral("columns"), columns);
    return out;
}

QStringList RealtimeService::primaryKey(const QString &schema, const QString &table)
{
    const QString key = schema + QLatin1Char('.') + table;
    auto it = m_pkCache.constFind(key);
    if (it != m_pkCache.constEnd())
        return *it;
    const PgResult r =
        m_db.conn().exec("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                         "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = (quote_ident($1) || '.' || "
                         "quote_ident($2))::regclass "
                         "AND i.indisprimary",
                         {schema, table});
    QStringList pk;
    for (int i = 0; i < r.rows(); ++i)
        pk.append(r.text(i, 0));
    m_pkCache.insert(key, pk);
    return pk;
}

bool RealtimeService::visible(const Caller &caller, const QJsonObject &change)
{
    if (caller.role == QLatin1String("service_role"))
        return true;
    const QString schema = change.value(QStringLiteral("schema")).toString();
    const QString table = change.value(QStringLiteral("table")).toString();
    const bool deleted = change.value(QStringLiteral("type")).toString() == QLatin1String("DELETE");
    const QJsonObject row =
        change.value(deleted ? QStringLiteral("old_record") : QStringLiteral("record")).toObject();
    PgConnection &c = m_db.conn();
    try {
        c.rollbackQuietly();
        const QStringList pk = primaryKey(schema, table);
        if (pk.isEmpty())
            return false; // without a key the row cannot be found again: fail closed
        const QByteArray rel = quoteIdent(schema) + '.' + quoteIdent(table);
        const QByteArray rowJson = QJsonDocument(row).toJson(QJsonDocument::Compact);
        QList<QByteArray> match;
        for (const QString &k : pk)
            match.append("t." + quoteIdent(k) + " = (jsonb_populate_record(NULL::" + rel + ", $1::jsonb))." +
                         quoteIdent(k));
        const QByteArray claims = claimsScript(c, caller.claims);
        const QSet<QString> readable = readableColumns(caller.role, schema, table);
        if (readable.isEmpty())
            return false; // the role may read nothing of this table
        // One round trip to open the check when no old row has to be put back first.
        QByteArray prelude = "BEGIN; ";
        if (deleted) {
            // Put the old row back for this check only (triggers off), so the table's own read
            // rule judges it; the transaction is always rolled back.
            c.script("BEGIN; SET LOCAL session_replication_role = replica");
            c.exec("INSERT INTO " + rel +
                       " OVERRIDING SYSTEM VALUE SELECT * FROM jsonb_populate_record(NULL::" + rel +
                       ", $1::jsonb)",
                   {rowJson});
            prelude.clear();
        }
        QList<QByteArray> hiddenKey;
        for (const QString &k : pk)
            if (!readable.contains(k))
                hiddenKey.append(quoteIdent(k));
        if (!hiddenKey.isEmpty()) {
            // The check only matches the key; lend the role those columns for this rolled-back
            // transaction so the row rules still decide, without revealing anything more.
            prelude += "GRANT SELECT (" + hiddenKey.join(", ") + ") ON " + rel + " TO " +
                       quoteIdent(caller.role) + "; ";
        }
        c.script(prelude + "SET LOCAL ROLE " + caller.role.toLatin1() + "; " + claims);
        const PgResult r =
            c.execPrepared("SELECT 1 FROM " + rel + " t WHERE " + match.join(" AND "), {rowJson});
        c.rollbackQuietly();
        return r.rows() > 0;
    } catch (const PgError &) {
        c.rollbackQuietly();
        return false;
    }
}

void RealtimeService::dispatch(const QJsonObject &change)
{
    const QString type = change.value(QStringLiteral("type")).toString();
    const QString schema = change.value(QStringLiteral("schema")).toString();
    const QString table = change.value(QStringLiteral("table")).toString();
    const QJsonObject row =
        change
            .value(type == QLatin1String("DELETE") ? QStringLiteral("old_record") : QStringLiteral("record"))
            .toObject();
    const qint64 now = m_config.now().toSecsSinceEpoch();
    QHash<QByteArray, bool> verdicts;     // one check per distinct claims set
    QHash<QString, QJsonObject> payloads; // one trimmed copy per role
    dropStaleCaches();

    QJsonObject data{{QStringLiteral("type"), type},
                     {QStringLiteral("schema"), schema},
                     {QStringLiteral("table"), table},
                     {QStringLiteral("commit_timestamp"), change.value(QStringLiteral("commit_timestamp"))},
                     {QStringLiteral("columns"), change.value(QStringLiteral("columns"))},
                     {QStringLiteral("errors"), QJsonValue()}};
    if (type != QLatin1String("DELETE"))
        data.insert(QStringLiteral("record"), change.value(QStringLiteral("record")));
    if (type != QLatin1String("INSERT"))
        data.insert(QStringLiteral("old_record"), change.value(QStringLiteral("old_record")));

    for (size_t i = 0; i < m_clients.size(); ++i) {
        Client *client = m_clients[i].get();
        QStringList expired;
        for (auto it = client->channels.begin(); it != client->channels.end(); ++it) {
            // Column rights hide columns from filters as much as from the payload.
            const QSet<QString> readable = readableColumns(it->caller.role, schema, table);
            QJsonArray ids;
            for (const Binding &b : it->bindings) {
                if (b.schema != schema && b.schema != QLatin1String("*"))
                    continue;
                if (!b.table.isEmpty() && b.table != QLatin1String("*") && b.table != table)
                    continue;
                if (b.event != QLatin1String("*") && b.event != type)
                    continue;
                if (!b.filterColumn.isEmpty() &&
                    (!readable.contains(b.filterColumn) ||
                     !filterMatches(b.filterOp, row.value(b.filterColumn), b.filterValues)))
                    continue;
                ids.append(b.id);
            }
            if (ids.isEmpty())
                continue;
            const QJsonValue exp = it->caller.claims.value(QStringLiteral("exp"));
            if (!it->caller.accessToken.isEmpty() && exp.isDouble() && qint64(exp.toDouble()) <= now) {
                expired.append(it.key());
                continue;
            }
            const QByteArray who = QJsonDocument(it->caller.claims).toJson(QJsonDocument::Compact);
            auto v = verdicts.constFind(who);
            const bool ok =
                v != verdicts.constEnd() ? *v : verdicts.insert(who, visible(it->caller, change)).value();
            if (!ok || readable.isEmpty())
                continue;
            auto p = payloads.constFind(it->caller.role);
            if (p == payloads.constEnd())
                p = payloads.insert(it->caller.role, payloadFor(readable, data));
            send(client, QJsonValue(), QJsonValue(), it->topic, QStringLiteral("postgres_changes"),
                 {{QStringLiteral("ids"), ids}, {QStringLiteral("data"), *p}});
        }
        for (const QString &topic : expired) {
            const QJsonValue joinRef =
                client->vsn == 2 ? client->channels.value(topic).joinRef : QJsonValue();
            send(client, joinRef, QJsonValue(), topic, QStringLiteral("system"),
                 {{QStringLiteral("extension"), QStringLiteral("system")},
                  {QStringLiteral("status"), QStringLiteral("error")},
                  {QStringLiteral("message"), QStringLiteral("Token has expired")}});
            send(client, joinRef, QJsonValue(), topic, QStringLiteral("phx_close"), {});
            client->channels.remove(topic);
        }
    }
}

} // namespace backend
