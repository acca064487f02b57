#pragma once
// One client connection of the HTTP front, on its own socket descriptor: requests are read as
// they arrive (within the limits), answered in the order they came whichever finishes first,
// and the connection is closed when its client is too slow, idle, or done. Reads read ahead may
// run together; a write runs alone, after what came before it and before what follows. The descriptor is
// used directly because QTcpSocket closes it when the client half-closes, before the answer.
#include "gateway/http_request_parser.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace backend {

class HttpFront;

// The client's address on a connected socket (what procedures read as the last entry of
// x-forwarded-for); empty when the socket has no peer any more. Looked up once, as the
// connection is accepted: a client that resets its connection later cannot take it away.
QString peerAddress(int fd);
// The address a client's budgets and shares are counted by, as the procedures count it: an IPv4
// address (mapped into IPv6 or not) as itself, an IPv6 address by its /64, which one client holds.
QString clientGroup(const QString &peer);

class HttpConnection : public QObject
{
    Q_OBJECT
public:
    // `peer` is the client's address as the connection was accepted, never empty.
    HttpConnection(int fd, HttpFront &front, QString peer);
    // A connection that gets `refusal` and nothing else, then closes once its client has read it.
    HttpConnection(int fd, HttpFront &front, QString peer, HttpResponse refusal);
    ~HttpConnection() override;

    // The budgets have room again: requests held back for them may start.
    void resume();

private:
    struct Pending
    {
        HttpRequest request; // until it is started
        HttpResponse response;
        bool safe = true;    // a method that changes nothing (GET, HEAD, OPTIONS)
        bool started = false;
        bool done = false;
        bool head = false;  // HEAD: the body is left out
        bool close = false; // the connection ends after this answer
        qint64 bodyBytes = 0; // of the request read whole, until it is started
    };
    enum class Mode { Sniffing, Http, Closing };
    enum class Timer { None, Header, Sending, Idle, Closing };

    void onReadable();
    void onWritable();
    // Reads the first bytes: a realtime request's head, once whole, goes with its descriptor to
    // the WebSocket side. False unless the connection goes on as HTTP here.
    bool sniff();
    void readInput();
    void processInput();
    // Starts the queued requests that may run now: a safe one when no write is unfinished
    // before it, any other when everything before it has been answered.
    void startReady();
    void flush();
    // Moves what goes out next into m_out while the unsent bytes stay under their bound: the
    // next slice of a file being sent, else the finished answers that come next, in order. False
    // when a file could not be read to its end (its length was already announced).
    bool fillOut();
    void writeOut();
    // Starts, from the event loop, requests held back while answers waited, once there is room.
    void startLater();
    bool mayParse() const;
    // Answers finished and not yet sent, in memory: what waits to be written and those queued
    // behind it.
    qint64 answerBytes() const;
    // Whether another request may start: its answers are not past their bound here, and the
    // address and the gateway hold no more than their budgets.
    bool roomToStart();
    // Whether this address, or the gateway, holds its whole budget of bodies and answers.
    bool budgetsFull() const;
    void updateTimer();
    void onTimeout();
    // Reports the memory this connection's bodies hold (the one arriving and those of requests
    // read whole but not started yet), its unsent answers with them; refuses the arriving body
    // (503) when all held together, or what this address holds, come to more than allowed.
    void accountBody();
    void reportHeld();
    // Whether a body of this size is refused now: it is not small, and the bodies held together
    // (this one counted) or those from this address are past their budget.
    bool overBudget(qint64 bodyBytes) const;
    // Stops sending, lets the client read the last answer, then closes.
    void closeGracefully();
    void closeNow();

    int m_fd;
    HttpFront &m_front;
    HttpRequestParser m_parser;
    Mode m_mode = Mode::Sniffing;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer m_timer;
    QByteArray m_sniffed; // read while telling a realtime request from others
    Timer m_timerKind = Timer::None;
    QList<std::shared_ptr<Pending>> m_queue;
    QByteArray m_out;
    qsizetype m_outPos = 0;
    std::shared_ptr<HttpBodyFile> m_file; // being sent after what m_out holds
    qint64 m_fileSent = 0;                // of m_file, bytes moved into m_out
    qint64 m_sent = 0;                    // bytes written to the client, all told
    QElapsedTimer m_sendClock;            // since the rate of a blocked write was last judged
    qint64 m_sendJudged = 0;              // m_sent then
    bool m_waitingForRoom = false;        // a request waits for the budgets to have room
    bool m_startQueued = false;
    const QString m_peer;       // the client's address, as accepted
    const QString m_group;      // clientGroup(m_peer)
    bool m_peerClosed = false;  // the client sends nothing more (it may still read)
    bool m_lastRequest = false; // nothing after the queued requests is read
    bool m_closeAfterWrite = false;
    bool m_processing = false;
    bool m_starting = false;
    bool m_startAgain = false;
    bool m_paused = false; // stopped reading until answers have gone out
    QElapsedTimer m_bodyClock; // since the body's rate was last judged
    qint64 m_bodyJudged = 0;   // of the body's bytes, how many had come then
    qint64 m_queuedBody = 0;   // bodies of the requests read whole and not started
    qint64 m_heldBody = 0;     // as last reported to the front
};

} // namespace backend
