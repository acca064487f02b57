#pragma once
// The local stand-in for a hosted Supabase project: one HTTP server routing /rest/v1, /auth/v1,
// /functions/v1, /storage/v1 and the realtime WebSocket to their services.
#include "gateway/auth_service.h"
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/functions_service.h"
#include "gateway/realtime_service.h"
#include "gateway/rest_service.h"
#include "gateway/storage_service.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <memory>

namespace backend {

class HttpFront;

class Gateway : public QObject
{
    Q_OBJECT
public:
    explicit Gateway(GatewayConfig config, QObject *parent = nullptr);
    ~Gateway() override;

    // Listens on config.host:config.port; returns the bound port, 0 on failure.
    quint16 listen();
    quint16 port() const { return m_port; }

    FunctionsService &functions() { return m_functions; }
    AuthService &auth() { return m_auth; }
    RealtimeService &realtime() { return m_realtime; }
    Database &database() { return m_db; }
    const GatewayConfig &config() const { return m_config; }

    // Forget connections and cached schema, e.g. after the database was recreated.
    void resetConnections();
    // Applies to the timers connections start from now on.
    void setConnectionTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds idle);

    HttpResponse dispatch(const HttpRequest &request);

    // Deletes the accounts whose scheduled deletion is due: once listening starts, then every
    // hour (the timer "account_purge"). Answers how many went, -1 when the database failed.
    int purgeDeletedAccounts();

private:
    friend class HttpFront;
    bool acceptsWebSocket(const HttpRequest &request, HttpResponse *refusal) const;
    // Answers everything but a REST call by an accepted caller, which is handed back through
    // restPath and restCaller to be run by runRest.
    bool answerNow(const HttpRequest &request, HttpResponse *answer, QString *restPath, Caller *restCaller);
    // Runs a REST call on one of the pooled connections; safe on any worker thread.
    HttpResponse dispatchOthers(const HttpRequest &request, QString *restPath, Caller *restCaller);
    HttpResponse runRest(const HttpRequest &request, const QString &path, const Caller &caller);

    GatewayConfig m_config;
    Database m_db;
    DatabasePool m_pool;
    QThreadPool m_workers;
    RestService m_rest;
    AuthService m_auth;
    FunctionsService m_functions;
    StorageService m_storage;
    RealtimeService m_realtime;
    std::unique_ptr<HttpFront> m_front;
    QTimer m_purgeTimer{this};
    quint16 m_port = 0;
};

} // namespace backend
