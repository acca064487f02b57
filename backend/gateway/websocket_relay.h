#pragma once
// Stands between a realtime client's connection and Qt's WebSocket server, which reads client
// frames without checking that they are masked. The bytes pass through a socket pair; on the
// way in each frame's header is read, and an unmasked frame fails the connection with 1002
// (protocol error) as RFC 6455 requires of a server. Everything else is left to Qt.
#include "gateway/websocket_frame_scanner.h"

#include <QObject>
#include <QTimer>
#include <chrono>

class QTcpSocket;

namespace backend {

class WebSocketRelay : public QObject
{
    Q_OBJECT
public:
    // Takes over `client`, whose first `headBytes` are the handshake request, not yet read.
    // `linger` bounds how long a closing connection may take to send what is left.
    WebSocketRelay(QTcpSocket *client, qsizetype headBytes, std::chrono::milliseconds linger,
                   QObject *parent = nullptr);
    ~WebSocketRelay() override;

    // The socket to hand to Qt's WebSocket server, with the client's address as its peer; null
    // when no socket pair could be made (descriptors ran out), and then the caller keeps `client`.
    QTcpSocket *takeServerSide();

private:
    enum class State { Open, Failing, Closing };

    void fromClient();
    void toClient();
    void clientGone();
    void serverGone();
    // How many of the chunk's first bytes finish Qt's handshake answer.
    qsizetype responseHeadIn(const QByteArray &chunk);
    // Sends 1002 once the frame Qt may be halfway through writing has gone out, then closes.
    void failWhenAtBoundary();
    void finishIfDone();
    void abortAll();

    QTcpSocket *m_client;
    QTcpSocket *m_pairEnd = nullptr;    // this side of the pair
    QTcpSocket *m_serverSide = nullptr; // Qt's side, until taken
    qsizetype m_headLeft;
    WebSocketFrameScanner m_fromClient{true};
    WebSocketFrameScanner m_toClient{false};
    int m_responseEndSeen = 0; // bytes of the answer's closing blank line seen so far
    State m_state = State::Open;
    std::chrono::milliseconds m_linger;
    QTimer m_lingerTimer;
};

} // namespace backend
