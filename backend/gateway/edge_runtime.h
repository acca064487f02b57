#pragma once
// The edge-function mode: /functions/v1/<name> is handed to the platform's function runtime (Deno)
// serving deploy/functions, as the hosted platform does, instead of running the SQL function here.
// One Deno process serves every function; it calls back into this gateway's REST and auth APIs.
#include "gateway/config.h"
#include "gateway/http.h"

#include <QProcess>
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

    // Sends the request to the function `name` and answers what it answered; blocking, safe on any
    // thread. A runtime that cannot be reached answers 503.
    HttpResponse forward(const HttpRequest &request, const QString &name) const;

private:
    const GatewayConfig &m_config;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

} // namespace backend
