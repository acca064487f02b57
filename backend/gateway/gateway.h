#pragma once
// The local stand-in for a hosted Supabase project: one HTTP server routing /rest/v1, /auth/v1,
// /functions/v1, /storage/v1 and the realtime WebSocket to their services.
#include "gateway/auth_service.h"
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/edge_runtime.h"
#include "gateway/functions_service.h"
#include "gateway/http_front.h"
#include "gateway/mail_sender.h"
#include "gateway/realtime_service.h"
#include "gateway/rest_service.h"
#include "gateway/storage_service.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace backend {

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
    // The edge-function runtime, when the functions are handed to it.
    EdgeRuntime *edgeRuntime() { return m_edge.get(); }
    // The outbox's sender, once listening with a mail server configured.
    MailSender *mailSender() { return m_mail.get(); }
    // Another mail server from now on (none: mails stay queued); the runtime that sends starts
    // again with it.
    void setMail(const MailSettings &mail);
    Database &database() { return m_db; }
    const GatewayConfig &config() const { return m_config; }

    // Forget connections and cached schema, e.g. after the database was recreated.
    void resetConnections();
    // Applies to the timers connections start from now on.
    void setConnectionTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds idle);
    // Applies to database connections from their next start (the pools start afresh).
    void setStatementTimeout(std::chrono::milliseconds timeout);
    // Changes the settings that are read at each use (limits of the HTTP front and realtime).
    void adjustConfig(const std::function<void(GatewayConfig &)> &change) { change(m_config); }

    HttpResponse dispatch(const HttpRequest &request);

    // How often memory freed by closed connections was given back to the system.
    quint64 memoryTrims() const;
    // Memory held by request bodies: still arriving, or read whole and not yet answered; of all
    // clients, or of those behind one address.
    qint64 heldBodyBytes() const;
    qint64 heldBodyBytes(const QString &address) const;
    // Requests of a signed-in user, or of the callers not signed in behind an address, waiting
    // for their share of a pool; and the requests running on it.
    using Pool = HttpFront::Pool;
    qsizetype userRequestsWaiting(const QString &userId, Pool pool = Pool::Rest) const;
    qsizetype addressRequestsWaiting(const QString &address, Pool pool = Pool::Rest) const;
    int requestsRunning(Pool pool) const;

    // Deletes the accounts whose scheduled deletion is due: once listening starts, then every
    // hour (the timer "account_purge"). Answers how many went, -1 when the database failed.
    int purgeDeletedAccounts();

private:
    friend class HttpFront;
    // Where a request is served: answered at once (refusals), or work for a worker thread with a
    // database connection of its own.
    struct Routed
    {
        enum class Work { None, Rest, Platform, Edge } work = Work::None;
        HttpResponse answer;
        QString restPath; // or the function's name for Edge
        Caller caller; // for REST, functions and storage
        bool heavy = false; // a REST read with many embeds: kept off the connections for short ones
        std::function<HttpResponse(Database &)> platform;
    };
    bool acceptsWebSocket(const HttpRequest &request, HttpResponse *refusal) const;
    Routed route(const HttpRequest &request);
    // Run a routed request on one of the pooled connections; safe on any worker thread.
    HttpResponse runRest(const HttpRequest &request, const QString &path, const Caller &caller);
    HttpResponse runPlatform(const std::function<HttpResponse(Database &)> &work);
    HttpResponse runEdge(const HttpRequest &request, const QString &name);
    bool isHeavy(const HttpRequest &request) const;
    void startMail();

    GatewayConfig m_config;
    Database m_db;
    DatabasePool m_pool;
    DatabasePool m_platformPool;
    QThreadPool m_workers;      // REST, as many threads as connections
    QThreadPool m_heavyWorkers; // REST with many embeds, fewer threads
    QThreadPool m_platformWorkers;
    // Requests waiting on the edge-function runtime hold no database connection: the functions
    // call back into REST and auth, which must never wait for them.
    QThreadPool m_edgeWorkers;
    RestService m_rest;
    AuthService m_auth;
    FunctionsService m_functions;
    StorageService m_storage;
    std::unique_ptr<EdgeRuntime> m_edge;
    std::unique_ptr<MailSender> m_mail;
    RealtimeService m_realtime;
    std::unique_ptr<HttpFront> m_front;
    QTimer m_purgeTimer{this};
    quint16 m_port = 0;
};

} // namespace backend
