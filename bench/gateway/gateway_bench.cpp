// Requests per second through the gateway on loopback, beside published figures, and the time a
// change takes to reach every subscriber. Clients are raw keep-alive HTTP/1.1 sockets so the
// figures measure the gateway, not a client library.
#include "backend_fixture.h"
#include "gateway/gateway.h"
#include "hostile_load.h"
#include "gateway/pg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Fixed divisors for the two "vs" columns: a level at 1,450 req/s prints 2.00x against the first
// and 0.36x against the second.
constexpr double kPostgrestLoopback = 725;  // PostgREST's published loopback figure
constexpr double kSupabaseBenchmark = 4000; // Supabase's own REST benchmark

// One keep-alive connection sending the same GET again as soon as the answer is complete.
class HttpClient : public QObject
{
public:
    // The counters and the loop belong to the caller and are shared by all clients of a run, so
    // they must outlive the client. The connection is made here, before the caller starts its
    // timer, which keeps connecting out of the figure. A connection that drops ends the whole run,
    // since its client could no longer go idle.
    HttpClient(quint16 port, QByteArray request, int *budget, int *done, int *failed, QEventLoop *loop)
        : m_request(std::move(request)), m_budget(budget), m_done(done), m_failed(failed), m_loop(loop)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            ++*m_failed;
            m_loop->quit();
        });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(5000);
        // Turns off Nagle's algorithm, so that a small request leaves at once instead of waiting
        // for an earlier segment to be acknowledged.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    // Takes one request from the shared budget and sends it. A client that finds the budget empty
    // goes idle, and the last one to do so ends the loop. As a client comes here only after its
    // previous answer, the loop ends with no request still out.
    void next()
    {
        if (*m_budget <= 0) {
            m_idle = true;
            if (++s_idle == s_clients)
                m_loop->quit();
            return;
        }
        --*m_budget;
        m_socket.write(m_request);
    }
    // Shared by the whole pool: each run must reset s_idle and set s_clients before its first
    // next(), or the idle count would not meet the number of clients at the right moment.
    static inline int s_idle = 0, s_clients = 0;
    bool m_idle = false;

private:
    // Cuts complete answers off the front of the buffer. A read may bring only part of an answer,
    // so nothing is removed until the head and the whole body are there; the next readyRead then
    // goes on from the same buffer.
    void onRead()
    {
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end).toLower();
            // The head was put in lower case because header names may come in any case; 15 is the
            // length of "content-length:". Without that header the body counts as empty, so the
            // framing relies on the gateway sending it.
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            // The 4 is the blank line after the head: with the head ending at 100 and a body of 42
            // bytes, the answer is complete at 146 bytes.
            if (m_buffer.size() < end + 4 + length)
                return;
            if (!head.startsWith("http/1.1 200") && !head.startsWith("http/1.1 206")) {
                // Only the first unexpected answer of a run is printed, so that a failing level
                // does not flood the error output.
                if (*m_failed == 0)
                    std::fprintf(stderr, "unexpected answer: %s\n",
                                 m_buffer.left(end + 4 + length).constData());
                ++*m_failed;
            }
            m_buffer.remove(0, end + 4 + length);
            // An unexpected answer counts as done as well as failed: it stays in the rate, and the
            // "failed" column tells how many there were.
            ++*m_done;
            next();
        }
    }

    QTcpSocket m_socket;
    QByteArray m_request, m_buffer;
    int *m_budget, *m_done, *m_failed;
    QEventLoop *m_loop;
};

// The result of one run, or of a whole level: there the rate is the median run's and the failures
// are summed over all runs.
struct Throughput
{
    double perSecond = 0;
    int failed = 0;
};

// Measures one level: a request text built once and sent unchanged by every client, a calibration
// run, then three runs of equal size. All clients carry the same token, so each answer is computed
// for the same user.
Throughput measure(const QString &pathAndQuery, const QString &token, int clients, double seconds)
{
    auto &b = testsupport::Backend::instance();
    const QByteArray request = "GET " + pathAndQuery.toUtf8() +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + b.publishableKey().toUtf8() +
                               "\r\nAuthorization: Bearer " + token.toUtf8() +
                               "\r\nAccept: application/json\r\nConnection: keep-alive\r\n\r\n";
    // Size the run from a short calibration so each level lasts about `seconds`, bounded either way.
    auto run = [&](int total) {
        QEventLoop loop;
        // Requests are counted out from one budget, not split per client, so a quick connection
        // takes more of them and none stands idle while others still have a share to work off.
        int budget = total, done = 0, failed = 0;
        HttpClient::s_idle = 0;
        HttpClient::s_clients = clients;
        // Declared after the counters and the loop, so the clients are destroyed first, while what
        // they point to still exists.
        std::vector<std::unique_ptr<HttpClient>> pool;
        for (int i = 0; i < clients; ++i)
            pool.push_back(
                std::make_unique<HttpClient>(b.url().port(), request, &budget, &done, &failed, &loop));
        QElapsedTimer timer;
        timer.start();
        // One request per client starts the run; from there each answer sends the next one, which
        // keeps at most one request out per connection.
        for (auto &c : pool)
            c->next();
        // Ends the run after two minutes if an answer never comes, since the clients alone would
        // then never all go idle.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(120000);
        loop.exec();
        const double elapsed = timer.nsecsElapsed() / 1e9;
        // Requests that got no answer are failures too: of 1,000 with 990 answered and 5 of those
        // unexpected, 15 are reported. A run cut short thus shows its whole remaining budget as
        // failed.
        return Throughput{done / elapsed, failed + (total - done)};
    };
    // At least four requests a client and 50 in all: 50 for 1 client, 64 for 16 and 256 for 64.
    const Throughput probe = run(std::max(clients * 4, 50));
    // A probe at 3,000 req/s with 2 seconds asked gives 6,000 requests. The lower bound keeps ten
    // requests per client when the probe was slow, and the upper one limits the run when it was
    // very fast.
    const int total = std::clamp(int(probe.perSecond * seconds), clients * 10, 200000);
    // The median of three runs: a neighbour's burst on a shared machine moved a single run by 15 %
    // either way, which read as a gain or a loss that no change had made.
    std::vector<Throughput> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(run(total));
    std::sort(runs.begin(), runs.end(),
              [](const Throughput &a, const Throughput &b) { return a.perSecond < b.perSecond; });
    // The middle of the three sorted runs gives the rate, but failures are added up over the probe
    // and all three, so that a bad run dropped by the median still shows.
    Throughput t{runs[1].perSecond, probe.failed};
    for (const Throughput &r : runs)
        t.failed += r.failed;
    return t;
}

// Builds the tables, policies and rows that the requests read: 200 users besides those already
// there, 20 shops, 4,000 orders and three items for each order. The customer must exist
// beforehand, because public.users is copied from auth.users and the orders moved at the end refer
// to it.
void seed(testsupport::Backend &b, const QString &customerId)
{
    // Row security is part of what is measured: an order is visible to its shop or its customer,
    // and an item only through a visible order. The SELECT around auth.uid() lets Postgres work it
    // out once per query instead of once per row. On users only id, name and phone are granted, so
    // an embed that asked for another column would be refused. The trigger on shops is what
    // fanOut() waits for.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.users (
            id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
            name text NOT NULL, phone text, email text, fcm_token text);
        CREATE TABLE public.shops (
            id uuid PRIMARY KEY DEFAULT gen_random_uuid(), shop_name text NOT NULL, shop_type text NOT NULL DEFAULT 'grocery');
        CREATE TABLE public.orders (
            id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
            shop_id uuid NOT NULL REFERENCES public.shops (id),
            customer_id uuid NOT NULL REFERENCES public.users (id),
            status text NOT NULL DEFAULT 'pending', total numeric NOT NULL DEFAULT 0,
            created_at timestamptz NOT NULL DEFAULT now());
        CREATE INDEX ON public.orders (customer_id, created_at DESC);
        CREATE INDEX ON public.orders (shop_id, created_at DESC);
        CREATE TABLE public.order_items (
            id bigserial PRIMARY KEY, order_id uuid NOT NULL REFERENCES public.orders (id) ON DELETE CASCADE,
            product_name_ar text NOT NULL, quantity int NOT NULL, price numeric NOT NULL);
        CREATE INDEX ON public.order_items (order_id);

        ALTER TABLE public.users ENABLE ROW LEVEL SECURITY;
        ALTER TABLE public.shops ENABLE ROW LEVEL SECURITY;
        ALTER TABLE public.orders ENABLE ROW LEVEL SECURITY;
        ALTER TABLE public.order_items ENABLE ROW LEVEL SECURITY;
        CREATE POLICY users_read ON public.users FOR SELECT TO authenticated USING (true);
        CREATE POLICY shops_read ON public.shops FOR SELECT TO authenticated USING (true);
        -- The app's own rules for these tables: a shop's id is its owner's user id.
        CREATE POLICY orders_read ON public.orders FOR SELECT TO authenticated USING (
            shop_id = (SELECT auth.uid()) OR customer_id = (SELECT auth.uid()));
        CREATE POLICY items_read ON public.order_items FOR SELECT TO authenticated USING (
            EXISTS (SELECT 1 FROM public.orders o WHERE o.id = order_id));
        GRANT SELECT (id, name, phone) ON public.users TO authenticated;
        GRANT SELECT ON public.shops, public.orders, public.order_items TO authenticated;
        CREATE TRIGGER shops_changes AFTER INSERT OR UPDATE OR DELETE ON public.shops
            FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();

        INSERT INTO auth.users (id) SELECT gen_random_uuid() FROM generate_series(1, 200);
        INSERT INTO public.users (id, name, phone, email)
            SELECT id, 'User ' || left(id::text, 6), '0550' || left(id::text, 6), id::text || '@example.com'
              FROM auth.users;
        INSERT INTO public.shops (id, shop_name)
            SELECT id, 'Shop ' || name FROM public.users ORDER BY id LIMIT 20;
        INSERT INTO public.orders (shop_id, customer_id, status, total, created_at)
            SELECT (SELECT id FROM public.shops ORDER BY id OFFSET (g % 20) LIMIT 1),
                   (SELECT id FROM public.users ORDER BY id OFFSET (g % 200) LIMIT 1),
                   (ARRAY['pending','preparing','delivered'])[1 + g % 3], g % 97,
                   now() - make_interval(mins => g)
              FROM generate_series(1, 4000) g;
        INSERT INTO public.order_items (order_id, product_name_ar, quantity, price)
            SELECT o.id, 'منتج ' || k, k, 10 * k FROM public.orders o, generate_series(1, 3) k;
        ANALYZE;
    )"));
    // The measured customer has 40 orders of their own among everyone else's.
    b.sql(QStringLiteral("UPDATE public.orders SET customer_id = $1 WHERE id IN "
                         "(SELECT id FROM public.orders ORDER BY id LIMIT 40)"),
          {customerId});
}

// N subscribers with their own tokens follow shops; one insert; time until the last one has it.
QList<double> fanOut(int subscribers, int rounds)
{
    auto &b = testsupport::Backend::instance();
    QUrl url = b.url();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=%1&vsn=2.0.0").arg(b.publishableKey()));
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    // Counted by the handlers of all sockets, which run on this thread's event loop and so need no
    // lock.
    int joined = 0, received = 0;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < subscribers; ++i) {
        const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
        auto ws = std::make_unique<QWebSocket>();
        QWebSocket *raw = ws.get();
        QObject::connect(raw, &QWebSocket::textMessageReceived, [&](const QString &text) {
            // A frame is an array of join reference, reference, topic, event and payload, the same
            // order as the join sent below, so the event name is at index 3.
            const QJsonArray frame = QJsonDocument::fromJson(text.toUtf8()).array();
            const QString event = frame.at(3).toString();
            if (event == QLatin1String("phx_reply") && ++joined == subscribers)
                loop.quit();
            if (event == QLatin1String("postgres_changes") && ++received == subscribers)
                loop.quit();
        });
        // The join can only go out once the socket is open. The token is copied into the handler
        // because user ends with this turn of the loop, while raw stays valid through sockets.
        QObject::connect(raw, &QWebSocket::connected, [raw, token = user.accessToken] {
            const QJsonArray changes{
                QJsonObject{{"event", "INSERT"}, {"schema", "public"}, {"table", "shops"}}};
            raw->sendTextMessage(QString::fromUtf8(
                QJsonDocument(QJsonArray{"1", "1", "realtime:shops", "phx_join",
                                         QJsonObject{{"config", QJsonObject{{"postgres_changes", changes}}},
                                                     {"access_token", token}}})
                    .toJson(QJsonDocument::Compact)));
        });
        raw->open(url);
        sockets.push_back(std::move(ws));
    }
    guard.start(60000);
    loop.exec();
    QList<double> times;
    // With a subscriber missing no round could complete, so the empty list is returned and main()
    // prints no line for this level.
    if (joined < subscribers) {
        std::fprintf(stderr, "only %d of %d subscribers joined\n", joined, subscribers);
        return times;
    }
    for (int r = 0; r < rounds; ++r) {
        // Reset before the insert, and the timer is started before it too: the figure covers the
        // insert itself as well as the delivery.
        received = 0;
        QElapsedTimer timer;
        timer.start();
        b.sql(QStringLiteral("INSERT INTO public.shops (shop_name) VALUES ('Fan-out')"));
        guard.start(30000);
        // If the last change was already counted while the insert ran, its quit() came before
        // exec() and has no effect; entering the loop then would wait out the 30 second guard.
        if (received < subscribers)
            loop.exec();
        if (received < subscribers) {
            std::fprintf(stderr, "round %d: %d of %d subscribers received the change\n", r, received,
                         subscribers);
            // An incomplete round gives no time, but the rounds before it are kept and still
            // reported.
            break;
        }
        times.append(timer.nsecsElapsed() / 1e6);
    }
    for (auto &ws : sockets)
        ws->abort();
    return times;
}

// A realtime subscriber on a bare socket, so that it can stop reading: it joins the products of
// one shop, then either counts the changes as they come or takes nothing more from the kernel.
class BurstSubscriber : public QObject
{
public:
    // Connects and sends the handshake, but only prepares the join, which onRead() sends once the
    // answer is in. The token goes into the join and the key into the request line. With reads
    // false the subscriber stops by itself as soon as its join is answered.
    BurstSubscriber(quint16 port, const QString &key, const QString &token, const QString &shop, bool reads)
        : m_reads(reads)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(5000);
        m_socket.write("GET /realtime/v1/websocket?apikey=" + key.toUtf8() +
                       "&vsn=2.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                       "Sec-WebSocket-Version: 13\r\n\r\n");
        const QJsonArray changes{QJsonObject{{"event", "INSERT"},
                                             {"schema", "public"},
                                             {"table", "products"},
                                             {"filter", QStringLiteral("shop_id=eq.") + shop}}};
        // Sent once the handshake is answered: Qt drops what arrives before it has answered.
        m_join = QJsonDocument(QJsonArray{"1", "1", "realtime:products", "phx_join",
                                          QJsonObject{{"config", QJsonObject{{"postgres_changes", changes}}},
                                                      {"access_token", token}}})
                     .toJson(QJsonDocument::Compact);
    }
    bool joined() const { return m_joined; }
    int changes() const { return m_changes; }
    // Nanoseconds on the shared clock, and 0 as long as no change has come.
    qint64 lastChangeAt() const { return m_lastAt; }
    // From now on nothing more is read: what the gateway sends piles up in its queues.
    void stopReading()
    {
        // Both steps are needed: the flag keeps onRead() from draining the socket, and the
        // one-byte limit keeps Qt from doing so into its own buffer. The kernel's receive buffer
        // then fills, the TCP window closes, and the gateway can no longer hand data over.
        m_stopped = true;
        m_socket.setReadBufferSize(1);
    }
    // One clock for all subscribers, so that their times compare. burst() sets it before it
    // creates the first one, and it must be set before a change arrives, since onRead() uses it
    // without a check.
    static inline QElapsedTimer *s_clock = nullptr;

private:
    // Writes one unfragmented text frame. A client's frames must be marked as masked, hence the
    // 0x80 in the length byte. Up to 125 bytes the length sits in that byte; beyond it the marker
    // 126 is followed by two bytes, high one first: 300 becomes 0x01 0x2c. There is no 8-byte form
    // here, so a text may have at most 65,535 bytes.
    void sendText(const QByteArray &text)
    {
        QByteArray frame;
        frame.append(char(0x81));
        if (text.size() < 126) {
            frame.append(char(0x80 | text.size()));
        } else {
            frame.append(char(0x80 | 126)).append(char(text.size() >> 8)).append(char(text.size() & 0xff));
        }
        frame.append(4, '\0'); // a zero mask leaves the payload as it is
        m_socket.write(frame + text);
    }
    // Handles the connection's two phases on one buffer: first the HTTP answer to the handshake,
    // up to its blank line, then websocket frames. Bytes that came in behind the blank line stay
    // in the buffer and are read as frames in the same call.
    void onRead()
    {
        if (m_stopped)
            return;
        m_buffer += m_socket.readAll();
        if (!m_upgraded) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_buffer.remove(0, end + 4);
            m_upgraded = true;
            sendText(m_join);
            // A stuck subscriber sends no heartbeat, as it is meant to be a client that has gone
            // quiet.
            if (m_reads) {
                // Within the gateway's heartbeat timeout, however long the burst takes.
                connect(&m_heartbeat, &QTimer::timeout, this,
                        [this] { sendText(R"([null,"hb","phoenix","heartbeat",{}])"); });
                m_heartbeat.start(20000);
            }
        }
        // Walks over the complete frames by offset and cuts the buffer once at the end; removing
        // each frame on its own would move the remaining bytes every time, which adds up during
        // the burst.
        qsizetype at = 0;
        for (;;) {
            if (m_buffer.size() - at < 2)
                break;
            const auto *d = reinterpret_cast<const uchar *>(m_buffer.constData() + at);
            // Frames from a server carry no mask, so the payload follows the length directly. A
            // length field of 126 means that the next two bytes hold it: 0x01 0x2c is 300, which
            // makes a frame of 304 bytes with its head.
            qsizetype head = 2, length = d[1] & 0x7f;
            if (length == 126) {
                if (m_buffer.size() - at < 4)
                    break;
                head = 4;
                length = (d[2] << 8) | d[3];
            } else if (length == 127) {
                if (m_buffer.size() - at < 10)
                    break;
                head = 10;
                length = 0;
                // Eight bytes, highest first, each shifting the earlier ones up by 8 bits.
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | d[i];
            }
            if (m_buffer.size() - at < head + length)
                break;
            // A view into m_buffer, not a copy, so the buffer must not change until the loop is
            // over.
            const QByteArrayView payload(m_buffer.constData() + at + head, length);
            // A text search is far cheaper than parsing each frame, which matters as the clients
            // share the process with the gateway. The comma and brace match the event name
            // followed by its payload; the same word as an object key, as in the join's config, is
            // followed by a colon and does not count. It relies on the JSON having no spaces
            // there.
            if (payload.indexOf("\"postgres_changes\",{") >= 0) {
                ++m_changes;
                m_lastAt = s_clock->nsecsElapsed();
            } else if (!m_joined && payload.indexOf("phx_reply") >= 0) {
                m_joined = true;
                if (!m_reads)
                    stopReading();
            }
            at += head + length;
        }
        // What remains is the start of an unfinished frame, completed by a later read.
        m_buffer.remove(0, at);
    }

    QTcpSocket m_socket;
    QTimer m_heartbeat;
    // m_join waits here from the constructor until the handshake is answered.
    QByteArray m_buffer, m_join;
    bool m_reads, m_upgraded = false, m_joined = false, m_stopped = false;
    int m_changes = 0;
    qint64 m_lastAt = 0;
};

// Reads one kB figure of this process from Linux's status file. The field is given with its colon,
// so "VmRSS:" on a line ending in "123456 kB" gives 123456. An unreadable file or an absent field
// gives -1.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Times are in milliseconds from the start of the inserts and memory is in kB, except capBytes,
// the gateway's configured limit on queued realtime bytes. If the subscribers do not all join,
// restMs stays empty, and main() then prints nothing.
struct BurstResult
{
    QList<double> restMs;
    qint64 baseKb = 0, peakKb = 0;
    double lastDeliveryMs = -1;
    double insertMs = -1;
    int readersComplete = 0;
    int openAfter = -1;
    qint64 capBytes = 0;
};

// `stuck` subscribers that stop reading and `readers` that keep up follow one shop's products
// while `rows` products of about 2 KB are inserted in five statements; a small REST GET goes
// out every `probeMs` the whole time. The gateway runs in this process: its peak is the process's
// (the clients hold little), measured from a reset high-water mark.
BurstResult burst(int stuck, int readers, int rows, int probeMs)
{
    auto &b = testsupport::Backend::instance();
    BurstResult result;
    b.onGateway([&](backend::Gateway &gw) { result.capBytes = gw.config().realtimeMaxQueuedBytes; });
    b.sql(QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS public.products (
            id bigserial PRIMARY KEY, shop_id uuid NOT NULL REFERENCES public.shops (id),
            name text NOT NULL, description text NOT NULL, price numeric NOT NULL);
        ALTER TABLE public.products ENABLE ROW LEVEL SECURITY;
        DROP POLICY IF EXISTS products_read ON public.products;
        CREATE POLICY products_read ON public.products FOR SELECT TO authenticated USING (true);
        GRANT SELECT ON public.products TO authenticated;
        DROP TRIGGER IF EXISTS products_changes ON public.products;
        CREATE TRIGGER products_changes AFTER INSERT OR UPDATE OR DELETE ON public.products
            FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();)"));
    // The subscribers' filter and the inserts must name the same shop, or no change would be
    // delivered.
    const QString shop = b.sql(QStringLiteral("SELECT id FROM public.shops ORDER BY id LIMIT 1"))
                             .at(0)[QLatin1String("id")]
                             .toString();
    QElapsedTimer clock;
    clock.start();
    BurstSubscriber::s_clock = &clock;
    std::vector<std::unique_ptr<BurstSubscriber>> subscribers;
    // The stuck subscribers come first and the readers after them. The later steps find the
    // readers by starting at begin() + stuck, so this order must hold.
    for (int i = 0; i < stuck + readers; ++i) {
        const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
        subscribers.push_back(std::make_unique<BurstSubscriber>(b.url().port(), b.publishableKey(),
                                                                user.accessToken, shop, i >= stuck));
    }
    const testsupport::TestUser prober = b.createUser(QStringLiteral("customer"));
    QEventLoop loop;
    // Nothing else quits this loop: the tick wakes it every 5 ms so that waitUntil() can test its
    // condition again. Conditions are therefore noticed a few milliseconds late, but deliveries
    // and answers are stamped in their own handlers and do not suffer from it.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    // Keeps the sockets and timers running while it waits, and tells by its result whether the
    // condition was met or the time ran out.
    auto waitUntil = [&](const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            loop.exec();
        return done();
    };
    if (!waitUntil(
            [&] {
                return std::all_of(subscribers.begin(), subscribers.end(),
                                   [](const auto &s) { return s->joined(); });
            },
            60000)) {
        std::fprintf(stderr, "burst: %d of %d subscribers joined\n",
                     int(std::count_if(subscribers.begin(), subscribers.end(),
                                       [](const auto &s) { return s->joined(); })),
                     int(subscribers.size()));
        return result;
    }

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the high-water mark of the resident set
    clear.close();
    // Taken with all subscribers joined, so the growth reported later is that of the burst and not
    // of the connections.
    result.baseKb = statusKb("VmRSS:");

    // The inserts run on their own connection and thread: this one keeps the clients going.
    std::atomic<bool> inserted{false};
    std::thread writer([conninfo = b.databaseConninfo(), shop, rows, &inserted] {
        backend::PgConnection db(conninfo);
        // Five statements of rows / 5 each: 5,000 rows go in as 5 x 1,000. rows must be a multiple
        // of 5, since 5,002 would still insert 5,000 and the readers would be waited for until the
        // time limit. The description is 60 times a 32-character hash, 1,920 bytes, which makes up
        // most of a row.
        for (int s = 0; s < 5; ++s)
            db.exec("INSERT INTO public.products (shop_id, name, description, price) "
                    "SELECT $1::uuid, 'Product ' || g, repeat(md5(g::text), 60), g % 500 "
                    "FROM generate_series(1, $2::int) g",
                    {shop, QByteArray::number(rows / 5)});
        inserted = true;
    });
    qint64 insertedAt = -1;
    // The zero point for both the insert time and the last delivery.
    const qint64 start = clock.nsecsElapsed();

    // The probe: one keep-alive socket, a GET every probeMs, each timed from its write.
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), b.url().port());
    probe.waitForConnected(5000);
    const QByteArray get = "GET /rest/v1/shops?select=id,shop_name&limit=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "apikey: " +
                           b.publishableKey().toUtf8() + "\r\nAuthorization: Bearer " +
                           prober.accessToken.toUtf8() + "\r\n\r\n";
    QByteArray answer;
    // -1 means that no request is out. The timer sets it on sending and the answer's handler
    // clears it, so there is never more than one request on the socket and each answer belongs to
    // the time stored here.
    qint64 sentAt = -1;
    QObject::connect(&probe, &QTcpSocket::readyRead, [&] {
        answer += probe.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0 || sentAt < 0)
            return;
        const QByteArray head = answer.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        // Timed only when the whole body is in, not at the first byte.
        if (answer.size() < end + 4 + length)
            return;
        answer.remove(0, end + 4 + length);
        result.restMs.append((clock.nsecsElapsed() - sentAt) / 1e6);
        sentAt = -1;
    });
    QTimer probeTimer;
    QObject::connect(&probeTimer, &QTimer::timeout, [&] {
        // With a probe every 50 ms, an answer that takes 180 ms gives one sample of 180 and the
        // three ticks in between send nothing.
        if (sentAt >= 0)
            return; // the last one is still out: its time keeps counting
        sentAt = clock.nsecsElapsed();
        probe.write(get);
    });
    probeTimer.start(probeMs);
    QTimer sampler; // the resident set between the kernel's high-water updates
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { result.peakKb = std::max(result.peakKb, statusKb("VmRSS:")); });
    sampler.start(20);

    // Looks at the readers alone, as the stuck subscribers count no changes.
    const auto readersDone = [&] {
        return std::all_of(subscribers.begin() + stuck, subscribers.end(),
                           [rows](const auto &s) { return s->changes() >= rows; });
    };
    waitUntil(
        [&] {
            // The condition also notes when the writer's flag is first seen. That happens here, on
            // the waiting thread, so insertedAt needs no lock; it can lag the real end by about
            // one tick.
            if (inserted && insertedAt < 0)
                insertedAt = clock.nsecsElapsed();
            return inserted.load() && readersDone();
        },
        300000);
    result.insertMs = (insertedAt - start) / 1e6;
    // The thread refers to the local flag and must have ended before this function does;
    // destroying a std::thread that was not joined would end the program.
    writer.join();
    // A second more of probes, with the stuck subscribers still there.
    waitUntil([] { return false; }, 1000);
    // Waits for the request still out, whose time may well be the worst of all and would otherwise
    // be lost.
    waitUntil([&] { return sentAt < 0; }, 30000);
    probeTimer.stop();
    sampler.stop();
    // The largest of the 20 ms samples, the kernel's own high-water mark and the present size,
    // since any one of them can miss the peak.
    result.peakKb = std::max({result.peakKb, statusKb("VmHWM:"), statusKb("VmRSS:")});
    qint64 last = 0;
    for (auto it = subscribers.begin() + stuck; it != subscribers.end(); ++it) {
        result.readersComplete += (*it)->changes() >= rows ? 1 : 0;
        last = std::max(last, (*it)->lastChangeAt());
    }
    result.lastDeliveryMs = (last - start) / 1e6;
    // Asked before the subscribers are destroyed, so a count below stuck + readers means that
    // connections had already ended during the burst.
    b.onGateway([&](backend::Gateway &gw) { result.openAfter = gw.realtime().clientCount(); });
    subscribers.clear();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Set ahead of the first use of the fixture; the public tables measured here are made by
    // seed().
    qputenv("KORVANI_FIXTURE_PLATFORM_ONLY", "1");
    QCoreApplication app(argc, argv);
    // Seconds per run, 2 by default and held between 0.5 and 30. Text that is not a number
    // converts to 0 and so becomes 0.5.
    const double seconds = argc > 1 ? std::clamp(QByteArray(argv[1]).toDouble(), 0.5, 30.0) : 2.0;

    auto &b = testsupport::Backend::instance();
    b.resetDatabase();
    const testsupport::TestUser customer = b.createUser(QStringLiteral("customer"));
    seed(b, customer.id);
    const QString simple = QStringLiteral("/rest/v1/shops?select=id,shop_name&order=shop_name&limit=10");
    const QString embeds = QStringLiteral(
        "/rest/v1/"
        "orders?select=id,status,total,created_at,users(name,phone),order_items(product_name_ar,quantity,"
        "price)&order=created_at.desc&limit=20");

    if (qEnvironmentVariableIsSet("GATEWAY_BENCH_EXPLAIN")) {
        // The plan of the embed query as the measured customer, to tell SQL time from gateway time.
        b.sql(QStringLiteral(R"(
            CREATE FUNCTION public.bench_explain(q text, claims text) RETURNS SETOF text LANGUAGE plpgsql AS $$
            BEGIN
                PERFORM set_config('request.jwt.claims', claims, true);
                SET LOCAL ROLE authenticated;
                RETURN QUERY EXECUTE 'EXPLAIN (ANALYZE, BUFFERS) ' || q;
            END $$;)"));
        // The variable holds the SQL to explain, not just a switch. The function sets the
        // customer's claims and role for its own transaction, so the plan includes the row
        // policies the gateway's reads meet. ANALYZE really executes the statement.
        const QString query = qEnvironmentVariable("GATEWAY_BENCH_EXPLAIN");
        const QJsonArray plan =
            b.sql(QStringLiteral("SELECT * FROM public.bench_explain($1, $2) AS line"),
                  {query, QStringLiteral("{\"role\":\"authenticated\",\"sub\":\"%1\"}").arg(customer.id)});
        for (const QJsonValue &line : plan)
            std::printf("%s\n", qPrintable(line[QLatin1String("line")].toString()));
    }
    std::printf(
        "gateway on loopback, median of three %.1f s runs a level; published: PostgREST ~%.0f req/s, Supabase ~%.0f req/s\n",
        seconds, kPostgrestLoopback, kSupabaseBenchmark);
    std::printf("%-34s %8s %12s %9s %9s %7s\n", "request", "clients", "req/s", "vs PgREST", "vs Supa",
                "failed");
    // GATEWAY_BENCH_ONLY="simple:1,embeds:16" measures those levels alone ("fanout" and "burst" name
    // the realtime figures), to compare two builds on one figure many times over.
    const QStringList only = qEnvironmentVariable("GATEWAY_BENCH_ONLY").split(u',', Qt::SkipEmptyParts);
    for (const auto &[label, path] : {std::pair{"simple select (shops, 10 rows)", simple},
                                      std::pair{"orders + 2 embeds (20 rows)", embeds}}) {
        for (int clients : {1, 16, 64}) {
            // Gives names such as "simple:16", which an entry of GATEWAY_BENCH_ONLY must match
            // exactly.
            const QString level = QStringLiteral("%1:%2")
                                      .arg(QLatin1String(path == simple ? "simple" : "embeds"))
                                      .arg(clients);
            if (!only.isEmpty() && !only.contains(level))
                continue;
            const Throughput t = measure(path, customer.accessToken, clients, seconds);
            std::printf("%-34s %8d %12.0f %8.2fx %8.2fx %7d\n", label, clients, t.perSecond,
                        t.perSecond / kPostgrestLoopback, t.perSecond / kSupabaseBenchmark, t.failed);
            // Shows each level as soon as it is done, also when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        }
    }

    // GATEWAY_BENCH_ONLY=fanout measures the fan-out alone.
    for (int n : {10, 100}) {
        if (!only.isEmpty() && !only.contains(QStringLiteral("fanout")))
            break;
        // Seven rounds, so the median is the fourth of the sorted times.
        QList<double> times = fanOut(n, 7);
        if (times.isEmpty())
            continue;
        std::sort(times.begin(), times.end());
        std::printf(
            "realtime fan-out: %3d subscribers (own tokens), insert to last delivery: median %.1f ms, "
            "worst %.1f ms over %lld rounds\n",
            n, times.at(times.size() / 2), times.last(), qlonglong(times.size()));
        std::fflush(stdout);
    }

    // GATEWAY_BENCH_ONLY=hostile measures the reads under hostile loads alone.
    if (only.isEmpty() || only.contains(QStringLiteral("hostile")))
        measureHostileLoads(customer, seconds);

    // GATEWAY_BENCH_ONLY=burst measures the burst alone.
    if (only.isEmpty() || only.contains(QStringLiteral("burst"))) {
        constexpr int kStuck = 40, kReaders = 10, kRows = 5000;
        BurstResult r = burst(kStuck, kReaders, kRows, 50);
        // The median, the p99 and the worst time below are all picked by position and need the
        // sorted order.
        std::sort(r.restMs.begin(), r.restMs.end());
        if (!r.restMs.isEmpty()) {
            // For 200 answers this is index 198, the second worst; for 50 it is index 49, which is
            // the worst itself.
            const double p99 =
                r.restMs.at(std::min<qsizetype>(r.restMs.size() - 1, r.restMs.size() * 99 / 100));
            std::printf("realtime burst: %d rows of ~2 KB to %d subscribers (%d stop reading, %d keep up)\n",
                        kRows, kStuck + kReaders, kStuck, kReaders);
            std::printf("  REST GET every 50 ms during it: %lld answers, median %.1f ms, p99 %.1f ms, "
                        "worst %.1f ms\n",
                        qlonglong(r.restMs.size()), r.restMs.at(r.restMs.size() / 2), p99, r.restMs.last());
            std::printf("  readers that keep up: %d of %d had every change, the last %.0f ms after the "
                        "first insert (the inserts took %.0f ms)\n",
                        r.readersComplete, kReaders, r.lastDeliveryMs, r.insertMs);
            // The queue limit taken for every subscriber at once, printed beside the measured
            // growth: with 50 subscribers, each MB of cap allows 50 MB.
            const double boundMb = (kStuck + kReaders) * r.capBytes / 1048576.0;
            std::printf("  resident memory: %.0f MB before, peak %.0f MB (+%.0f MB; %d x %.0f MB cap = "
                        "%.0f MB); sockets open after: %d\n",
                        r.baseKb / 1024.0, r.peakKb / 1024.0, (r.peakKb - r.baseKb) / 1024.0,
                        kStuck + kReaders, r.capBytes / 1048576.0, boundMb, r.openAfter);
        }
        std::fflush(stdout);
    }
    return 0;
}
