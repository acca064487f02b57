#pragma once

// A loopback HTTP + WebSocket server whose answers each test scripts: the failures a real
// backend will not produce on demand (5xx, plain-text or broken bodies, dropped connections,
// silent sockets).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace testsupport {

struct RecordedRequest
{
    QByteArray method, target, body;       // target: path and raw query as sent
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QByteArray path() const
    {
        return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    }
    QByteArray query() const
    {
        return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1);
    }
};

struct ScriptedResponse
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool dropAfterHeaders = false; // send the head and part of the body, then close
    bool dropImmediately = false;  // close without answering
    bool silent = false;           // never answer (time-outs)

    static ScriptedResponse json(int status, const QByteArray &body, const QByteArray &reason = {});
    static ScriptedResponse text(int status, const QByteArray &body, const QByteArray &reason = {});
};

class ScriptedServer : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    QUrl url() const;
    int connectionCount() const { return m_connections; }

    // Answers in order; when the queue is empty the handler answers, else 404.
    void enqueue(const ScriptedResponse &response) { m_queue.append(response); }
    std::function<ScriptedResponse(const RecordedRequest &)> handler;
    QList<RecordedRequest> requests;

    // WebSocket side: every text frame received goes to onWsMessage (with its socket).
    std::function<void(QWebSocket *, const QString &)> onWsMessage;
    QList<QWebSocket *> wsSockets;
    QStringList wsMessages;
    int wsConnections = 0;
    void sendWs(const QString &message); // to the newest socket
    void dropWs();                       // abort the newest socket (no close frame)

Q_SIGNALS:
    void requestReceived();
    void wsConnected();
    void wsMessageReceived(const QString &message);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);

    QTcpServer *m_server;
    QWebSocketServer *m_wsServer;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<ScriptedResponse> m_queue;
    int m_connections = 0;
};

} // namespace testsupport
