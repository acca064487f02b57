#pragma once
// Stands between a realtime client's connection and Qt's WebSocket server, which reads client
// frames without checking that they are masked. The bytes pass through a socket pair; on the
// way in each frame's header is read, and an unmasked frame fails the connection with 1002
// (protocol error) as RFC 6455 requires of a server. Everything else is left to Qt. The client's
// connection is a bare descriptor: a client that half-closes still gets its answers and the
// closing handshake, which a Qt socket would drop as it closes on the end of the stream.
#include "gateway/websocket_frame_scanner.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>

class QSocketNotifier;
class QTcpSocket;

namespace backend {

class WebSocketRelay : public QObject
{
    Q_OBJECT
public:
    // Takes over the client's descriptor (non-blocking) once takeServerSide() succeeded. `read`
    // holds what was already read from it, whose first `headBytes` are the handshake request;
    // `address` is the client's, as its connection was accepted. `linger` bounds how long a
    // closing connection may take to send what is left.
    WebSocketRelay(int clientFd, QByteArray read, qsizetype headBytes, const QString &address,
                   std::chrono::milliseconds linger, QObject *parent = nullptr);
    ~WebSocketRelay() override;

    // The socket to hand to Qt's WebSocket server, with the client's address as its peer; null
    // when no socket pair could be made (descriptors ran out), and then the caller keeps the
    // client's descriptor.
    QTcpSocket *takeServerSide();
    // What waits on the way to the client: in the socket pair, here, and sent but not yet taken
    // by the client's side of the connection.
    qint64 heldBytes() const;
    // Ends both sides at once, dropping whatever is still on its way.
    void abort() { abortAll(); }

private:
    enum class State { Open, Failing, Closing };

    void fromClient();
    // Passes client bytes on to Qt, checking each frame; false once the connection fails.
    bool passFromClient(const char *data, qsizetype size);
    void toClient();
    void writeClient();
    // The client sends nothing more: what it sent is answered, then the connection closes.
    void clientEnded();
    void clientGone();
    void closeClient();
    bool clientOpen() const { return m_clientFd >= 0; }
    void serverGone();
    // How many of the chunk's first bytes finish Qt's handshake answer.
    qsizetype responseHeadIn(const QByteArray &chunk);
    // Sends 1002 once the frame Qt may be halfway through writing has gone out, then closes.
    void failWhenAtBoundary();
    // Ends the client's connection once what it is owed has gone out: a half close, then what
    // it still sends is read and dropped until it closes, so that its own writes never meet a
    // reset that would lose the close frame waiting in its queue.
    void endClient();
    void finishIfDone();
    void abortAll();

    // This side of the pair is a bare descriptor: a Qt socket aborts itself, dropping what Qt's
    // side wrote last (its close frame), when a write finds Qt's side already closed.
    void readServer();
    void writeServer();
    void sendToServer(const char *data, qsizetype size);
    void endServer(); // after what is queued has gone
    void closeServer();
    bool serverOpen() const { return m_pairFd >= 0; }

    int m_clientFd;
    QSocketNotifier *m_clientReadable = nullptr;
    QSocketNotifier *m_clientWritable = nullptr;
    QByteArray m_clientRead; // read before the relay began, not yet passed on
    QByteArray m_toClientBytes;
    bool m_clientReadEnded = false;
    QTcpSocket *m_serverSide = nullptr; // Qt's side, until taken
    int m_pairFd = -1;
    QSocketNotifier *m_serverReadable = nullptr;
    QSocketNotifier *m_serverWritable = nullptr;
    QByteArray m_fromServer;
    QByteArray m_toServer;
    bool m_serverWriteEnded = false;
    bool m_endServerWhenSent = false;
    bool m_clientEnding = false;
    bool m_clientWriteEnded = false;
    qsizetype m_headLeft;
    WebSocketFrameScanner m_fromClient{true};
    WebSocketFrameScanner m_toClient{false};
    int m_responseEndSeen = 0; // bytes of the answer's closing blank line seen so far
    State m_state = State::Open;
    std::chrono::milliseconds m_linger;
    QTimer m_lingerTimer;
};

} // namespace backend
