#include "gateway/gateway.h"

#include "gateway/caller.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <memory>

namespace backend {

namespace {

constexpr auto kRealtimePath = "/realtime/v1/websocket";

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

HttpRequest convert(const QHttpServerRequest &r)
{
    HttpRequest out;
    out.method = methodName(r.method());
    out.path = r.url().path(QUrl::FullyDecoded);
    out.query = HttpRequest::parseQuery(r.url().query(QUrl::FullyEncoded).toUtf8());
    for (const auto &h : r.headers())
        out.headers.append({h.first.toLower(), h.second});
    out.body = r.body();
    return out;
}

HttpResponse keyRefusal(CallerError e)
{
    if (e == CallerError::MissingKey)
        return HttpResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                             {QStringLiteral("hint"),
                              QStringLiteral("No `apikey` request header or url param was found.")}});
    return HttpResponse::json(
        401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                         {QStringLiteral("hint"),
                          QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}});
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The whole answer as one write.
QByteArray serialize(const HttpResponse &r)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    bool hasType = false;
    for (const auto &h : r.headers) {
        out += h.first + ": " + h.second + "\r\n";
        hasType = hasType || h.first.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    const bool noBody = r.status == 204 || r.status == 304;
    if (!noBody) {
        if (!hasType && !r.body.isEmpty())
            out += "Content-Type: application/octet-stream\r\n";
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    }
    out += "\r\n";
    if (!noBody)
        out += r.body;
    return out;
}

} // namespace

class HttpFront : public QAbstractHttpServer
{
public:
    explicit HttpFront(Gateway &gateway) : m_gateway(gateway) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        HttpRequest req = convert(request);
        if (req.path == QLatin1String(kRealtimePath) &&
            request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            // Realtime frames are small, separate writes: without this one can wait ~40 ms for
            // the peer's delayed acknowledgement of the previous one. (HTTP answers are written
            // in pieces and do better with coalescing.)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            HttpResponse refusal;
            if (m_gateway.acceptsWebSocket(req, &refusal))
                return true; // answered by the WebSocket upgrade
            write(request, socket, refusal);
            return true;
        }
        // Answers leave in the order the requests came on this connection, whichever finishes first.
        if (!m_queues.contains(socket))
            connect(socket, &QObject::destroyed, this, [this, socket] { m_queues.remove(socket); });
        auto pending = std::make_shared<Pending>();
        m_queues[socket].append(pending);
        QString restPath;
        Caller caller;
        if (m_gateway.answerNow(req, &pending->response, &restPath, &caller)) {
            pending->done = true;
            flush(socket);
            return true;
        }
        QPointer<QTcpSocket> target(socket);
        m_gateway.m_workers.start([this, target, pending, req = std::move(req), restPath, caller] {
            HttpResponse response = m_gateway.runRest(req, restPath, caller);
            QMetaObject::invokeMethod(
                this,
                [this, target, pending, response = std::move(response)] {
                    pending->response = response;
                    pending->done = true;
                    if (target)
                        flush(target.data());
                },
                Qt::QueuedConnection);
        });
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        write(request, socket,
              HttpResponse::json(404, QJsonObject{{QStringLiteral("message"),
                                                   QStringLiteral("no Route matched with those values")}}));
    }

private:
    struct Pending
    {
        HttpResponse response;
        bool done = false;
    };

    void flush(QTcpSocket *socket)
    {
        auto it = m_queues.find(socket);
        if (it == m_queues.end())
            return;
        QList<std::shared_ptr<Pending>> &queue = it.value();
        QByteArray out;
        while (!queue.isEmpty() && queue.first()->done)
            out += serialize(queue.takeFirst()->response);
        if (!out.isEmpty())
            socket->write(out);
    }

    void write(const QHttpServerRequest &request, QTcpSocket *socket, const HttpResponse &r)
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(r.status));
        bool hasType = false;
        for (const auto &h : r.headers) {
            responder.writeHeader(h.first, h.second);
            hasType = hasType || h.first.compare("content-type", Qt::CaseInsensitive) == 0;
        }
        const bool noBody = r.status == 204 || r.status == 304;
        if (!noBody) {
            if (!hasType && !r.body.isEmpty())
                responder.writeHeader("Content-Type", "application/octet-stream");
            responder.writeHeader("Content-Length", QByteArray::number(r.body.size()));
        }
        responder.writeBody(noBody ? QByteArray() : r.body);
    }

    Gateway &m_gateway;
    QHash<QTcpSocket *, QList<std::shared_ptr<Pending>>> m_queues;
};

Gateway::Gateway(GatewayConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_db(m_config.conninfo),
      m_pool(m_config.conninfo, m_config.restConnections), m_rest(m_db), m_auth(m_config, m_db),
      m_functions(m_db, m_auth), m_storage(m_config, m_db), m_realtime(m_config, m_db, m_config.conninfo)
{
    m_workers.setMaxThreadCount(m_pool.size());
    m_workers.setExpiryTimeout(-1);
    m_front = std::make_unique<HttpFront>(*this);
    connect(m_front.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_front->hasPendingWebSocketConnections())
            m_realtime.accept(m_front->nextPendingWebSocketConnection());
    });
}

Gateway::~Gateway()
{
    m_workers.waitForDone();
    m_realtime.reset();
    m_front.reset();
}

quint16 Gateway::listen()
{
    m_port = m_front->listen(m_config.host, m_config.port);
    return m_port;
}

void Gateway::resetConnections()
{
    m_realtime.reset();
    m_db.reset();
    m_pool.reset();
}

bool Gateway::acceptsWebSocket(const HttpRequest &request, HttpResponse *refusal) const
{
    const CallerCheck key =
        resolveCaller(m_config, request.queryValue(QStringLiteral("apikey")).toUtf8(), {});
    if (key.error != CallerError::None) {
        *refusal = HttpResponse::json(
            401, QJsonObject{{QStringLiteral("error"), QStringLiteral("API key is missing")}});
        return false;
    }
    const QString vsn = request.queryValue(QStringLiteral("vsn"));
    if (!vsn.isEmpty() && vsn != QLatin1String("1.0.0") && vsn != QLatin1String("2.0.0")) {
        *refusal = HttpResponse::json(
            400, QJsonObject{{QStringLiteral("error"), QStringLiteral("unsupported vsn")}});
        return false;
    }
    return true;
}

HttpResponse Gateway::dispatch(const HttpRequest &request)
{
    HttpResponse answer;
    QString restPath;
    Caller caller;
    if (answerNow(request, &answer, &restPath, &caller))
        return answer;
    return m_rest.handle(request, restPath, caller);
}

HttpResponse Gateway::runRest(const HttpRequest &request, const QString &path, const Caller &caller)
{
    Database *db = m_pool.acquire();
    struct Release
    {
        DatabasePool &pool;
        Database *db;
        ~Release() { pool.release(db); }
    } release{m_pool, db};
    try {
        return RestService(*db).handle(request, path, caller);
    } catch (const std::exception &) {
        // Nothing may escape a worker thread; the connection is started afresh next time.
        db->reset();
        return HttpResponse::restError(500, QStringLiteral("PGRST000"),
                                       QStringLiteral("The request could not be completed"));
    }
}

bool Gateway::answerNow(const HttpRequest &request, HttpResponse *answer, QString *restPath,
                        Caller *restCaller)
{
    *answer = dispatchOthers(request, restPath, restCaller);
    return restPath->isNull();
}

HttpResponse Gateway::dispatchOthers(const HttpRequest &request, QString *restPath, Caller *restCaller)
{
    if (request.body.size() > m_config.maxBodyBytes)
        return HttpResponse::restError(
            413, QStringLiteral("PGRST413"), QStringLiteral("Request body too large"),
            QStringLiteral("The body is larger than %1 bytes").arg(m_config.maxBodyBytes));
    const QString &path = request.path;
    auto serviceFor = [&](const char *prefix) -> std::optional<QString> {
        const QString p = QLatin1String(prefix);
        if (path.startsWith(p))
            return path.mid(p.size());
        return std::nullopt;
    };
    if (auto rest = serviceFor("/auth/v1/"))
        return m_auth.handle(request, *rest);
    if (auto rest = serviceFor("/storage/v1/object/public/")) {
        return m_storage.handle(request, QStringLiteral("object/public/") + *rest, nullptr);
    }
    const CallerCheck check =
        resolveCaller(m_config, request.header("apikey"), request.header("authorization"));
    const bool isFunctions = path.startsWith(QLatin1String("/functions/v1/"));
    const bool isStorage = path.startsWith(QLatin1String("/storage/v1/"));
    if (check.error == CallerError::MissingKey || check.error == CallerError::InvalidKey)
        return keyRefusal(check.error);
    if (check.error != CallerError::None) {
        const bool expired = check.error == CallerError::ExpiredJwt;
        if (isFunctions)
            return HttpResponse::json(
                401, QJsonObject{{QStringLiteral("code"), 401},
                                 {QStringLiteral("message"), QStringLiteral("Invalid JWT")}});
        if (isStorage)
            return HttpResponse::json(
                400, QJsonObject{{QStringLiteral("statusCode"), QStringLiteral("403")},
                                 {QStringLiteral("code"), QStringLiteral("InvalidJWT")},
                                 {QStringLiteral("error"), QStringLiteral("Unauthorized")},
                                 {QStringLiteral("message"), expired ? QStringLiteral("jwt expired")
                                                                     : QStringLiteral("invalid signature")}});
        HttpResponse r = HttpResponse::restError(
            401, expired ? QStringLiteral("PGRST303") : QStringLiteral("PGRST301"),
            expired ? QStringLiteral("JWT expired") : QStringLiteral("JWSError JWSInvalidSignature"));
        if (expired)
            r.setHeader("WWW-Authenticate",
                        "Bearer error=\"invalid_token\", error_description=\"JWT expired\"");
        return r;
    }
    if (auto rest = serviceFor("/rest/v1/")) {
        *restPath = rest->isNull() ? QString(QLatin1String("")) : *rest;
        *restCaller = check.caller;
        return {};
    }
    if (auto rest = serviceFor("/functions/v1/"))
        return m_functions.handle(request, *rest, check.caller);
    if (auto rest = serviceFor("/storage/v1/"))
        return m_storage.handle(request, *rest, &check.caller);
    return HttpResponse::json(
        404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}

} // namespace backend
