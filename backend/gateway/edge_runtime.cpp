/*
 * Keeps a child process serving the edge functions and passes requests to it over loopback HTTP.
 * start() launches the child and blocks until it prints its port; after an unexpected end,
 * restart() launches it again and takes the port from a signal, without blocking. m_port links the
 * two halves: it is 0 whenever no runtime has announced itself, and forward() then answers 503.
 * Each forward() uses a socket of its own and blocks its thread until the answer is complete or
 * the deadline passes.
 */
#include "gateway/edge_runtime.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace backend {

namespace {

HttpResponse unavailable()
{
    HttpResponse r =
        HttpResponse::json(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("service_unavailable")}});
    r.setHeader("Retry-After", HttpResponse::kRetryAfter);
    return r;
}

// Names are compared as they stand, so they must come in lower case. forward() writes the host,
// length and connection fields anew for its own hop.
bool hopByHop(const QByteArray &name)
{
    static const QList<QByteArray> names{"connection", "keep-alive", "transfer-encoding", "content-length",
                                         "host",       "expect",     "upgrade",           "te",
                                         "trailer",    "proxy-connection"};
    return names.contains(name);
}

// The body of a chunked answer; empty with ok false when it is cut short.
QByteArray unchunk(const QByteArray &raw, bool *ok)
{
    QByteArray out;
    qsizetype at = 0;
    *ok = false;
    while (true) {
        const qsizetype eol = raw.indexOf("\r\n", at);
        if (eol < 0)
            return {};
        bool hex = false;
        const qsizetype size = raw.mid(at, eol - at).split(';').first().trimmed().toLongLong(&hex, 16);
        if (!hex || size < 0 || eol + 2 + size > raw.size())
            return {};
        // Only the zero-size chunk proves that the body is whole; trailers after it are ignored.
        if (size == 0) {
            *ok = true;
            return out;
        }
        out += raw.mid(eol + 2, size);
        // For 5, CRLF, hello, CRLF, 0 the first line end is at 1 and the data at 3, so the next
        // size is read at 1 + 2 + 5 + 2 = 10.
        at = eol + 2 + size + 2;
    }
}

} // namespace

EdgeRuntime::~EdgeRuntime()
{
    // A restart may already be waiting on its 500 ms timer, which stop() does not cancel; with the
    // flag cleared it does nothing.
    m_keepRunning = false;
    stop();
}

namespace {

const QRegularExpression &listeningLine()
{
    static const QRegularExpression line(QStringLiteral("^listening on (\\d+)\\s*$"));
    return line;
}

} // namespace

bool EdgeRuntime::launch()
{
    stop();
    const QString serve = QDir(m_config.functionsDir).filePath(QStringLiteral("_local/serve.ts"));
    if (!QFileInfo(m_config.denoPath).isExecutable() || !QFileInfo::exists(serve)) {
        qWarning("korvani-gateway: edge functions need %s and %s (scripts/deps installs the runtime)",
                 qPrintable(m_config.denoPath), qPrintable(serve));
        return false;
    }
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // What the hosted platform gives every function.
    env.insert(QStringLiteral("SUPABASE_URL"), QStringLiteral("http://127.0.0.1:%1").arg(m_gatewayPort));
    env.insert(QStringLiteral("SUPABASE_SERVICE_ROLE_KEY"), m_config.serviceKey);
    env.insert(QStringLiteral("SUPABASE_ANON_KEY"), m_config.publishableKey);
    env.insert(QStringLiteral("KORVANI_SESSION_SECRET"), QString::fromUtf8(m_config.sessionSecret));
    env.insert(QStringLiteral("DENO_NO_UPDATE_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    env.remove(QStringLiteral("SUPABASE_SECRET_KEYS"));
    env.remove(QStringLiteral("SUPABASE_PUBLISHABLE_KEYS"));
    // An empty value removes the variable, so that one inherited from the gateway's own
    // environment does not reach the runtime.
    for (const auto &[name, value] : m_config.mail.environment()) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    m_process->setProcessEnvironment(env);
    m_process->setReadChannel(QProcess::StandardOutput);
    // Its errors go where the gateway's go.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A runtime that ends on its own is started again, a moment later (never in a tight loop).
    QObject::connect(m_process.get(), &QProcess::finished, &m_context, [this] {
        qWarning("korvani-gateway: the edge-function runtime ended; starting it again");
        // Cleared at once, so that forward() answers 503 meanwhile. The delay also lets this
        // handler return before launch() destroys the QProcess whose signal it is handling.
        m_port = 0;
        QTimer::singleShot(std::chrono::milliseconds(500), &m_context, [this] {
            if (m_keepRunning)
                restart();
        });
    });
    // The sender reaches the mail server too.
    QString net = QStringLiteral("--allow-net=127.0.0.1");
    if (m_config.mail.configured())
        net += QLatin1Char(',') + m_config.mail.address();
    m_process->start(m_config.denoPath,
                     {QStringLiteral("run"), QStringLiteral("--quiet"), QStringLiteral("--no-prompt"),
                      net, QStringLiteral("--allow-env"),
                      QStringLiteral("--allow-read=") + QDir(m_config.functionsDir).absolutePath(), serve,
                      QStringLiteral("0")});
    return true;
}

bool EdgeRuntime::readPort()
{
    // Half a line stays buffered until the rest arrives; whole lines that do not match are
    // dropped.
    while (m_process && m_process->canReadLine()) {
        const auto match = listeningLine().match(QString::fromUtf8(m_process->readLine()));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return m_port != 0;
        }
    }
    return false;
}

bool EdgeRuntime::start(quint16 gatewayPort)
{
    m_gatewayPort = gatewayPort;
    if (!launch())
        return false;
    const QDeadlineTimer deadline(m_config.edgeStartTimeout);
    while (!deadline.hasExpired() && m_process->state() != QProcess::NotRunning && !readPort())
        m_process->waitForReadyRead(int(deadline.remainingTime()));
    // The loop may have consumed the line itself; readPort() then finds nothing more and m_port
    // shows the success. If time ran out with the line unread, this last call takes it. Until the
    // flag is set, a runtime that ends is not started again.
    m_keepRunning = readPort() || m_port != 0;
    if (m_keepRunning)
        return true;
    qWarning("korvani-gateway: the edge-function runtime did not start");
    stop();
    return false;
}

void EdgeRuntime::restart()
{
    // The gateway goes on serving while the runtime starts: its port is taken when it says so.
    if (!launch())
        return;
    // Each launch() makes a new QProcess, so the signal has to be connected again every time.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &m_context, [this] { readPort(); });
}

void EdgeRuntime::stop()
{
    if (!m_process)
        return;
    // Without this, the finished signal of a deliberate stop would schedule a new start. The waits
    // below can block for 6 seconds in all.
    QObject::disconnect(m_process.get(), nullptr, &m_context, nullptr);
    // Closing its input ends it; a runtime that does not go is killed.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    m_process.reset();
    m_port = 0;
}

qint64 EdgeRuntime::processId() const
{
    // Zero until the port is known, so a nonzero id belongs to a runtime that has announced
    // itself.
    return m_process && m_port ? m_process->processId() : 0;
}

HttpResponse EdgeRuntime::forward(const HttpRequest &request, const QString &name) const
{
    // Copied once, so the check, the Host field and the connection agree even if the runtime ends
    // meanwhile.
    const quint16 port = m_port;
    if (!port)
        return unavailable();
    // A slash in the name becomes %2F and keeps it one path segment. The query is held as pairs,
    // so both sides are encoded again: the value a&b goes out as a%26b and does not start a second
    // pair.
    QByteArray target = "/" + QUrl::toPercentEncoding(name);
    if (!request.query.isEmpty()) {
        QByteArray query;
        for (const auto &[key, value] : request.query)
            query += (query.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + "=" +
                     QUrl::toPercentEncoding(value);
        target += "?" + query;
    }
    QByteArray head = request.method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                      QByteArray::number(port) + "\r\n";
    QByteArray forwardedFor;
    for (const auto &[field, value] : request.headers) {
        if (hopByHop(field))
            continue;
        if (field == "x-forwarded-for") {
            // Repeated fields are joined into one list: A and B become "A, B", and the peer C is
            // added below.
            forwardedFor += (forwardedFor.isEmpty() ? "" : ", ") + value;
            continue;
        }
        head += field + ": " + value + "\r\n";
    }
    // The client's address joins the list last, as a proxy in front of the platform writes it.
    if (!request.peer.isEmpty())
        forwardedFor += (forwardedFor.isEmpty() ? "" : ", ") + request.peer.toUtf8();
    if (!forwardedFor.isEmpty())
        head += "x-forwarded-for: " + forwardedFor + "\r\n";
    // The read loop below relies on Connection: close, since it reads until the runtime closes the
    // socket and does not count bytes.
    head += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\nConnection: close\r\n\r\n";

    const QDeadlineTimer deadline(m_config.edgeTimeout);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 5000))))
        return unavailable();
    socket.write(head);
    socket.write(request.body);
    // A failed write only leaves the loop, because the runtime may have answered before taking the
    // whole body.
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    QByteArray raw;
    while (!deadline.hasExpired()) {
        // False means a timeout or a closed connection. Only the closed one ends the answer;
        // otherwise the deadline is checked again.
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        raw += socket.readAll();
    }
    raw += socket.readAll();
    // One deadline covers connecting, sending and reading. Past it, whatever arrived is dropped,
    // though the function may already have run.
    if (deadline.hasExpired())
        return unavailable();

    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return unavailable();
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    HttpResponse out;
    // HTTP/1.1 200 OK gives 200; a missing or unreadable code gives 0 and ends as 503.
    out.status = status.size() >= 2 ? status.at(1).toInt() : 0;
    if (out.status < 100)
        return unavailable();
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray field = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        // Needed only for decoding here: of the runtime's fields, just Content-Type and
        // Retry-After are passed on.
        if (field == "transfer-encoding")
            chunked = value.toLower().contains("chunked");
        if (field == "content-type")
            out.setHeader("Content-Type", value);
        else if (field == "retry-after")
            out.setHeader("Retry-After", value);
    }
    out.body = raw.mid(end + 4);
    if (chunked) {
        bool ok = false;
        out.body = unchunk(out.body, &ok);
        if (!ok)
            return unavailable();
    }
    return out;
}

} // namespace backend
