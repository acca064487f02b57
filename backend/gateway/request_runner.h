#pragma once
// Runs routed requests: REST on its own connections (heavy reads on fewer threads, so short ones
// always find one), auth, functions and storage on theirs, and the edge runtime's functions on
// threads that hold no connection. Each pool is shared by caller and by address (CallerShares): the
// requests past a caller's share, or its address's, wait their turn here, and past a bound of
// waiting ones are answered 429. Each pool has a few connections more than signed-in users may
// take, kept for callers not signed in.
// Used on the thread that accepts connections; the work runs on worker threads.
#include "gateway/caller_shares.h"
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/http.h"
#include "gateway/routed_request.h"

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <functional>

namespace backend {

class EdgeRuntime;

class RequestRunner : public QObject
{
public:
    enum class Pool { Rest, Platform, Edge };

    // `config` is read at each request (its limits may change); `edge` may be null when the
    // functions are not handed to a runtime, and must outlive the workers (waitForDone()).
    RequestRunner(const GatewayConfig &config, EdgeRuntime *edge);
    ~RequestRunner() override;

    // Answers a routed request: at once when it needs no pool, otherwise on a worker once its
    // caller's share of the pool allows. `done` runs on this object's thread, after the request
    // and its body were let go.
    void run(HttpRequest request, RoutedRequest routed, std::function<void(HttpResponse)> done);

    // Requests waiting for their caller's share of a pool, and those running on it.
    qsizetype requestsWaiting(Pool pool, const CallerShares::Caller &caller) const
    {
        return shares(pool).waiting(caller);
    }
    int requestsRunning(Pool pool) const { return shares(pool).running(); }
    // Of all callers behind one address (IPv6 by its /64), signed in or not.
    qsizetype addressRequestsWaiting(Pool pool, const QString &address) const
    {
        return shares(pool).addressWaiting(address);
    }
    int addressRequestsRunning(Pool pool, const QString &address) const
    {
        return shares(pool).addressRunning(address);
    }

    // Forget the pools' connections (they start afresh at their next use).
    void resetConnections();
    void setStatementTimeout(std::chrono::milliseconds timeout);
    // Returns once no work is running on any pool.
    void waitForDone();

private:
    HttpResponse runRest(const HttpRequest &request, const QString &path, const Caller &caller);
    HttpResponse runPlatform(const std::function<HttpResponse(Database &)> &work);
    HttpResponse tooMany(Pool pool, const CallerShares::Caller &caller) const;
    CallerShares &shares(Pool pool);
    const CallerShares &shares(Pool pool) const;
    CallerShares::Limits shareLimits(Pool pool) const;

    const GatewayConfig &m_config;
    EdgeRuntime *m_edge;
    int m_keptForSignIn; // connections each pool has besides the users'
    DatabasePool m_pool;
    DatabasePool m_platformPool;
    QThreadPool m_workers;      // REST, as many threads as connections
    QThreadPool m_heavyWorkers; // REST with many embeds, fewer threads
    QThreadPool m_platformWorkers;
    // Requests waiting on the edge-function runtime hold no database connection: the functions
    // call back into REST and auth, which must never wait for them.
    QThreadPool m_edgeWorkers;
    // Requests running and waiting by caller, on each pool.
    CallerShares m_restShares;
    CallerShares m_platformShares;
    CallerShares m_edgeShares;
};

} // namespace backend
