#include "gateway/realtime_feed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>

namespace backend {

namespace {

constexpr int kBatch = 500;
// Rows sent for row-rule checks in one pipeline: what it holds at once stays small.
constexpr qsizetype kPipelineBytes = 4 * 1024 * 1024;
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

RealtimeBindingIndex::RealtimeBindingIndex(const QList<RealtimeBinding> &bindings)
{
    for (const RealtimeBinding &b : bindings) {
        // No table is every table, as `*` is.
        QList<Group> &groups = m_byTable[b.table.isEmpty() ? QStringLiteral("*") : b.table];
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const Group &x) { return x.schema == b.schema && x.event == b.event; });
        if (g == groups.end()) {
            groups.append(Group{b.schema, b.event, {}, {}, {}});
            g = groups.end() - 1;
        }
        if (b.filterColumn.isEmpty()) {
            g->unfiltered.append(b.id);
        } else if ((b.filterOp == QLatin1String("eq") || b.filterOp == QLatin1String("in")) &&
                   !b.filterValues.isEmpty()) {
            QHash<QString, QList<qint64>> &byValue = g->equal[b.filterColumn];
            const QSet<QString> wanted(b.filterValues.cbegin(), b.filterValues.cend());
            for (const QString &v : wanted)
                byValue[v].append(b.id);
        } else {
            g->other.append(b);
        }
    }
}

bool RealtimeBindingIndex::fits(const Group &g, const QString &schema, const QString &type)
{
    return (g.schema == schema || g.schema == QLatin1String("*")) &&
           (g.event == type || g.event == QLatin1String("*"));
}

bool RealtimeBindingIndex::takes(const QString &schema, const QString &table, const QString &type) const
{
    for (const QString &t : {table, QStringLiteral("*")})
        for (const Group &g : m_byTable.value(t))
            if (fits(g, schema, type))
                return true;
    return false;
}

QJsonArray RealtimeBindingIndex::matches(const QString &schema, const QString &table, const QString &type,
                                         const QJsonObject &row, const QSet<QString> &readable) const
{
    QList<qint64> ids;
    const auto collect = [&](const QList<Group> &groups) {
        for (const Group &g : groups) {
            if (!fits(g, schema, type))
                continue;
            ids += g.unfiltered;
            for (auto col = g.equal.cbegin(); col != g.equal.cend(); ++col) {
                const QJsonValue actual = row.value(col.key());
                if (!readable.contains(col.key()) || actual.isNull() || actual.isUndefined())
                    continue;
                ids += col->value(valueText(actual));
            }
            for (const RealtimeBinding &b : g.other)
                if (readable.contains(b.filterColumn) &&
                    filterMatches(b.filterOp, row.value(b.filterColumn), b.filterValues))
                    ids.append(b.id);
        }
    };
    if (const auto it = m_byTable.constFind(table); it != m_byTable.cend())
        collect(*it);
    if (table != QLatin1String("*"))
        if (const auto it = m_byTable.constFind(QStringLiteral("*")); it != m_byTable.cend())
            collect(*it);
    if (ids.isEmpty())
        return {};
    // Ids grow with the order bindings were asked for, which is the order they are answered in.
    std::sort(ids.begin(), ids.end());
    QJsonArray out;
    for (qint64 id : std::as_const(ids))
        out.append(id);
    return out;
}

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
        // One statement judging the rows given as $1 (a jsonb array): it answers the ordinals
        // (from 1) of those that pass. Empty: no row passes.
        QByteArray check;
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
        m_preparedChecks.clear();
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
                            "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
                            // When its transaction committed where the server keeps commit times
                            // (a change logged before a join may commit after it), else when logged.
                            "'logged_us', (extract(epoch FROM coalesce(CASE WHEN "
                            "current_setting('track_commit_timestamp')::boolean THEN "
                            "pg_xact_commit_timestamp(xmin) END, committed_at)) * 1000000)::bigint)::text "
                            "FROM realtime.changes ORDER BY id LIMIT " +
                            QByteArray::number(kBatch)))
                        .first();
                if (rows.rows() == 0)
                    return true;
                QList<QJsonObject> logged;
                QList<qint64> ids;
                for (int i = 0; i < rows.rows(); ++i) {
                    logged.append(QJsonDocument::fromJson(rows.value(i, 1)).object());
                    ids.append(rows.value(i, 0).toLongLong());
                }
                QList<RealtimeDelivery> batch;
                dispatch(logged, &batch);
                if (!batch.isEmpty() && !m_feed.handOver(std::move(batch)))
                    return true; // stopping: what is left stays in the log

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
                    // Each change's row stands in for the table's under the table's own name, as
                    // the policies refer to it; the names beside it are unlikely column names.
                    rule.check =
                        "SELECT realtime_given.realtime_ordinal FROM jsonb_array_elements($1::jsonb) "
                        "WITH ORDINALITY AS realtime_given(realtime_row, realtime_ordinal) "
                        "CROSS JOIN LATERAL jsonb_populate_record(NULL::" +
                        quoteIdent(schema) + '.' + quoteIdent(table) + ", realtime_given.realtime_row) AS " +
                        quoteIdent(table) + " WHERE " + where;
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

    static bool needsCheck(const Caller &checked, const ReadRule &rule)
    {
        return checked.role != QLatin1String("service_role") && rule.rowSecurity && !rule.check.isEmpty();
    }

    // Which of `rows` the row rules let this caller read (their indexes); one statement run as the
    // caller, however many rows.
    QSet<int> visible(const Caller &checked, const ReadRule &rule, const QJsonArray &rows)
    {
        QSet<int> out;
        if (checked.role == QLatin1String("service_role") || !rule.rowSecurity) {
            for (int i = 0; i < rows.size(); ++i)
                out.insert(i);
            return out;
        }
        if (rule.check.isEmpty())
            return out; // no rule lets this role read any row
        m_feed.m_checks.fetch_add(1);
        m_feed.m_checkThread.store(QThread::currentThreadId());
        try {
            m_conn.rollbackQuietly();
            const QList<PgResult> r = m_conn.pipeline(
                {PgStatement{"BEGIN", {}, false}, callerSettings(checked),
                 PgStatement{rule.check, {QJsonDocument(rows).toJson(QJsonDocument::Compact)}, true},
                 PgStatement{"ROLLBACK", {}, false}});
            for (int i = 0; i < r.at(2).rows(); ++i)
                out.insert(r.at(2).value(i, 0).toInt() - 1);
        } catch (const PgError &e) {
            m_conn.rollbackQuietly();
            if (e.connectionLost())
                throw;
        }
        return out;
    }

    struct Change
    {
        QString type, schema, table;
        qint64 loggedUs = 0; // when the change was committed (or logged), as RealtimeSubscriber::joinedAtUs
        QJsonObject row;  // the one the rules judge: the old one of a delete
        QJsonObject data; // the payload's "data", whole
    };

    static Change changeOf(const QJsonObject &logged)
    {
        Change c;
        c.type = logged.value(QStringLiteral("type")).toString();
        c.schema = logged.value(QStringLiteral("schema")).toString();
        c.table = logged.value(QStringLiteral("table")).toString();
        c.loggedUs = logged.value(QStringLiteral("logged_us")).toInteger();
        const bool deleted = c.type == QLatin1String("DELETE");
        c.row = logged.value(deleted ? QStringLiteral("old_record") : QStringLiteral("record")).toObject();
        c.data = QJsonObject{
            {QStringLiteral("type"), c.type},
            {QStringLiteral("schema"), c.schema},
            {QStringLiteral("table"), c.table},
            {QStringLiteral("commit_timestamp"), logged.value(QStringLiteral("commit_timestamp"))},
            {QStringLiteral("columns"), logged.value(QStringLiteral("columns"))},
            {QStringLiteral("errors"), QJsonValue()}};
        if (!deleted)
            c.data.insert(QStringLiteral("record"), logged.value(QStringLiteral("record")));
        if (c.type != QLatin1String("INSERT"))
            c.data.insert(QStringLiteral("old_record"), logged.value(QStringLiteral("old_record")));
        return c;
    }

    // Decides who sees each of `logged` (in order): the subscribers' bindings and filters here,
    // then their row rules in one statement per caller and table for the whole batch, however
    // many changes and subscribers; each change's payload is written once per role.
    void dispatch(const QList<QJsonObject> &logged, QList<RealtimeDelivery> *out)
    {
        struct Wanted
        {
            int change;
            const Candidate *candidate;
            QJsonArray ids;
            QByteArray key; // of the verdict
        };
        struct Group // the changes of one table one caller waits a verdict for
        {
            Caller checked;
            QString schema, table;
            QList<int> changes;
            QSet<int> seen;
        };
        QList<Change> changes;
        changes.reserve(logged.size());
        QHash<QString, QList<Candidate>> candidatesOf; // by schema, table and type
        QList<Wanted> wanted;
        QHash<QByteArray, Group> groups; // by verdict key and table
        for (const QJsonObject &l : logged) {
            changes.append(changeOf(l));
            const Change &c = changes.last();
            const int index = int(changes.size() - 1);
            const QString tableKey = c.schema + QLatin1Char('.') + c.table;
            const QString listKey = tableKey + QLatin1Char(' ') + c.type;
            auto cit = candidatesOf.find(listKey);
            if (cit == candidatesOf.end()) {
                cit = candidatesOf.insert(listKey, m_feed.candidates(c.schema, c.table, c.type));
                for (Candidate &cand : *cit)
                    cand.readable = readRule(cand.subscriber.caller.role, c.schema, c.table).columns;
            }
            for (const Candidate &cand : std::as_const(*cit)) {
                // Committed before the channel joined, read after it only because the feed lagged.
                if (c.loggedUs < cand.subscriber.joinedAtUs)
                    continue;
                if (cand.readable.isEmpty())
                    continue; // the role may read nothing of this table
                // Column rights hide columns from filters as much as from the payload.
                const QJsonArray ids =
                    cand.subscriber.index->matches(c.schema, c.table, c.type, c.row, cand.readable);
                if (ids.isEmpty())
                    continue;
                const Caller checked = checkedAs(cand.subscriber.caller);
                const QByteArray key = verdictKey(checked) + '\n' + tableKey.toUtf8();
                Group &g = groups[key];
                if (g.changes.isEmpty() && g.seen.isEmpty()) {
                    g.checked = checked;
                    g.schema = c.schema;
                    g.table = c.table;
                }
                if (g.seen.contains(index)) {
                    m_feed.m_shared.fetch_add(1);
                } else {
                    g.seen.insert(index);
                    g.changes.append(index);
                }
                wanted.append(Wanted{index, &cand, ids, key});
            }
        }
        if (wanted.isEmpty())
            return;
        QHash<QByteArray, QSet<int>> passed; // by verdict key: the changes that passed
        const auto pass = [&](const QByteArray &key, const QSet<int> &ordinals) {
            const Group &g = *groups.constFind(key);
            QSet<int> &ok = passed[key];
            for (int at : ordinals)
                if (at >= 0 && at < g.changes.size())
                    ok.insert(g.changes.at(at));
        };
        // The callers whose rules the database must judge go in one pipeline, a round trip for
        // many of them (up to kPipelineBytes of rows). Should one fail, each is asked on its own.
        struct Asked
        {
            QByteArray key;
            QByteArray rows;
        };
        QList<Asked> asked;
        qsizetype askedBytes = 0;
        const auto askAll = [&] {
            QList<PgStatement> statements;
            for (const Asked &a : std::as_const(asked)) {
                const Group &g = *groups.constFind(a.key);
                statements += {PgStatement{"BEGIN", {}, false}, callerSettings(g.checked),
                               PgStatement{readRule(g.checked.role, g.schema, g.table).check, {a.rows}, true},
                               PgStatement{"ROLLBACK", {}, false}};
            }
            QList<PgResult> results;
            try {
                m_conn.rollbackQuietly();
                results = m_conn.pipeline(statements);
                m_feed.m_checks.fetch_add(asked.size());
                m_feed.m_checkThread.store(QThread::currentThreadId());
            } catch (const PgError &e) {
                m_conn.rollbackQuietly();
                if (e.connectionLost())
                    throw;
                results.clear();
            }
            for (qsizetype k = 0; k < asked.size(); ++k) {
                const Group &g = *groups.constFind(asked.at(k).key);
                QSet<int> ordinals;
                if (results.size() != asked.size() * 4) {
                    ordinals = visible(g.checked, readRule(g.checked.role, g.schema, g.table),
                                       QJsonDocument::fromJson(asked.at(k).rows).array());
                } else {
                    const PgResult &r = results.at(k * 4 + 2);
                    for (int i = 0; i < r.rows(); ++i)
                        ordinals.insert(r.value(i, 0).toInt() - 1);
                }
                pass(asked.at(k).key, ordinals);
            }
            asked.clear();
            askedBytes = 0;
        };
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            const ReadRule &rule = readRule(it->checked.role, it->schema, it->table);
            QJsonArray rows;
            for (int i : it->changes)
                rows.append(changes.at(i).row);
            // A statement's first run prepares it, once: alone, not once per caller in the pipeline.
            if (!needsCheck(it->checked, rule) || !m_preparedChecks.contains(rule.check)) {
                pass(it.key(), visible(it->checked, rule, rows));
                if (needsCheck(it->checked, rule))
                    m_preparedChecks.insert(rule.check);
                continue;
            }
            asked.append(Asked{it.key(), QJsonDocument(rows).toJson(QJsonDocument::Compact)});
            askedBytes += asked.last().rows.size();
            if (askedBytes >= kPipelineBytes)
                askAll();
        }
        if (!asked.isEmpty())
            askAll();
        QHash<QPair<int, QString>, QString> payloads; // one per change and role
        for (const Wanted &w : std::as_const(wanted)) {
            if (!passed.value(w.key).contains(w.change))
                continue;
            const Change &c = changes.at(w.change);
            const QString &role = w.candidate->subscriber.caller.role;
            auto p = payloads.constFind({w.change, role});
            if (p == payloads.constEnd())
                p = payloads.insert(
                    {w.change, role},
                    QString::fromUtf8(
                        QJsonDocument(payloadFor(readRule(role, c.schema, c.table).columns, c.data))
                            .toJson(QJsonDocument::Compact)));
            out->append(RealtimeDelivery{w.candidate->client, w.candidate->topic,
                                         w.candidate->subscriber.version, w.ids, *p});
        }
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
    QSet<QByteArray> m_preparedChecks; // check statements this connection has run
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
    {
        QMutexLocker lock(&m_flowMutex);
        m_stopping = false;
        m_inFlight = 0;
        ++m_generation;
    }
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
    {
        // A worker waiting for room gives up, or it would wait on this thread forever.
        QMutexLocker lock(&m_flowMutex);
        m_stopping = true;
        m_flow.wakeAll();
    }
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_worker = nullptr;
}

bool RealtimeFeed::handOver(QList<RealtimeDelivery> batch)
{
    QMutexLocker lock(&m_flowMutex);
    while (m_inFlight >= kBatchesInFlight && !m_stopping)
        m_flow.wait(&m_flowMutex);
    if (m_stopping)
        return false;
    ++m_inFlight;
    const quint64 generation = m_generation;
    lock.unlock();
    QMetaObject::invokeMethod(
        this,
        [this, generation, batch = std::move(batch)] {
            {
                QMutexLocker lock(&m_flowMutex);
                if (generation != m_generation)
                    return;
            }
            m_deliver(batch);
        },
        Qt::QueuedConnection);
    return true;
}

void RealtimeFeed::delivered()
{
    QMutexLocker lock(&m_flowMutex);
    m_inFlight = std::max(0, m_inFlight - 1);
    m_flow.wakeAll();
}

void RealtimeFeed::subscribe(quint64 client, const QString &topic, const RealtimeSubscriber &subscriber)
{
    RealtimeSubscriber indexed = subscriber;
    indexed.index = std::make_shared<const RealtimeBindingIndex>(subscriber.bindings);
    QMutexLocker lock(&m_mutex);
    m_subscribers.insert({client, topic}, std::move(indexed));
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
        if (it->index->takes(schema, table, type))
            out.append(Candidate{it.key().first, it.key().second, *it});
    return out;
}

RealtimeFeed::Stats RealtimeFeed::stats() const
{
    return Stats{m_checks.load(), m_shared.load(), m_checkThread.load()};
}

} // namespace backend
