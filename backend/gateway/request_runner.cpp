#include "gateway/request_runner.h"

#include "gateway/edge_runtime.h"
#include "gateway/http_connection.h"
#include "gateway/pg.h"
#include "gateway/rest_service.h"

#include <QJsonObject>
#include <algorithm>

namespace backend {

namespace {

// Whom a request is counted against: the service key is the platform's own (its functions are
// bounded before they call); a signed-in user by its id and its address; anyone else by its
// address.
CallerShares::Caller shareCaller(const Caller &caller, const QString &peer)
{
    if (caller.role == QLatin1String("service_role"))
        return {CallerShares::Kind::Service, {}, {}};
    const QString address = clientGroup(peer);
    if (caller.role == QLatin1String("authenticated") && !caller.userId.isEmpty())
        return {CallerShares::Kind::User, caller.userId, address};
    return {CallerShares::Kind::Address, address, address};
}

// Each pool has, besides the connections signed-in users share, those kept for callers not
// signed in.
int keptForSignIn(const GatewayConfig &config)
{
    return std::max(0, config.connectionsKeptForSignIn);
}

// A connection of `pool` for the time of one request.
class Borrowed
{
public:
    explicit Borrowed(DatabasePool &pool) : m_pool(pool), m_db(pool.acquire()) {}
    ~Borrowed() { m_pool.release(m_db); }
    Borrowed(const Borrowed &) = delete;
    Borrowed &operator=(const Borrowed &) = delete;
    Database &db() const { return *m_db; }

private:
    DatabasePool &m_pool;
    Database *m_db;
};

} // namespace

RequestRunner::RequestRunner(const GatewayConfig &config, EdgeRuntime *edge)
    : m_config(config), m_edge(edge), m_keptForSignIn(keptForSignIn(config)),
      m_pool(config.conninfo, std::max(1, config.restConnections) + keptForSignIn(config), Database::Use::Requests,
             config.statementTimeout),
      m_platformPool(config.conninfo, std::max(1, config.platformConnections) + keptForSignIn(config),
                     Database::Use::Platform, config.statementTimeout)
{
    m_workers.setMaxThreadCount(m_pool.size());
    m_workers.setExpiryTimeout(-1);
    // Heavy reads run on the users' connections but those kept for short ones.
    const int users = std::max(1, config.restConnections);
    m_heavyWorkers.setMaxThreadCount(std::max(1, users - std::clamp(config.restReservedForShort, 0, users - 1)));
    m_heavyWorkers.setExpiryTimeout(-1);
    m_platformWorkers.setMaxThreadCount(m_platformPool.size());
    m_platformWorkers.setExpiryTimeout(-1);
    m_edgeWorkers.setMaxThreadCount(std::max(1, config.edgeWorkers) + keptForSignIn(config));
}

RequestRunner::~RequestRunner()
{
    waitForDone();
}

void RequestRunner::waitForDone()
{
    m_workers.waitForDone();
    m_heavyWorkers.waitForDone();
    m_platformWorkers.waitForDone();
    m_edgeWorkers.waitForDone();
}

void RequestRunner::resetConnections()
{
    m_pool.reset();
    m_platformPool.reset();
}

void RequestRunner::setStatementTimeout(std::chrono::milliseconds timeout)
{
    m_pool.setStatementTimeout(timeout);
    m_platformPool.setStatementTimeout(timeout);
}

CallerShares &RequestRunner::shares(Pool pool)
{
    return pool == Pool::Rest ? m_restShares : pool == Pool::Platform ? m_platformShares : m_edgeShares;
}

const CallerShares &RequestRunner::shares(Pool pool) const
{
    return pool == Pool::Rest ? m_restShares : pool == Pool::Platform ? m_platformShares : m_edgeShares;
}

CallerShares::Limits RequestRunner::shareLimits(Pool pool) const
{
    CallerShares::Limits limits;
    limits.waitingPerCaller = m_config.restWaitingPerUser;
    limits.kept = m_config.connectionsKeptForUsers;
    // The pools were made with m_keptForSignIn more; a lowered setting leaves them to everyone.
    limits.keptForSignIn = std::clamp(m_config.connectionsKeptForSignIn, 0, m_keptForSignIn);
    switch (pool) {
    case Pool::Rest:
        limits.size = m_pool.size();
        limits.perCaller = m_config.restConnectionsPerUser;
        limits.perAddress = m_config.restConnectionsPerAddress;
        // Heavy reads leave the connections kept for short ones.
        limits.heavy = m_heavyWorkers.maxThreadCount();
        break;
    case Pool::Platform:
        limits.size = m_platformPool.size();
        limits.perCaller = m_config.platformConnectionsPerUser;
        limits.perAddress = m_config.platformConnectionsPerAddress;
        limits.heavy = limits.size;
        break;
    case Pool::Edge:
        limits.size = m_edgeWorkers.maxThreadCount();
        limits.perCaller = m_config.edgeWorkersPerCaller;
        limits.perAddress = m_config.edgeWorkersPerAddress;
        limits.heavy = limits.size;
        break;
    }
    return limits;
}

void RequestRunner::run(HttpRequest request, RoutedRequest routed, std::function<void(HttpResponse)> done)
{
    Pool pool = Pool::Rest;
    QThreadPool *workers = &m_workers;
    std::function<HttpResponse()> work;
    switch (routed.work) {
    case RoutedRequest::Work::None:
        done(std::move(routed.answer));
        return;
    case RoutedRequest::Work::Rest:
        workers = routed.heavy ? &m_heavyWorkers : &m_workers;
        work = [this, request, path = routed.restPath, caller = routed.caller] {
            return runRest(request, path, caller);
        };
        break;
    case RoutedRequest::Work::Platform:
        pool = Pool::Platform;
        workers = &m_platformWorkers;
        work = [this, platform = std::move(routed.platform)] { return runPlatform(platform); };
        break;
    case RoutedRequest::Work::Edge:
        pool = Pool::Edge;
        workers = &m_edgeWorkers;
        work = [this, request, name = routed.restPath] { return m_edge->forward(request, name); };
        break;
    }
    // Every request takes at most its caller's share of the pool it runs on; the others wait
    // their turn here, holding neither a connection nor a place in the workers' queue.
    const CallerShares::Caller caller = shareCaller(routed.caller, request.peer);
    const bool heavy = routed.heavy;
    auto answer = [this, pool, caller, heavy, done](HttpResponse response) {
        shares(pool).finished(caller, heavy, shareLimits(pool));
        done(std::move(response));
    };
    auto start = [this, workers, work = std::move(work), answer = std::move(answer)]() mutable {
        workers->start([this, work = std::move(work), answer = std::move(answer)]() mutable {
            HttpResponse response = work();
            // The request and its body go now, before the answer says they have.
            work = nullptr;
            QMetaObject::invokeMethod(
                this,
                [answer = std::move(answer), response = std::move(response)]() mutable {
                    answer(std::move(response));
                },
                Qt::QueuedConnection);
        });
    };
    if (!shares(pool).submit(caller, heavy, shareLimits(pool), std::move(start)))
        done(tooMany(pool, caller));
}

HttpResponse RequestRunner::tooMany(Pool pool, const CallerShares::Caller &caller) const
{
    // A user is refused for its own waiting requests, or for its address's.
    const bool account = caller.kind == CallerShares::Kind::User &&
                         shares(pool).waiting(caller) >= m_config.restWaitingPerUser;
    HttpResponse answer = HttpResponse::restError(
        429, QStringLiteral("PGRST429"),
        account ? QStringLiteral("Too many requests at once from this account")
                : QStringLiteral("Too many requests at once from this address"),
        QStringLiteral("At most %1 of a caller's requests wait their turn").arg(m_config.restWaitingPerUser));
    answer.setHeader("Retry-After", HttpResponse::kRetryAfter);
    return answer;
}

HttpResponse RequestRunner::runRest(const HttpRequest &request, const QString &path, const Caller &caller)
{
    const Borrowed connection(m_pool);
    try {
        return RestService(connection.db()).handle(request, path, caller);
    } catch (const std::exception &) {
        // Nothing may escape a worker thread; the connection is started afresh next time.
        connection.db().reset();
        return HttpResponse::restError(500, QStringLiteral("PGRST000"),
                                       QStringLiteral("The request could not be completed"));
    }
}

HttpResponse RequestRunner::runPlatform(const std::function<HttpResponse(Database &)> &work)
{
    const Borrowed connection(m_platformPool);
    try {
        return work(connection.db());
    } catch (const std::exception &e) {
        connection.db().reset();
        const auto *pg = dynamic_cast<const PgError *>(&e);
        const bool unavailable = pg && pg->unavailable();
        HttpResponse r = HttpResponse::json(
            unavailable ? 503 : 500,
            QJsonObject{{QStringLiteral("message"), QStringLiteral("The request could not be completed")}});
        if (unavailable)
            r.setHeader("Retry-After", HttpResponse::kRetryAfter);
        return r;
    }
}

} // namespace backend
