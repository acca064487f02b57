#pragma once
// The gateway's HTTP/1.1 server: accepts connections, serves their requests through the
// gateway (its one request path, Gateway::serve), and hands realtime WebSocket requests over to
// realtime's own thread once their head has arrived and their key is accepted.
#include "gateway/http.h"
#include "gateway/http_request_parser.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <functional>

namespace backend {

class Gateway;
class HttpConnection;
struct GatewayConfig;

class HttpFront : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr char kRealtimePath[] = "/realtime/v1/websocket";
    // A WebSocket request's head is a few hundred bytes.
    static constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;

    explicit HttpFront(Gateway &gateway);
    ~HttpFront() override;

    const GatewayConfig &config() const;
    HttpLimits limits() const;
    // Answers a request through the gateway, its body counted as held until then; `done` runs on
    // this thread, at once or when a worker has finished.
    void serve(HttpRequest request, std::function<void(HttpResponse)> done);
    // Takes over a connection whose first request is for the realtime path: `read` holds what
    // was read of it, the whole head (or more than a head may take) and perhaps frames; `peer`
    // is its client's address as accepted.
    void upgrade(int fd, QByteArray read, const QString &peer);
    // Memory held by request bodies and unsent answers, over all connections and from one
    // address (as clientGroup() names it): bodies still arriving, those of requests read whole
    // that wait for their turn or their answer, and answers not yet taken by their client.
    // Connections report theirs; serve() counts the rest.
    qint64 heldBodyBytes() const { return m_heldBodyBytes; }
    qint64 heldBodyBytes(const QString &address) const { return m_heldBodyPerAddress.value(address); }
    void addHeldBodyBytes(const QString &address, qint64 delta);
    // `connection` holds back a request until what is held goes down: it is resumed then.
    void waitForRoom(HttpConnection *connection);
    // A connection closed: what it freed goes back to the system a little later.
    void released();
    quint64 memoryTrims() const { return m_memoryTrims; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    // Answers 503 and closes: too few descriptors are left for another connection.
    void refuseBusy(int fd, const QString &peer);

    void socketEnded(const QString &address);

    Gateway &m_gateway;
    qint64 m_heldBodyBytes = 0;
    QHash<QString, qint64> m_heldBodyPerAddress;
    int m_refusing = 0; // refused connections still open until their client has read the 503
    QTimer m_trimTimer;
    QHash<QString, int> m_socketsPerAddress; // realtime sockets open, by clientGroup()
    QList<QPointer<HttpConnection>> m_waitingForRoom;
    bool m_roomCheckQueued = false;
    quint64 m_memoryTrims = 0;
};

} // namespace backend
