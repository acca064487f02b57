#pragma once
// The edge-function mode: /functions/v1/<name> is handed to the platform's function runtime (Deno)
// serving deploy/functions, as the hosted platform does, instead of running the SQL function here.
// One Deno process serves every function; it calls back into this gateway's REST and auth APIs.
// A runtime that ends on its own is started again; meanwhile functions answer 503.
#include "gateway/config.h"
#include "gateway/http.h"

#include <QObject>
#include <QProcess>
#include <atomic>
#include <memory>

namespace backend {

class EdgeRuntime
{
public:
    explicit EdgeRuntime(const GatewayConfig &config) : m_config(config) {}
    ~EdgeRuntime();

    // Starts the runtime for a gateway listening on gatewayPort and waits until it serves; false
    // (with a warning) when it did not come up in time.
    bool start(quint16 gatewayPort);
    void stop();

    // The runtime's process id, 0 when none runs.
    qint64 processId() const;

    // Sends the request to the function `name` and answers what it answered; blocking, safe on any
    // thread. A runtime that cannot be reached answers 503.
    HttpResponse forward(const HttpRequest &request, const QString &name) const;

private:
    // A new runtime process (the one before stopped); false when it cannot be started.
    bool launch();
    // Takes the port from the runtime's "listening on" line once written.
    bool readPort();
    void restart();

    const GatewayConfig &m_config;
    QObject m_context; // lives on the gateway's thread, where the process is watched
    std::unique_ptr<QProcess> m_process;
    std::atomic<quint16> m_port{0};
    quint16 m_gatewayPort = 0;
    bool m_keepRunning = false; // started once: a runtime that ends is started again
};

} // namespace backend
