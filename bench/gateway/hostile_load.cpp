/*
 * Measures how long one signed-in user's requests wait while other clients flood the gateway, and
 * how much memory this process uses meanwhile. measureHostileLoads() prepares the database and the
 * gateway's shares, then runs one load after another through probeUnder(), which starts the
 * Repeater clients, sends the timed probe beside them and hands the figures to report(). Clients,
 * probe and sampling share the calling thread's event loop, so they advance only while
 * probeUnder() spins it, and the status counts need no lock. The gateway's settings are changed
 * for the whole run and put back at the end.
 */
#include "hostile_load.h"

#include "gateway/gateway.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Takes the first number after the label: "VmRSS:   123456 kB" gives 123456. The label must
// include its colon, since exactly its length is cut off. Returns -1 if the file can't be opened
// or no line starts with the label.
qint64 residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The size of the large anonymous bodies.
constexpr qint64 kLargeBody = 6 * 1024 * 1024;

// Answers of the hostile clients, by status.
using Statuses = QMap<int, int>;

// A hostile client on a keep-alive socket of its own from a loopback address: sends its request,
// and, unless it sends once, again as soon as the answer is whole (a closed socket is opened
// again). A body (`{"payload":"..."}` of the size given) is sent in chunks as the socket drains,
// so the client itself holds little of it; `written` runs once the first body is all sent (or
// answered before that).
class Repeater : public QObject
{
public:
    // Connects the signals before open(), which blocks until the socket is connected (5 s at most)
    // and then queues the first request. A bodyBytes of -1 means that feed() has nothing to send.
    // `statuses` must outlive the client.
    Repeater(QString from, QByteArray head, qint64 bodyBytes, Statuses *statuses, bool once = false,
             std::function<void()> written = {})
        : m_from(std::move(from)), m_head(std::move(head)), m_bodyBytes(bodyBytes), m_statuses(statuses),
          m_once(once), m_written(std::move(written))
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
        connect(&m_socket, &QTcpSocket::bytesWritten, this, [this] { feed(); });
        // The reopening waits 10 ms and so runs outside the socket's own signal. The timer belongs
        // to this object and is dropped with it.
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            if (!m_once)
                QTimer::singleShot(10, this, [this] { open(); });
        });
        open();
    }
    ~Repeater() override
    {
        // abort() emits disconnected, so the handlers are detached first; otherwise the closing
        // socket would ask for a reopening.
        m_socket.disconnect(this);
        m_socket.abort();
    }

private:
    void open()
    {
        // Half an answer from the previous connection must not be read as the start of the next
        // one.
        m_buffer.clear();
        m_socket.abort();
        // Binding to another 127.x address makes the gateway see that address as the peer, so one
        // process can play several addresses.
        m_socket.bind(QHostAddress(m_from));
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(testsupport::Backend::instance().url().port()));
        if (!m_socket.waitForConnected(5000))
            return;
        send();
    }
    void send()
    {
        m_socket.write(m_head);
        m_bodySent = 0;
        feed();
    }
    // Runs from send() and again whenever the socket has written something. It tops up the queue
    // only while less than one 64 KiB chunk is waiting, so less than 128 KiB of body is queued at
    // a time.
    void feed()
    {
        static const QByteArray prefix = R"({"payload":")", suffix = R"("})";
        static const QByteArray chunk(64 * 1024, ' ');
        while (m_bodySent < m_bodyBytes && m_socket.bytesToWrite() < chunk.size()) {
            if (m_bodySent == 0) {
                m_socket.write(prefix);
                m_bodySent = prefix.size();
                continue;
            }
            // Room left for padding once the closing two bytes are set aside. For 6291456 bytes:
            // 12 of prefix, 6291442 spaces (95 full chunks and one of 65522), then 2 of suffix. A
            // body has to be at least 14 bytes long for the total to match its Content-Length.
            const qint64 spaces = m_bodyBytes - suffix.size() - m_bodySent;
            if (spaces <= 0) {
                m_socket.write(suffix);
                m_bodySent = m_bodyBytes;
                break;
            }
            const qint64 n = std::min<qint64>(chunk.size(), spaces);
            m_socket.write(chunk.constData(), n);
            // Counts bytes queued, not bytes sent, which is why the check below also wants an
            // empty write buffer. Exchanging the callback for an empty one makes it run a single
            // time.
            m_bodySent += n;
        }
        // From the event loop, and not once this client is gone.
        if (m_written && m_bodySent >= m_bodyBytes && m_socket.bytesToWrite() == 0)
            QTimer::singleShot(0, this, std::exchange(m_written, {}));
    }
    // Collects bytes until a whole answer is there, counts it, and only then sends again, so a
    // repeating client has one request out at a time. The loop handles whatever follows in the
    // buffer.
    void onRead()
    {
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            // 15 is the length of "content-length:". If it is the last header, no line end follows
            // and the negative length makes mid() take the rest. Without the header the body
            // counts as empty.
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (m_buffer.size() < end + 4 + length)
                return;
            // In "http/1.1 429" the status is the three characters from index 9.
            ++(*m_statuses)[head.mid(9, 3).toInt()];
            m_buffer.remove(0, end + 4 + length);
            if (m_once || head.contains("connection: close")) {
                // Refused before its body was all sent: the next may go all the same.
                if (m_written)
                    QTimer::singleShot(0, this, std::exchange(m_written, {}));
                // Marks the body as finished so that feed() queues no more of it on a connection
                // being dropped.
                m_bodySent = m_bodyBytes;
                m_socket.abort(); // opened again once closed, unless it sends once
                return;
            }
            send();
        }
    }

    QTcpSocket m_socket;
    QString m_from;
    QByteArray m_head, m_buffer;
    qint64 m_bodyBytes = 0, m_bodySent = 0;
    Statuses *m_statuses;
    bool m_once = false;
    std::function<void()> m_written;
};

// Without a token the request carries only the publishable key and is anonymous. The target is
// written as given, so it must already be percent-encoded. A bodyBytes of 0 or more only announces
// the body; the caller or feed() supplies it.
QByteArray requestHead(const QByteArray &method, const QByteArray &target, const QString &token = {},
                       qint64 bodyBytes = -1)
{
    auto &b = testsupport::Backend::instance();
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                      b.publishableKey().toUtf8() + "\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    if (bodyBytes >= 0)
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n";
    return head + "\r\n";
}

// Times are in order of arrival until report() sorts them. The resident sizes are in kB, but
// peakHeldBody is in bytes.
struct Probed
{
    QList<double> ms;
    qint64 peakKb = 0, baseKb = 0, peakHeldBody = 0;
    Statuses hostile;
};

// Starts the load, lets it settle, then sends the probe every 50 ms for `seconds` on one
// keep-alive socket, each timed from its write (one still out keeps counting).
Probed probeUnder(const std::function<void(std::vector<std::unique_ptr<Repeater>> &, Statuses *)> &load,
                  const QByteArray &probe, double seconds)
{
    auto &b = testsupport::Backend::instance();
    Probed out;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    // Spins the event loop until the condition holds or the time is up. The 5 ms tick ends each
    // exec() so that the condition is checked again even when nothing else happens; a condition
    // that is never true simply waits the full time.
    const auto waitFor = [&](const std::function<bool()> &done, qint64 ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            loop.exec();
        return done();
    };
    // Has to happen before the load starts, or VmHWM below would still carry the peak of an
    // earlier load. Closing the file pushes the buffered write to the kernel.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the high-water mark of the resident set
    clear.close();
    out.baseKb = residentKb("VmRSS:");
    std::vector<std::unique_ptr<Repeater>> hostile;
    load(hostile, &out.hostile);
    waitFor([] { return false; }, 500);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(b.url().port()));
    socket.waitForConnected(5000);
    QElapsedTimer clock;
    clock.start();
    // Time of the probe still out, or -1 when none is.
    qint64 sentAt = -1;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0 || sentAt < 0)
            return;
        const QByteArray head = answer.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        if (answer.size() < end + 4 + length)
            return;
        // An answer other than 200 is reported but still timed as a sample.
        if (!head.startsWith("http/1.1 200"))
            std::fprintf(stderr, "probe answered: %s\n", answer.left(end).constData());
        answer.remove(0, end + 4 + length);
        out.ms.append((clock.nsecsElapsed() - sentAt) / 1e6);
        sentAt = -1;
    });
    QTimer probeTimer;
    QObject::connect(&probeTimer, &QTimer::timeout, [&] {
        // One probe at a time: if one sent at 50 ms is answered at 230 ms, the ticks at 100, 150
        // and 200 are skipped, giving one sample of 180 ms and the next probe at 250.
        if (sentAt >= 0)
            return;
        sentAt = clock.nsecsElapsed();
        socket.write(probe);
    });
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Samples every 20 ms. VmHWM later adds resident peaks that fall between samples; the held
        // bodies have no such mark, so theirs is the highest value sampled.
        out.peakKb = std::max(out.peakKb, residentKb("VmRSS:"));
        b.onGateway([&](backend::Gateway &gw) { out.peakHeldBody = std::max(out.peakHeldBody, gw.heldBodyBytes()); });
    });
    probeTimer.start(50);
    sampler.start(20);
    waitFor([] { return false; }, qint64(seconds * 1000));
    // A probe still out gets up to 30 s more, so a long delay shows in the figures instead of
    // being cut off.
    waitFor([&] { return sentAt < 0; }, 30000);
    probeTimer.stop();
    sampler.stop();
    out.peakKb = std::max({out.peakKb, residentKb("VmHWM:"), residentKb("VmRSS:")});
    // Destroying the clients closes their sockets without reopening, but requests already started,
    // such as the 2 s reads, can go on in the gateway.
    hostile.clear();
    // What the load left running ends before the next starts.
    waitFor(
        [&] {
            int running = 0;
            b.onGateway([&](backend::Gateway &gw) {
                running = gw.requestsRunning(backend::Gateway::Pool::Rest) +
                          gw.requestsRunning(backend::Gateway::Pool::Platform);
            });
            return running == 0;
        },
        30000);
    return out;
}

// Takes a copy, so sorting leaves the caller's order alone. The median is the element at size / 2:
// of 10, 20, 30 and 40 it is 30.
void report(const char *label, Probed p)
{
    std::sort(p.ms.begin(), p.ms.end());
    QStringList statuses;
    for (auto it = p.hostile.cbegin(); it != p.hostile.cend(); ++it)
        statuses.append(QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()));
    if (p.ms.isEmpty()) {
        std::printf("  %-62s no probe answered\n", label);
        return;
    }
    std::printf("  %-62s %4lld probes, median %6.1f ms, worst %7.1f ms; hostile: %s\n", label,
                qlonglong(p.ms.size()), p.ms.at(p.ms.size() / 2), p.ms.last(), qPrintable(statuses.join(", ")));
}

} // namespace

void measureHostileLoads(const testsupport::TestUser &customer, double seconds)
{
    auto &b = testsupport::Backend::instance();
    // Written so that it can run again on the same database. The stored text is "slide " 200
    // times, 1200 characters that never contain "slide x", so the regex of load 7 finds no match
    // in it.
    b.sql(QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS public.app_settings (key text PRIMARY KEY, value jsonb NOT NULL);
        GRANT SELECT ON public.app_settings TO anon, authenticated;
        INSERT INTO public.app_settings VALUES ('home', jsonb_build_object('slides', repeat('slide ', 200)))
            ON CONFLICT DO NOTHING;
        CREATE OR REPLACE FUNCTION public.bench_slow_read() RETURNS int LANGUAGE sql STABLE
            AS 'SELECT 1 FROM pg_sleep(2)';
        CREATE OR REPLACE FUNCTION public.bench_take(payload text) RETURNS int LANGUAGE sql AS 'SELECT 1';
        GRANT EXECUTE ON FUNCTION public.bench_slow_read(), public.bench_take(text) TO anon, authenticated;
        -- A sign-in past its address's limit: the PIN's hash, then the refusal.
        CREATE OR REPLACE FUNCTION functions.bench_sign_in(body jsonb) RETURNS jsonb LANGUAGE sql AS $$
            SELECT jsonb_build_object('error', 'rate_limited', 'status', 429, 'retry_in', 60)
              FROM (SELECT extensions.crypt('000000', extensions.gen_salt('bf', 10))) AS hashed $$;)"));
    const testsupport::TestUser first = b.createUser(QStringLiteral("shop"));
    const testsupport::TestUser second = b.createUser(QStringLiteral("shop"));
    // The shipped shares (the fixture lets one caller use every connection).
    backend::GatewayConfig saved;
    // Keeps the whole configuration for restoring, then sets just the share limits to the values
    // of a default-constructed one.
    b.onGateway([&](backend::Gateway &gw) {
        gw.adjustConfig([&](backend::GatewayConfig &c) {
            saved = c;
            const backend::GatewayConfig shipped;
            c.restConnectionsPerUser = shipped.restConnectionsPerUser;
            c.platformConnectionsPerUser = shipped.platformConnectionsPerUser;
            c.edgeWorkersPerCaller = shipped.edgeWorkersPerCaller;
            c.connectionsKeptForUsers = shipped.connectionsKeptForUsers;
            c.restConnectionsPerAddress = shipped.restConnectionsPerAddress;
            c.platformConnectionsPerAddress = shipped.platformConnectionsPerAddress;
            c.edgeWorkersPerAddress = shipped.edgeWorkersPerAddress;
        });
    });
    const QByteArray read = requestHead("GET", "/rest/v1/shops?select=id,shop_name&limit=1", customer.accessToken);
    const QByteArray slowRead = "/rest/v1/rpc/bench_slow_read";
    const auto twoAccounts = [&](std::vector<std::unique_ptr<Repeater>> &h, Statuses *s) {
        // Each account is listed twice, which makes two requests at once per account, all four
        // from one address.
        for (const testsupport::TestUser *user : {&first, &first, &second, &second})
            h.push_back(std::make_unique<Repeater>(QStringLiteral("127.0.0.72"),
                                                   requestHead("GET", slowRead, user->accessToken), -1, s));
    };

    std::printf("hostile loads, shipped shares; a signed-in user's one-row read every 50 ms for %.1f s:\n", seconds);
    report("7: one address, 4 regex GETs and 4 anonymous 2 s reads, re-sent",
           probeUnder(
               [&](std::vector<std::unique_ptr<Repeater>> &h, Statuses *s) {
                   for (int i = 0; i < 4; ++i) {
                       h.push_back(std::make_unique<Repeater>(
                           QStringLiteral("127.0.0.71"),
                           requestHead("GET", "/rest/v1/app_settings?select=key&value-%3E%3Eslides=match.(.*)%7B1,"
                                              "255%7D(.*)%7B1,255%7Dslide%20x"),
                           -1, s));
                       h.push_back(std::make_unique<Repeater>(QStringLiteral("127.0.0.71"),
                                                              requestHead("GET", slowRead), -1, s));
                   }
               },
               read, seconds));
    report("8: two accounts, two 2 s reads each, re-sent", probeUnder(twoAccounts, read, seconds));
    report("9: one address, 120 sign-ins (a PIN hash each, 429) in flight",
           probeUnder(
               [&](std::vector<std::unique_ptr<Repeater>> &h, Statuses *s) {
                   // The two-byte body "{}" is part of the head here, matching the announced
                   // length of 2, so feed() has nothing to add and each re-send includes it.
                   for (int i = 0; i < 120; ++i)
                       h.push_back(std::make_unique<Repeater>(
                           QStringLiteral("127.0.0.73"), requestHead("POST", "/functions/v1/bench-sign-in", {}, 2) + "{}",
                           -1, s));
               },
               requestHead("GET", "/auth/v1/user", customer.accessToken), seconds));
    // Each body is sent once the one before it is all written, so no two arrive at once.
    std::function<void()> next;
    const Probed bodies = probeUnder(
        [&](std::vector<std::unique_ptr<Repeater>> &h, Statuses *s) {
            twoAccounts(h, s);
            // Each client's `written` callback calls this again to start the next, up to 100; the
            // count lives in the lambda. Being written doesn't mean being answered, so earlier
            // bodies can still be waiting in the gateway. `h` refers to the vector inside
            // probeUnder(), which clears it before returning; pending callbacks go with their
            // clients, so none uses it afterwards.
            next = [&h, s, &next, sent = 0]() mutable {
                if (++sent <= 100)
                    h.push_back(std::make_unique<Repeater>(QStringLiteral("127.0.0.74"),
                                                           requestHead("POST", "/rest/v1/rpc/bench_take", {}, kLargeBody),
                                                           kLargeBody, s, true, [&next] { next(); }));
            };
            next();
        },
        read, seconds);
    report("10: one address, 100 anonymous 6 MB POSTs in turn, REST busy (as 8)", bodies);
    // Resident sizes are divided by 1024 (kB to MB), held bodies by 1048576 (bytes to MB).
    std::printf("      resident memory %.0f MB before, peak %.0f MB (+%.0f MB, the clients' buffers included); "
                "bodies held at most %.1f MB\n",
                bodies.baseKb / 1024.0, bodies.peakKb / 1024.0, (bodies.peakKb - bodies.baseKb) / 1024.0,
                bodies.peakHeldBody / 1048576.0);
    std::fflush(stdout);
    // Later users of the same gateway get back the shares they had before.
    b.onGateway([&](backend::Gateway &gw) { gw.adjustConfig([&](backend::GatewayConfig &c) { c = saved; }); });
}
