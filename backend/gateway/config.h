#pragma once
// Gateway settings: the local defaults live in backend/config/gateway.ini, environment variables
// override them, and tests fill the struct directly.
#include "gateway/mail_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <chrono>
#include <functional>

namespace backend {

struct GatewayConfig
{
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 54321; // 0 = any free port
    QString storageDir;
    qint64 maxBodyBytes = 6 * 1024 * 1024;
    // Request heads: a longer target is answered 414, more header bytes or fields 431.
    qsizetype maxTargetBytes = 64 * 1024;
    qsizetype maxHeaderBytes = 64 * 1024;
    int maxHeaderCount = 100;
    // A request's head must arrive within this (and its body keep arriving at least this often);
    // a kept-alive connection with nothing to do is closed after the idle timeout.
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds idleTimeout{60000};
    // A body must keep this rate over each header timeout while it arrives. The bodies still
    // arriving on all connections may hold this much memory together, and those from one address
    // this much; a body past either is answered 503, unless it is no larger than smallBodyBytes
    // (a sale or an order is never refused because uploads are pending).
    qint64 bodyMinBytesPerSecond = 1024;
    qint64 maxHeldBodyBytes = 128 * 1024 * 1024;
    qint64 maxHeldBodyBytesPerAddress = 32 * 1024 * 1024;
    qint64 smallBodyBytes = 64 * 1024;
    // Answers waiting for a client count against the same budgets; while they wait, the client
    // must take them at this rate over each header timeout, or its connection is closed.
    qint64 sendMinBytesPerSecond = 1024;
    // Connections are refused (503) once a new one's descriptor comes within this many of the
    // process's limit: the rest stay for the database, threads and files, so load never ends it.
    int descriptorReserve = 128;
    // Realtime sockets take three descriptors each (with their relay): one address may hold this
    // many at once, and realtime may not take the last this many descriptors before the reserve,
    // which are kept for REST, auth and the rest however many sockets are open.
    int realtimeMaxSocketsPerAddress = 100;
    int descriptorsKeptFromRealtime = 256;
    // The allocator keeps what closed connections freed: it is given back to the system this
    // long after a connection closes (at most once per interval, so churn costs little).
    std::chrono::milliseconds memoryTrimDelay{2000};
    // Realtime: the largest WebSocket frame or message taken, and channels joined per socket.
    qint64 realtimeMaxMessageBytes = 1024 * 1024;
    int realtimeMaxChannels = 100;
    // Bytes waiting for a realtime subscriber that reads too slowly; past this the socket is closed.
    qint64 realtimeMaxQueuedBytes = 4 * 1024 * 1024;
    // A postgres_changes filter's length and the values of its in-list (the realtime server
    // takes 100), and channels one caller (a user, or an address without one) holds on all sockets.
    int realtimeMaxFilterBytes = 8 * 1024;
    int realtimeMaxInValues = 100;
    int realtimeMaxChannelsPerCaller = 1000;
    // postgres_changes bindings on one channel, held by one caller over all its sockets (one a
    // channel), and held by all callers of one address (an IPv6 address by its /64): each is met by
    // every change of its table and costs a delivery. An app's session holds about twenty; a
    // caller's bound keeps what one change of its own can cost everyone near that.
    int realtimeMaxBindingsPerChannel = 20;
    int realtimeMaxBindingsPerCaller = 100;
    int realtimeMaxBindingsPerAddress = 1000;
    // A realtime socket that sends nothing (no heartbeat) for this long is closed, as Phoenix does.
    std::chrono::milliseconds realtimeHeartbeatTimeout{60000};
    QByteArray jwtSecret;
    QString publishableKey;
    QString serviceKey;
    int accessTokenLifetime = 3600;
    // A used refresh token that comes back within this many seconds of its use, while its
    // successor is the session's current one, gets the current one again (a client that lost
    // the answer, or two refreshes at once); later, or an older token, ends the session.
    int refreshTokenReuseInterval = 10;
    QString issuer;
    // The SQL function ("schema.name") the auth service calls with every access token's claims, as
    // the hosted custom access-token hook; empty = none.
    QString accessTokenHook;
    // The login role's connection (its password included): a role that can only switch to the
    // API roles, never the superuser.
    QByteArray conninfo;
    // REST requests run on this many PostgreSQL connections at once, each on its own thread.
    int restConnections = 4;
    // Of those, this many are kept for short requests: a select with heavyEmbeds embeds or more
    // runs only on the others.
    int restReservedForShort = 1;
    int heavyEmbeds = 4;
    // One caller's REST requests run on at most this many of those connections at once; this
    // many more wait their turn (past them: 429), so one caller's slow calls leave the other
    // connections to everyone else. A caller is a signed-in user, or everyone not signed in
    // behind one address (an IPv6 address by its /64).
    int restConnectionsPerUser = 2;
    int restWaitingPerUser = 100;
    // The callers behind one address (its accounts and those not signed in) share this part of
    // the REST connections, and the same bound of waiting requests: accounts opened by the dozen
    // from one address hold no more than one would.
    int restConnectionsPerAddress = 2;
    // Auth, server functions and storage run on their own connections and threads, never on the
    // thread that accepts connections.
    int platformConnections = 2;
    // Of those, one caller's auth, functions and storage requests hold at most this many at once,
    // and those of all callers behind one address the second (the others wait their turn, in the
    // same bound as REST's).
    int platformConnectionsPerUser = 1;
    int platformConnectionsPerAddress = 1;
    // Of each pool (REST, platform, the functions' runtime), the last this many connections go
    // only to a signed-in user with nothing running from an address with nothing running: however
    // many callers are busy, a user at an address of its own is served at once.
    int connectionsKeptForUsers = 1;
    // Each pool has this many connections (or threads) more that signed-in users never take:
    // callers not signed in (sign-in, registration, recovery) and the service key (which a
    // sign-in handed to the functions' runtime calls back with) are served however busy the
    // signed-in users keep the rest.
    int connectionsKeptForSignIn = 1;
    // Every statement the gateway runs ends within this, unless the API role a request runs as
    // has a statement_timeout of its own (as a hosted project's anon and authenticated have):
    // PostgREST sets that one in each of the role's transactions, and so does the gateway.
    std::chrono::milliseconds statementTimeout{30000};
    // Server functions run here (the SQL function as the service role), or, in the edge-function
    // mode, are handed to the platform's runtime serving functionsDir (deploy/functions), as on a
    // hosted project. A function registered in C++ is always served here.
    bool edgeFunctions = false;
    QString denoPath;
    QString functionsDir;
    std::chrono::milliseconds edgeStartTimeout{30000};
    std::chrono::milliseconds edgeTimeout{60000};
    // Requests waiting on the runtime at once, and of those one caller's and one address's (the
    // others wait their turn, in the same bound as REST's).
    int edgeWorkers = 8;
    int edgeWorkersPerCaller = 2;
    int edgeWorkersPerAddress = 2;
    // The server's secret the functions derive each account's auth-service password from.
    QByteArray sessionSecret;
    // The SMTP server the outbox goes to; none configured: mails stay queued.
    MailSettings mail;
    // Time source for token expiry; tests move it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    // Reads an ini file, then applies KORVANI_* environment overrides. Relative storage folders
    // are taken from baseDir.
    static GatewayConfig load(const QString &iniPath, const QString &baseDir);
};

} // namespace backend
