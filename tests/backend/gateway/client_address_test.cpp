// The address procedures count a caller by (private.client_address(), the last entry of
// x-forwarded-for) is the connection's own peer, whatever the client writes or however it ends
// its connection.
#include "backend_fixture.h"
#include "raw_client.h"
#include "test_schema.h"
#include "wait.h"

#include "gateway/gateway.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The procedure as the deployed database has it: the last migration that defines it.
QString deployedClientAddress()
{
    const QDir dir(QStringLiteral(KORVANI_SOURCE_DIR "/backend/migrations"));
    static const QRegularExpression definition(
        QStringLiteral(R"((?is)create\s+(?:or\s+replace\s+)?function\s+private\.client_address\(\).*?)"
                       R"((\$\w*\$).*?\1\s*;)"));
    QString found;
    for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = definition.globalMatch(text); it.hasNext();)
            found = it.next().captured(0);
    }
    found.replace(QRegularExpression(QStringLiteral(R"(^(?i)create\s+(?:or\s+replace\s+)?function)")),
                  QStringLiteral("CREATE OR REPLACE FUNCTION"));
    return found;
}

class ClientAddressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &b = testsupport::Backend::instance();
        b.resetDatabase();
        createTestSchema();
        const QString clientAddress = deployedClientAddress();
        ASSERT_FALSE(clientAddress.isEmpty());
        b.sql(QStringLiteral("CREATE SCHEMA IF NOT EXISTS private;") + clientAddress);
        // A rate counter: each call is counted against the address the procedures see.
        b.sql(QStringLiteral(R"(
            CREATE TABLE public.gw_hits (id serial PRIMARY KEY, address text NOT NULL);
            CREATE FUNCTION public.gw_hit() RETURNS void
            LANGUAGE sql SECURITY DEFINER SET search_path = '' AS $$
                INSERT INTO public.gw_hits (address) VALUES (private.client_address());
            $$;
            GRANT EXECUTE ON FUNCTION public.gw_hit() TO anon;
        )"));
    }

    static QStringList hits()
    {
        QStringList out;
        for (const QJsonValue &row :
             testsupport::Backend::instance().sql("SELECT address FROM gw_hits ORDER BY id"))
            out.append(row[QLatin1String("address")].toString());
        return out;
    }
};

// A counted call; its last byte ends the head, or the body when there is one.
QByteArray hitRequest(const QByteArray &extraHeaders, const QByteArray &body = {})
{
    return "POST /rest/v1/rpc/gw_hit HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
           testsupport::Backend::instance().publishableKey().toUtf8() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + extraHeaders + "\r\n" + body;
}

sockaddr_in loopback(const char *address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

bool sameEndpoint(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Whether the gateway (in this process) holds the other end of `clientFd` and has read all that
// arrived on it.
bool gatewayHasRead(int clientFd)
{
    sockaddr_in local{}, remote{};
    socklen_t length = sizeof local;
    if (::getsockname(clientFd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return false;
    length = sizeof remote;
    if (::getpeername(clientFd, reinterpret_cast<sockaddr *>(&remote), &length) != 0)
        return false;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        const int fd = name.toInt();
        sockaddr_in mine{}, theirs{};
        socklen_t a = sizeof mine, b = sizeof theirs;
        if (fd == clientFd || ::getsockname(fd, reinterpret_cast<sockaddr *>(&mine), &a) != 0 ||
            a != sizeof mine || ::getpeername(fd, reinterpret_cast<sockaddr *>(&theirs), &b) != 0 ||
            b != sizeof theirs)
            continue;
        int unread = -1;
        if (sameEndpoint(mine, remote) && sameEndpoint(theirs, local))
            return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
    }
    return false;
}

// A blocking connection to the gateway from a loopback address; -1 when none could be made.
int connectFrom(const char *from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in source = loopback(from, 0);
    const sockaddr_in gateway = loopback("127.0.0.1", quint16(testsupport::Backend::instance().url().port()));
    if (fd >= 0 && (::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0 ||
                    ::connect(fd, reinterpret_cast<const sockaddr *>(&gateway), sizeof gateway) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes with a reset (SO_LINGER {1, 0}) rather than a FIN.
void resetConnection(int fd)
{
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

// The hostile client: its request but the last byte, then, once the gateway has read that, the
// last byte and a reset straight after it.
void sendThenReset(const char *from, const QByteArray &request)
{
    const int fd = connectFrom(from);
    ASSERT_GE(fd, 0);
    const QByteArray head = request.chopped(1);
    ASSERT_EQ(::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL), ssize_t(head.size()));
    EXPECT_TRUE(testsupport::waitFor([fd] { return gatewayHasRead(fd); }));
    // Sent from the gateway's own thread, so that it cannot read the byte before the reset
    // follows: on a machine this fast, a woken gateway could otherwise win that race.
    ssize_t sent = 0;
    testsupport::Backend::instance().onGateway([&](backend::Gateway &) {
        sent = ::send(fd, request.constData() + head.size(), 1, MSG_NOSIGNAL);
        resetConnection(fd);
    });
    EXPECT_EQ(sent, 1);
}

// A client that resets its connection right after its request's last byte was counted with no
// address of its own, so its X-Forwarded-For named the address charged: any other client's.
TEST_F(ClientAddressTest, ResetAfterTheLastByteIsCountedToThePeer)
{
    // The last byte ends the head, or a body (whose start once made the gateway look the
    // address up while the connection was still whole).
    const QByteArray bodies[] = {{}, "{}", {}, "{}"};
    int round = 0;
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(++round);
        sendThenReset("127.0.0.14", hitRequest("X-Forwarded-For: 127.0.0.11\r\n", body));
        // The request was whole before the reset: it is served, and counted where it came from.
        ASSERT_TRUE(testsupport::waitFor([round] { return hits().size() >= round; }))
            << hits().join(' ').toStdString();
    }
    EXPECT_EQ(hits().join(' ').toStdString(),
              QStringList(round, QStringLiteral("127.0.0.14")).join(' ').toStdString());
    // The one it named still has all of its own.
    RawConnection victim(QHostAddress(QStringLiteral("127.0.0.11")));
    victim.send(hitRequest({}));
    const QList<RawAnswer> answers = victim.read(1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 204) << answers[0].body.constData();
    EXPECT_EQ(testsupport::Backend::instance()
                  .sql("SELECT count(*)::int AS n FROM gw_hits WHERE address = '127.0.0.11'")
                  .at(0)[QLatin1String("n")]
                  .toInt(),
              1);
}

// A connection reset before the gateway took it from the queue has no address to count the
// request against: it is closed unanswered, though its request arrived whole.
TEST_F(ClientAddressTest, ConnectionResetBeforeItIsAcceptedIsNotServed)
{
    const QByteArray request = hitRequest("X-Forwarded-For: 127.0.0.11\r\n");
    ssize_t sent = -1;
    // The gateway's thread is held while the client connects, sends and resets.
    testsupport::Backend::instance().onGateway([&](backend::Gateway &) {
        const int fd = connectFrom("127.0.0.14");
        if (fd < 0)
            return;
        sent = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        resetConnection(fd);
    });
    ASSERT_EQ(sent, ssize_t(request.size()));
    // A client that came after it is answered after the gateway has dealt with it.
    RawConnection later(QHostAddress(QStringLiteral("127.0.0.12")));
    later.send(hitRequest({}));
    const QList<RawAnswer> answers = later.read(1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].status, 204) << answers[0].body.constData();
    EXPECT_EQ(hits().join(' ').toStdString(), "127.0.0.12");
}

// Forwarding headers a client writes are never its address: the gateway is the first hop.
TEST_F(ClientAddressTest, ForwardingHeadersNeverNameTheCaller)
{
    const QByteArray forged[] = {
        "X-Forwarded-For: 127.0.0.11\r\n",   "X-Forwarded-For: 127.0.0.11\r\nX-Forwarded-For: 127.0.0.12\r\n",
        "X-Forwarded-For: 127.0.0.11, \r\n", "X-Real-IP: 127.0.0.11\r\n",
        "Forwarded: for=127.0.0.11\r\n",     "X-Forwarded-For: 2001:db8::1\r\n",
    };
    int counted = 0;
    for (const QByteArray &headers : forged) {
        SCOPED_TRACE(headers.constData());
        RawConnection client(QHostAddress(QStringLiteral("127.0.0.14")));
        client.send(hitRequest(headers));
        const QList<RawAnswer> answers = client.read(1);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, 204) << answers[0].body.constData();
        const QStringList now = hits();
        ASSERT_EQ(now.size(), ++counted);
        EXPECT_EQ(now.last().toStdString(), "127.0.0.14");
    }
}

// A request with no peer is never served: its forwarded list would be the client's own.
TEST_F(ClientAddressTest, RequestWithoutAPeerIsRefused)
{
    auto &b = testsupport::Backend::instance();
    backend::HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/rest/v1/rpc/gw_hit");
    request.headers = {{"apikey", b.publishableKey().toUtf8()},
                       {"content-type", "application/json"},
                       {"x-forwarded-for", "127.0.0.11"}};
    request.body = "{}";
    backend::HttpResponse answer = served(request);
    EXPECT_EQ(answer.status, 400) << answer.body.constData();
    EXPECT_TRUE(hits().isEmpty()) << hits().join(' ').toStdString();

    request.peer = QStringLiteral("127.0.0.14");
    answer = served(request);
    EXPECT_EQ(answer.status, 204) << answer.body.constData();
    EXPECT_EQ(hits().join(' ').toStdString(), "127.0.0.14");
}

} // namespace
