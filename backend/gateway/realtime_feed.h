#pragma once
// The change feed behind realtime: listens for realtime.publish_change() notifications, reads
// the change log in order, decides per subscriber whether its row rules let it see each change,
// and hands the deliveries to the thread that owns the sockets. It runs on its own thread, so
// checks never hold up connections, and reconnects by itself when the database goes away.
#include "gateway/database.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

namespace backend {

struct RealtimeBinding
{
    qint64 id = 0;
    QJsonObject requested;
    QString event, schema, table;
    QString filterColumn, filterOp;
    QStringList filterValues;
};

// One joined channel as the feed sees it. `version` changes with its caller.
struct RealtimeSubscriber
{
    Caller caller;
    QList<RealtimeBinding> bindings;
    quint64 version = 0;
};

// A change for one channel: the postgres_changes payload ({"ids": [...], "data": {...}}).
struct RealtimeDelivery
{
    quint64 client = 0;
    QString topic;
    quint64 version = 0;
    QJsonObject payload;
};

class RealtimeFeed : public QObject
{
    Q_OBJECT
public:
    // `deliver` runs on the thread that made the feed, once per batch of changes, in order.
    RealtimeFeed(QByteArray conninfo, std::function<void(const QList<RealtimeDelivery> &)> deliver,
                 QObject *parent = nullptr);
    ~RealtimeFeed() override;

    // Starts the feed's thread and waits for its first connection; changes logged before it are
    // dropped (nobody was there to see them). Later starts while running do nothing.
    void start();
    // Stops listening and the thread (the database was replaced, or the gateway ends).
    void stop();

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
    };
    // The subscribers with a binding on this table and event (filters are judged later).
    QList<Candidate> candidates(const QString &schema, const QString &table, const QString &type) const;

    QByteArray m_conninfo;
    std::function<void(const QList<RealtimeDelivery> &)> m_deliver;
    QThread m_thread;
    Worker *m_worker = nullptr;
    mutable QMutex m_mutex;
    QHash<QPair<quint64, QString>, RealtimeSubscriber> m_subscribers;
    std::atomic<quint64> m_checks{0};
    std::atomic<quint64> m_shared{0};
    std::atomic<Qt::HANDLE> m_checkThread{nullptr};
};

} // namespace backend
