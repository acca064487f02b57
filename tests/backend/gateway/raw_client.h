#pragma once
// Raw-socket clients for the gateway tests: requests written byte for byte, answers parsed as
// they arrive, and every wait bounded.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "wait.h"

#include "gateway/gateway.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/socket.h>

struct RawAnswer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One client connection written byte for byte; every wait ends within its time-out, stretched by
// the suite's wait scale as the app's waits are (a loaded machine, not a hang, must not fail).
class RawConnection
{
public:
    // `from`, when given, is the loopback address the connection comes from.
    explicit RawConnection(const QHostAddress &from = {})
    {
        if (!from.isNull())
            m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost,
                               quint16(testsupport::Backend::instance().url().port()));
        m_socket.waitForConnected(5000);
    }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    // No more bytes from this side; the socket stays open for the answers.
    void halfClose()
    {
        QElapsedTimer t;
        t.start();
        while (m_socket.bytesToWrite() > 0 && t.elapsed() < 5000)
            m_socket.waitForBytesWritten(100);
        ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR);
    }
    // Answers in the order they came, until `count` have arrived, the gateway closed, or time ran out.
    QList<RawAnswer> read(int count, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (m_answers.size() < count && t.elapsed() < timeoutMs * testsupport::waitScale()) {
            parse();
            if (m_answers.size() >= count || !pump(50))
                break;
        }
        parse();
        QList<RawAnswer> out = m_answers.mid(0, std::min<qsizetype>(count, m_answers.size()));
        m_answers.remove(0, out.size());
        return out;
    }
    // Whether the gateway closed the connection within the time.
    bool waitClosed(int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs * testsupport::waitScale())
            if (!pump(50))
                return true;
        return false;
    }

private:
    // Reads what arrived; false once the connection is closed.
    bool pump(int ms)
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
            return false;
        m_socket.waitForReadyRead(ms);
        m_buffer += m_socket.readAll();
        return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.bytesAvailable() > 0;
    }
    void parse()
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            RawAnswer a;
            a.status = lines.first().split(' ').value(1).toInt();
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                a.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
                if (line.left(colon).compare("content-length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            if (m_buffer.size() < end + 4 + length)
                return;
            a.body = m_buffer.mid(end + 4, length);
            m_buffer.remove(0, end + 4 + length);
            m_answers.append(a);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<RawAnswer> m_answers;
};

inline QByteArray head(const QByteArray &method, const QByteArray &target, const QByteArray &extra = {})
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
           testsupport::Backend::instance().publishableKey().toUtf8() + "\r\n" + extra + "\r\n";
}

inline void expectServing()
{
    const Reply r = call("GET", "/rest/v1/gw_shops?select=id&order=id");
    EXPECT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(compact(r.body), R"([{"id":1},{"id":2},{"id":3}])");
}

inline void setTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds idle)
{
    testsupport::Backend::instance().onGateway(
        [&](backend::Gateway &gw) { gw.setConnectionTimeouts(header, idle); });
}

inline QUrl realtimeUrl()
{
    auto &b = testsupport::Backend::instance();
    QUrl url = b.url();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=%1&vsn=2.0.0").arg(b.publishableKey()));
    return url;
}

// Runs the event loop until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs * testsupport::waitScale()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A request no client could send (no address, a target past the front's bound) served through
// the gateway's one request path, the one its front serves every request through; waits for the
// answer (status 0 when none came in time).
inline backend::HttpResponse served(const backend::HttpRequest &request)
{
    auto &b = testsupport::Backend::instance();
    // Written and read on the gateway's thread only.
    auto answer = std::make_shared<std::optional<backend::HttpResponse>>();
    b.onGateway([&](backend::Gateway &gw) {
        gw.serve(request, [answer](backend::HttpResponse response) { *answer = std::move(response); });
    });
    backend::HttpResponse out;
    out.status = 0;
    waitUntil([&] {
        bool answered = false;
        b.onGateway([&](backend::Gateway &) {
            if (*answer) {
                out = **answer;
                answered = true;
            }
        });
        return answered;
    });
    return out;
}
