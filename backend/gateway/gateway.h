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
#include "gateway/request_runner.h"
#include "gateway/routed_request.h"
#include "gateway/storage_service.h"

#include <QObject>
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

    // Routes a request and hands it to the runner: the one way every request is served, by the
    // HTTP front and by tests for requests no client could send. `done` runs on the gateway's
    // thread, at once or when the work has finished.
    void serve(HttpRequest request, std::function<void(HttpResponse)> done);

    // How often memory freed by closed connections was given back to the system.
    quint64 memoryTrims() const;
    // Memory held by request bodies: still arriving, or read whole and not yet answered; of all
    // clients, or of those behind one address.
    qint64 heldBodyBytes() const;
    qint64 heldBodyBytes(const QString &address) const;
    // Requests of a signed-in user, or of the callers not signed in behind an address, waiting
    // for their share of a pool; and the requests running on it.
    using Pool = RequestRunner::Pool;
    qsizetype userRequestsWaiting(const QString &userId, Pool pool = Pool::Rest) const;
    qsizetype addressRequestsWaiting(const QString &address, Pool pool = Pool::Rest) const;
    int requestsRunning(Pool pool) const;
    // Requests of every caller behind an address (its accounts and those not signed in) waiting
    // for the address's part of a pool, and running on it.
    qsizetype requestsWaitingFrom(const QString &address, Pool pool = Pool::Rest) const;
    int requestsRunningFrom(const QString &address, Pool pool = Pool::Rest) const;

    // Deletes the accounts whose scheduled deletion is due: once listening starts, then every
    // hour (the timer "account_purge"). Answers how many went, -1 when the database failed.
    int purgeDeletedAccounts();

private:
    RoutedRequest route(const HttpRequest &request);
    bool isHeavy(const HttpRequest &request) const;
    void startMail();

    GatewayConfig m_config;
    Database m_db;
    AuthService m_auth;
    FunctionsService m_functions;
    StorageService m_storage;
    std::unique_ptr<EdgeRuntime> m_edge;
    std::unique_ptr<MailSender> m_mail;
    RealtimeService m_realtime;
    RequestRunner m_runner;
    std::unique_ptr<HttpFront> m_front;
    QTimer m_purgeTimer{this};
    quint16 m_port = 0;
};

} // namespace backend
