#pragma once
// The change feed behind realtime: listens for realtime.publish_change() notifications, reads
// the change log in order, decides per subscriber whether its row rules let it see each change,
// and hands the deliveries to the thread that owns the sockets. It runs on its own thread, so
// checks never hold up connections, and reconnects by itself when the database goes away.
#include "gateway/database.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

namespace backend {

struct RealtimeBinding
{
    qint64 id = 0;
    QJsonObject requested;
    QString event, schema, table;
    QString filterColumn, filterOp;
    QStringList filterValues;
};

// A channel's bindings arranged so that a change meets only those that may fit it: by schema,
// table and event (each possibly `*`), and within those, the eq and in filters by the value
// they want. Matching a change costs a few lookups however many bindings the channel holds.
class RealtimeBindingIndex
{
public:
    explicit RealtimeBindingIndex(const QList<RealtimeBinding> &bindings);
    // Whether any binding takes changes of this kind, whatever their rows.
    bool takes(const QString &schema, const QString &table, const QString &type) const;
    // The ids of the bindings `row` fits, in the order they were asked for; filters on a column
    // not in `readable` fit nothing.
    QJsonArray matches(const QString &schema, const QString &table, const QString &type,
                       const QJsonObject &row, const QSet<QString> &readable) const;

private:
    struct Group // the bindings of one schema and event on a table
    {
        QString schema, event;
        QList<qint64> unfiltered;
        QHash<QString, QHash<QString, QList<qint64>>> equal; // by column, then wanted value
        QList<RealtimeBinding> other;                        // filters judged one by one
    };
    static bool fits(const Group &g, const QString &schema, const QString &type);
    QHash<QString, QList<Group>> m_byTable; // "*" for bindings on every table
};

// One joined channel as the feed sees it. `version` changes with its caller.
struct RealtimeSubscriber
{
    Caller caller;
    QList<RealtimeBinding> bindings;
    quint64 version = 0;
    // When the channel joined (microseconds since the epoch, on the clock the database stamps
    // changes with): changes committed before it are not the channel's, however late the feed reads
    // them.
    qint64 joinedAtUs = 0;
    std::shared_ptr<const RealtimeBindingIndex> index; // of `bindings`, made by subscribe()
};

// A change for one channel: the postgres_changes payload is {"ids": ids, "data": data}, where
// `data` is the change as the channel's role may see it, written once for all who share it.
struct RealtimeDelivery
{
    quint64 client = 0;
    QString topic;
    quint64 version = 0;
    QJsonArray ids;
    QString data;
};

class RealtimeFeed : public QObject
{
    Q_OBJECT
public:
    // `deliver` runs on the feed's own thread affinity (where it lives), once per batch of changes,
    // in order; delivered() tells the feed when a batch has been sent. Batches handed over and
    // not yet sent are at most kBatchesInFlight: the change log waits meanwhile, so the memory a
    // burst takes stays bounded however slowly the sockets drain.
    static constexpr int kBatchesInFlight = 2;
    RealtimeFeed(QByteArray conninfo, std::function<void(const QList<RealtimeDelivery> &)> deliver,
                 QObject *parent = nullptr);
    ~RealtimeFeed() override;

    // Starts the feed's thread and waits for its first connection; changes logged before it are
    // dropped (nobody was there to see them). Later starts while running do nothing.
    void start();
    // Stops listening and the thread (the database was replaced, or the gateway ends).
    void stop();

    // A batch given to `deliver` has been sent (or dropped); on the feed's thread affinity.
    void delivered();

    // Who follows what; any thread.
    void subscribe(quint64 client, const QString &topic, const RealtimeSubscriber &subscriber);
    void unsubscribe(quint64 client, const QString &topic);
    void unsubscribeAll(quint64 client);

    struct Stats
    {
        quint64 checks = 0;         // row-rule checks run against the database
        quint64 sharedVerdicts = 0; // subscribers answered by a check already run for the change
        Qt::HANDLE checkThread = nullptr;
    };
    Stats stats() const;

private:
    class Worker;
    friend class Worker;

    struct Candidate
    {
        quint64 client;
        QString topic;
        RealtimeSubscriber subscriber;
        QSet<QString> readable = {}; // the columns of the change's table its role may read
    };
    // The subscribers with a binding on this table and event (filters are judged later).
    QList<Candidate> candidates(const QString &schema, const QString &table, const QString &type) const;
    // From the worker: waits for room, then posts the batch; false once the feed stops.
    bool handOver(QList<RealtimeDelivery> batch);

    QByteArray m_conninfo;
    std::function<void(const QList<RealtimeDelivery> &)> m_deliver;
    QThread m_thread;
    Worker *m_worker = nullptr;
    mutable QMutex m_mutex;
    QHash<QPair<quint64, QString>, RealtimeSubscriber> m_subscribers;
    QMutex m_flowMutex;
    QWaitCondition m_flow;
    int m_inFlight = 0;
    bool m_stopping = false;
    quint64 m_generation = 0; // a batch posted before a restart is not delivered after it
    std::atomic<quint64> m_checks{0};
    std::atomic<quint64> m_shared{0};
    std::atomic<Qt::HANDLE> m_checkThread{nullptr};
};

} // namespace backend
