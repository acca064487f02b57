#include "gateway/realtime_feed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>
#include <libpq-fe.h>

namespace backend {

namespace {

constexpr int kBatch = 500;
constexpr int kFirstRetryMs = 100;
constexpr int kLastRetryMs = 5000;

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

// Row rules read who the caller is (role, id, metadata), not when or in which session its
// token was issued. Those claims are left out of the check and of the key its verdict is kept
// under, so one user's many tokens share one verdict per change.
Caller checkedAs(const Caller &caller)
{
    Caller out;
    out.role = caller.role;
    out.claims = caller.claims;
    for (const char *perToken : {"iat", "exp", "nbf", "jti", "session_id"})
        out.claims.remove(QLatin1String(perToken));
    return out;
}

QByteArray verdictKey(const Caller &checked)
{
    return checked.role.toUtf8() + '\n' + QJsonDocument(checked.claims).toJson(QJsonDocument::Compact);
}

PgStatement asService(const QByteArray &sql, const QList<PgParam> &params = {})
{
    return PgStatement{sql, params, true};
}

// The change as this role may see it: hidden columns dropped from records and the column list.
QJsonObject payloadFor(const QSet<QString> &readable, const QJsonObject &data)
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

} // namespace

// Lives on the feed's thread and owns its database connection.
class RealtimeFeed::Worker : public QObject
{
public:
    Worker(RealtimeFeed &feed, QByteArray conninfo) : m_feed(feed), m_conn(std::move(conninfo))
    {
        m_conn.setKeepsSessionState(true);
    }

    void start()
    {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, &Worker::connectListener);
        connectListener();
    }

    void stop()
    {
        delete m_notifier;
        m_notifier = nullptr;
        delete m_retry;
        m_retry = nullptr;
        m_conn.close();
    }

private:
    // What a role may read of a table and which of its rows: the table's SELECT rules, as
    // PostgreSQL would apply them to that role.
    struct ReadRule
    {
        QSet<QString> columns; // none: the role reads nothing of the table
        bool rowSecurity = false;
        QByteArray check; // one statement judging a row given as $1 (jsonb); empty: no row passes
    };

    void connectListener()
    {
        try {
            m_conn.ensureOpen();
            m_conn.command("LISTEN realtime_changes");
            if (!m_started) {
                // Logged while nobody listened: of no use to anyone now.
                runAsService(asService("DELETE FROM realtime.changes"));
                m_started = true;
            }
        } catch (const PgError &e) {
            lost(e);
            return;
        }
        m_retryMs = 0;
        // The schema may have changed while the link was down.
        m_rules.clear();
        m_notifier = new QSocketNotifier(PQsocket(m_conn.raw()), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Worker::onNotify);
        // What arrived while the link was down is delivered now, in order.
        catchUp();
    }

    void lost(const PgError &e)
    {
        qWarning("realtime: change feed interrupted (%s); reconnecting", qPrintable(e.message));
        delete m_notifier;
        m_notifier = nullptr;
        m_conn.close();
        m_retryMs = m_retryMs == 0 ? kFirstRetryMs : std::min(m_retryMs * 2, kLastRetryMs);
        if (m_retry)
            m_retry->start(m_retryMs);
    }

    void onNotify()
    {
        if (!m_conn.isOpen() || !PQconsumeInput(m_conn.raw())) {
            lost(PgError(QStringLiteral("08006"), QStringLiteral("connection lost")));
            return;
        }
        if (drainNotifications())
            catchUp();
    }

    // A notification that lands while the log is being read is taken in by libpq during that
    // statement and never wakes the socket notifier again: read until none is left.
    void catchUp()
    {
        do {
            if (!deliverPending() || !m_conn.isOpen())
                return;
            PQconsumeInput(m_conn.raw());
        } while (drainNotifications());
    }

    bool drainNotifications()
    {
        bool any = false;
        while (PGnotify *n = PQnotifies(m_conn.raw())) {
            any = true;
            PQfreemem(n);
        }
        return any;
    }

    QList<PgResult> runAsService(const PgStatement &statement)
    {
        Caller service;
        service.role = QStringLiteral("service_role");
        m_conn.rollbackQuietly();
        const QList<PgResult> results =
            m_conn.pipeline({PgStatement{"BEGIN", {}, false}, callerSettings(service), statement,
                             PgStatement{"COMMIT", {}, false}});
        return results.mid(2, 1);
    }

    // Reads the log in order, delivers, and deletes only what was delivered. False when the
    // link was lost (a reconnect is on its way).
    bool deliverPending()
    {
        try {
            for (;;) {
                if (!m_undeleted.isEmpty())
                    deleteDelivered();
                const PgResult rows =
                    runAsService(
                        asService(
                            "SELECT id, json_build_object('id', id, 'schema', schema_name, 'table', "
                            "table_name, "
                            "'type', op, 'record', record, 'old_record', old_record, 'columns', columns, "
                            "'commit_timestamp', to_char(committed_at AT TIME ZONE 'UTC', "
                            "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))::text FROM realtime.changes ORDER BY id "
                            "LIMIT " +
                            QByteArray::number(kBatch)))
                        .first();
                if (rows.rows() == 0)
                    return true;
                QList<RealtimeDelivery> batch;
                QList<qint64> ids;
                for (int i = 0; i < rows.rows(); ++i) {
                    dispatch(QJsonDocument::fromJson(rows.value(i, 1)).object(), &batch);
                    ids.append(rows.value(i, 0).toLongLong());
                }
                if (!batch.isEmpty())
                    QMetaObject::invokeMethod(
                        &m_feed, [feed = &m_feed, batch] { feed->m_deliver(batch); }, Qt::QueuedConnection);
                // Handed over: gone from the log even if the link drops before it is told.
                m_undeleted = ids;
                deleteDelivered();
            }
        } catch (const PgError &e) {
            if (e.connectionLost()) {
                lost(e);
                return false;
            }
            qWarning("realtime: cannot read changes: %s", qPrintable(e.message));
            m_conn.rollbackQuietly();
            return true;
        }
    }

    void deleteDelivered()
    {
        QStringList ids;
        for (qint64 id : std::as_const(m_undeleted))
            ids.append(QString::number(id));
        runAsService(asService("DELETE FROM realtime.changes WHERE id = ANY($1::bigint[])",
                               {QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}')}));
        m_undeleted.clear();
    }

    const ReadRule &readRule(const QString &role, const QString &schema, const QString &table)
    {
        const QString key = role + QLatin1Char('|') + schema + QLatin1Char('.') + table;
        auto it = m_rules.constFind(key);
        if (it != m_rules.constEnd())
            return *it;
        ReadRule rule;
        try {
            m_conn.rollbackQuietly();
            // Policies are written out with every name schema-qualified, so they read the same
            // wherever they are run from.
            const QList<PgResult> r = m_conn.pipeline(
                {PgStatement{"BEGIN", {}, false},
                 PgStatement{"SELECT set_config('search_path', '', true)", {}, true},
                 PgStatement{
                     "SELECT coalesce(array_to_json(ARRAY(SELECT a.attname FROM pg_attribute a "
                     "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                     "AND has_column_privilege($1, c.oid, a.attnum, 'SELECT')))::text, '[]'), "
                     "c.relrowsecurity, "
                     "(SELECT string_agg('(' || coalesce(pg_get_expr(p.polqual, p.polrelid), 'false') "
                     "|| ')', ' OR ') FROM pg_policy p WHERE p.polrelid = c.oid AND p.polpermissive "
                     "AND p.polcmd IN ('r', '*') AND EXISTS (SELECT 1 FROM unnest(p.polroles) r "
                     "WHERE r = 0 OR pg_has_role($1, r, 'USAGE'))), "
                     "(SELECT string_agg('(' || coalesce(pg_get_expr(p.polqual, p.polrelid), 'true') "
                     "|| ')', ' AND ') FROM pg_policy p WHERE p.polrelid = c.oid AND NOT p.polpermissive "
                     "AND p.polcmd IN ('r', '*') AND EXISTS (SELECT 1 FROM unnest(p.polroles) r "
                     "WHERE r = 0 OR pg_has_role($1, r, 'USAGE'))) "
                     "FROM pg_class c WHERE c.oid = to_regclass(quote_ident($2) || '.' || quote_ident($3))",
                     {role, schema, table},
                     true},
                 PgStatement{"COMMIT", {}, false}});
            const PgResult &row = r.at(2);
            if (row.rows() == 1) {
                for (const QJsonValue &c : QJsonDocument::fromJson(row.value(0, 0)).array())
                    rule.columns.insert(c.toString());
                rule.rowSecurity = row.value(0, 1) == "t";
                if (!row.isNull(0, 2)) {
                    QByteArray where = '(' + row.value(0, 2) + ')';
                    if (!row.isNull(0, 3))
                        where += " AND " + row.value(0, 3);
                    // The change's row stands in for the table's under the table's own name, as
                    // the policies refer to it.
                    rule.check = "SELECT 1 FROM jsonb_populate_record(NULL::" + quoteIdent(schema) + '.' +
                                 quoteIdent(table) + ", $1::jsonb) AS " + quoteIdent(table) + " WHERE " +
                                 where;
                }
            }
        } catch (const PgError &e) {
            if (e.connectionLost())
                throw;
            // Unknown role or table: show nothing rather than everything, and ask again next time.
            qWarning("realtime: cannot read the table's rules: %s", qPrintable(e.message));
            m_conn.rollbackQuietly();
            static const ReadRule none;
            return none;
        }
        return *m_rules.insert(key, rule);
    }

    // Whether the row rules let this caller read the change's row; run as the caller.
    bool visible(const Caller &checked, const ReadRule &rule, const QJsonObject &row)
    {
        if (checked.role == QLatin1String("service_role") || !rule.rowSecurity)
            return true;
        if (rule.check.isEmpty())
            return false; // no rule lets this role read any row
        m_feed.m_checks.fetch_add(1);
        m_feed.m_checkThread.store(QThread::currentThreadId());
        try {
            m_conn.rollbackQuietly();
            const QList<PgResult> r = m_conn.pipeline(
                {PgStatement{"BEGIN", {}, false}, callerSettings(checked),
                 PgStatement{rule.check, {QJsonDocument(row).toJson(QJsonDocument::Compact)}, true},
                 PgStatement{"ROLLBACK", {}, false}});
            return r.at(2).rows() > 0;
        } catch (const PgError &e) {
            m_conn.rollbackQuietly();
            if (e.connectionLost())
                throw;
            return false;
        }
    }

    void dispatch(const QJsonObject &change, QList<RealtimeDelivery> *out)
    {
        const QString type = change.value(QStringLiteral("type")).toString();
        const QString schema = change.value(QStringLiteral("schema")).toString();
        const QString table = change.value(QStringLiteral("table")).toString();
        const QList<Candidate> candidates = m_feed.candidates(schema, table, type);
        if (candidates.isEmpty())
            return;
        const QJsonObject row = change
                                    .value(type == QLatin1String("DELETE") ? QStringLiteral("old_record")
                                                                           : QStringLiteral("record"))
                                    .toObject();
        QJsonObject data{
            {QStringLiteral("type"), type},
            {QStringLiteral("schema"), schema},
            {QStringLiteral("table"), table},
            {QStringLiteral("commit_timestamp"), change.value(QStringLiteral("commit_timestamp"))},
            {QStringLiteral("columns"), change.value(QStringLiteral("columns"))},
            {QStringLiteral("errors"), QJsonValue()}};
        if (type != QLatin1String("DELETE"))
            data.insert(QStringLiteral("record"), change.value(QStringLiteral("record")));
        if (type != QLatin1String("INSERT"))
            data.insert(QStringLiteral("old_record"), change.value(QStringLiteral("old_record")));

        QHash<QByteArray, bool> verdicts;     // one check per caller the rules tell apart
        QHash<QString, QJsonObject> payloads; // one trimmed copy per role
        for (const Candidate &c : candidates) {
            const ReadRule &rule = readRule(c.subscriber.caller.role, schema, table);
            if (rule.columns.isEmpty())
                continue; // the role may read nothing of this table
            QJsonArray ids;
            for (const RealtimeBinding &b : c.subscriber.bindings) {
                if (!bindingFits(b, schema, table, type))
                    continue;
                // Column rights hide columns from filters as much as from the payload.
                if (!b.filterColumn.isEmpty() &&
                    (!rule.columns.contains(b.filterColumn) ||
                     !filterMatches(b.filterOp, row.value(b.filterColumn), b.filterValues)))
                    continue;
                ids.append(b.id);
            }
            if (ids.isEmpty())
                continue;
            const Caller checked = checkedAs(c.subscriber.caller);
            const QByteArray key = verdictKey(checked);
            auto v = verdicts.constFind(key);
            if (v != verdicts.constEnd())
                m_feed.m_shared.fetch_add(1);
            else
                v = verdicts.insert(key, visible(checked, rule, row));
            if (!*v)
                continue;
            auto p = payloads.constFind(checked.role);
            if (p == payloads.constEnd())
                p = payloads.insert(checked.role, payloadFor(rule.columns, data));
            out->append(
                RealtimeDelivery{c.client, c.topic, c.subscriber.version,
                                 QJsonObject{{QStringLiteral("ids"), ids}, {QStringLiteral("data"), *p}}});
        }
    }

public:
    static bool bindingFits(const RealtimeBinding &b, const QString &schema, const QString &table,
                            const QString &type)
    {
        if (b.schema != schema && b.schema != QLatin1String("*"))
            return false;
        if (!b.table.isEmpty() && b.table != QLatin1String("*") && b.table != table)
            return false;
        return b.event == QLatin1String("*") || b.event == type;
    }

private:
    RealtimeFeed &m_feed;
    PgConnection m_conn;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_retry = nullptr;
    int m_retryMs = 0;
    bool m_started = false;
    QList<qint64> m_undeleted; // delivered, not yet deleted from the log
    QHash<QString, ReadRule> m_rules;
};

RealtimeFeed::RealtimeFeed(QByteArray conninfo, std::function<void(const QList<RealtimeDelivery> &)> deliver,
                           QObject *parent)
    : QObject(parent), m_conninfo(std::move(conninfo)), m_deliver(std::move(deliver))
{
    m_thread.setObjectName(QStringLiteral("realtime-feed"));
}

RealtimeFeed::~RealtimeFeed()
{
    stop();
}

void RealtimeFeed::start()
{
    if (m_worker)
        return;
    m_worker = new Worker(*this, m_conninfo);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    // Waits for the first connection, so that clearing the old log cannot race with changes a
    // client makes right after joining.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->start(); }, Qt::BlockingQueuedConnection);
}

void RealtimeFeed::stop()
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_worker = nullptr;
}

void RealtimeFeed::subscribe(quint64 client, const QString &topic, const RealtimeSubscriber &subscriber)
{
    QMutexLocker lock(&m_mutex);
    m_subscribers.insert({client, topic}, subscriber);
}

void RealtimeFeed::unsubscribe(quint64 client, const QString &topic)
{
    QMutexLocker lock(&m_mutex);
    m_subscribers.remove({client, topic});
}

void RealtimeFeed::unsubscribeAll(quint64 client)
{
    QMutexLocker lock(&m_mutex);
    m_subscribers.removeIf([client](const auto &it) { return it.key().first == client; });
}

QList<RealtimeFeed::Candidate> RealtimeFeed::candidates(const QString &schema, const QString &table,
                                                        const QString &type) const
{
    QList<Candidate> out;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_subscribers.constBegin(); it != m_subscribers.constEnd(); ++it)
        for (const RealtimeBinding &b : it->bindings)
            if (Worker::bindingFits(b, schema, table, type)) {
                out.append(Candidate{it.key().first, it.key().second, *it});
                break;
            }
    return out;
}

RealtimeFeed::Stats RealtimeFeed::stats() const
{
    return Stats{m_checks.load(), m_shared.load(), m_checkThread.load()};
}

} // namespace backend
