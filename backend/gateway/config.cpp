/*
 * Builds the gateway's configuration from an INI file, where an environment variable, if set,
 * takes the place of a setting in the file. load reads each value through setting, gives many a
 * default, resolves paths against baseDir and holds most numbers within bounds. Some bounds use
 * values read earlier, such as maxBodyBytes, edgeWorkers and the connection counts, so those lines
 * must keep their order. Nothing is reported from here: a missing file leaves the defaults, and
 * text that is no number reads as 0 before the bounds apply.
 */
#include "gateway/config.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <algorithm>

namespace backend {

namespace {

QString setting(const QSettings &ini, const char *key, const char *env, const QString &fallback = {})
{
    // A variable that is set wins even when it is empty, and its text is used as it stands, with
    // no trimming and no comment cut off.
    if (qEnvironmentVariableIsSet(env))
        return qEnvironmentVariable(env);
    QString v = ini.value(QLatin1String(key), fallback).toString();
    // Inline comments are allowed in the file.
    const int semi = v.indexOf(QLatin1String(" ;"));
    // The value "54321 ; local" becomes "54321". A semicolon without a space before it stays part
    // of the value, so a value that itself holds a space and a semicolon can only come from the
    // environment.
    if (semi >= 0)
        v.truncate(semi);
    return v.trimmed();
}

// The login role's password joins the connection settings, in whichever form they are written.
QByteArray withPassword(const QString &conninfo, const QString &password)
{
    // Without a separate password the settings go on as written, including one they may already
    // hold.
    if (password.isEmpty())
        return conninfo.toUtf8();
    if (conninfo.startsWith(QLatin1String("postgres://")) ||
        conninfo.startsWith(QLatin1String("postgresql://")))
        return conninfo.toUtf8() + (conninfo.contains(QLatin1Char('?')) ? '&' : '?') +
               "password=" + password.toUtf8().toPercentEncoding();
    QByteArray quoted = password.toUtf8();
    // In the keyword form libpq reads a backslash inside quotes as an escape. Backslashes are
    // doubled first, as doing it second would also double those put before the quotes. The
    // password it's ends up as 'it\'s'.
    quoted.replace('\\', "\\\\").replace('\'', "\\'");
    return conninfo.toUtf8() + " password='" + quoted + '\'';
}

} // namespace

GatewayConfig GatewayConfig::load(const QString &iniPath, const QString &baseDir)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    GatewayConfig c;
    c.host = QHostAddress(setting(ini, "gateway/host", "KORVANI_GATEWAY_HOST", QStringLiteral("127.0.0.1")));
    c.port = quint16(setting(ini, "gateway/port", "KORVANI_GATEWAY_PORT", QStringLiteral("54321")).toUInt());
    // A relative path is taken from baseDir and not from the working directory; an absolute one
    // stays as it is.
    c.storageDir = QDir(baseDir).absoluteFilePath(
        setting(ini, "gateway/storage_dir", "KORVANI_STORAGE_DIR", QStringLiteral(".backend/storage")));
    // The default is 6 MiB. Read before the limits on held and small bodies, which are bounded by
    // it.
    c.maxBodyBytes =
        setting(ini, "gateway/max_body_bytes", "KORVANI_MAX_BODY_BYTES", QStringLiteral("6291456"))
            .toLongLong();
    // At least 1 ms, which is also what a zero or unreadable value gives.
    c.headerTimeout = std::chrono::milliseconds(std::max(
        1, setting(ini, "gateway/header_timeout_ms", "KORVANI_HEADER_TIMEOUT_MS", QStringLiteral("10000"))
               .toInt()));
    c.idleTimeout = std::chrono::milliseconds(std::max(
        1,
        setting(ini, "gateway/idle_timeout_ms", "KORVANI_IDLE_TIMEOUT_MS", QStringLiteral("60000")).toInt()));
    c.descriptorReserve = std::max(
        16, setting(ini, "gateway/descriptor_reserve", "KORVANI_DESCRIPTOR_RESERVE", QStringLiteral("128")).toInt());
    c.realtimeMaxSocketsPerAddress = std::max(
        1, setting(ini, "gateway/realtime_max_sockets_per_address", "KORVANI_REALTIME_MAX_SOCKETS_PER_ADDRESS",
                   QStringLiteral("100"))
               .toInt());
    // Zero is allowed here and keeps none back, unlike the reserve above with its floor of 16.
    c.descriptorsKeptFromRealtime = std::max(
        0, setting(ini, "gateway/descriptors_kept_from_realtime", "KORVANI_DESCRIPTORS_KEPT_FROM_REALTIME",
                   QStringLiteral("256"))
               .toInt());
    // Defaults to 4 MiB and cannot be set below 64 KiB.
    c.realtimeMaxQueuedBytes = std::max<qint64>(
        64 * 1024, setting(ini, "gateway/realtime_max_queued_bytes", "KORVANI_REALTIME_MAX_QUEUED_BYTES",
                           QStringLiteral("4194304"))
                       .toLongLong());
    c.bodyMinBytesPerSecond = std::max<qint64>(
        1, setting(ini, "gateway/body_min_bytes_per_second", "KORVANI_BODY_MIN_RATE", QStringLiteral("1024"))
               .toLongLong());
    // Raised to maxBodyBytes if set lower, so that one body of the largest size fits. The default
    // is 128 MiB.
    c.maxHeldBodyBytes = std::max<qint64>(
        c.maxBodyBytes, setting(ini, "gateway/max_held_body_bytes", "KORVANI_MAX_HELD_BODY_BYTES",
                                QStringLiteral("134217728"))
                            .toLongLong());
    // Lies between one largest body and the total for all addresses; by default 32 MiB, a quarter
    // of that total. The line above has made sure the lower bound does not pass the upper one, as
    // std::clamp requires.
    c.maxHeldBodyBytesPerAddress = std::clamp<qint64>(
        setting(ini, "gateway/max_held_body_bytes_per_address", "KORVANI_MAX_HELD_BODY_BYTES_PER_ADDRESS",
                QStringLiteral("33554432"))
            .toLongLong(),
        c.maxBodyBytes, c.maxHeldBodyBytes);
    c.smallBodyBytes = std::clamp<qint64>(
        setting(ini, "gateway/small_body_bytes", "KORVANI_SMALL_BODY_BYTES", QStringLiteral("65536")).toLongLong(),
        0, c.maxBodyBytes);
    c.memoryTrimDelay = std::chrono::milliseconds(std::max(
        0, setting(ini, "gateway/memory_trim_delay_ms", "KORVANI_MEMORY_TRIM_DELAY_MS", QStringLiteral("2000"))
               .toInt()));
    // The secret and the two keys have no fallback: given neither in the file nor in the
    // environment, they are empty.
    c.jwtSecret = setting(ini, "auth/jwt_secret", "KORVANI_JWT_SECRET").toUtf8();
    c.publishableKey = setting(ini, "auth/publishable_key", "KORVANI_PUBLISHABLE_KEY");
    c.serviceKey = setting(ini, "auth/service_key", "KORVANI_SERVICE_KEY");
    c.accessTokenLifetime =
        setting(ini, "auth/access_token_lifetime", "KORVANI_ACCESS_TOKEN_LIFETIME", QStringLiteral("3600"))
            .toInt();
    c.issuer = setting(ini, "auth/issuer", "KORVANI_JWT_ISSUER");
    c.accessTokenHook = setting(ini, "auth/access_token_hook", "KORVANI_ACCESS_TOKEN_HOOK");
    c.sessionSecret = setting(ini, "auth/session_secret", "KORVANI_SESSION_SECRET").toUtf8();
    const QString runtime = setting(ini, "functions/runtime", "KORVANI_FUNCTIONS_RUNTIME", QStringLiteral("builtin"));
    // Only the exact text deno turns this on; any other value, Deno included, leaves it off.
    c.edgeFunctions = runtime == QLatin1String("deno");
    c.denoPath = QDir(baseDir).absoluteFilePath(setting(ini, "functions/deno", "KORVANI_DENO",
                                                        QStringLiteral("tools/deno/node_modules/deno/deno")));
    c.functionsDir = QDir(baseDir).absoluteFilePath(
        setting(ini, "functions/dir", "KORVANI_FUNCTIONS_DIR", QStringLiteral("deploy/functions")));
    c.edgeTimeout = std::chrono::milliseconds(std::max(
        1000, setting(ini, "functions/timeout_ms", "KORVANI_FUNCTIONS_TIMEOUT_MS", QStringLiteral("60000")).toInt()));
    // Settled before the two limits below, which may not exceed it.
    c.edgeWorkers = std::clamp(
        setting(ini, "functions/workers", "KORVANI_FUNCTIONS_WORKERS", QStringLiteral("8")).toInt(), 1, 64);
    // With edgeWorkers set to 1, the default of 2 comes down to 1.
    c.edgeWorkersPerCaller = std::clamp(setting(ini, "functions/workers_per_caller",
                                                "KORVANI_FUNCTIONS_WORKERS_PER_CALLER", QStringLiteral("2"))
                                            .toInt(),
                                        1, c.edgeWorkers);
    c.edgeWorkersPerAddress = std::clamp(setting(ini, "functions/workers_per_address",
                                                 "KORVANI_FUNCTIONS_WORKERS_PER_ADDRESS", QStringLiteral("2"))
                                             .toInt(),
                                         1, c.edgeWorkers);
    c.conninfo = withPassword(setting(ini, "database/conninfo", "KORVANI_DATABASE_URL"),
                              setting(ini, "database/password", "KORVANI_DATABASE_PASSWORD"));
    // The lower bound of 1 also keeps the range of restReservedForShort, which ends at one less,
    // from turning negative.
    c.restConnections = std::clamp(
        setting(ini, "database/rest_connections", "KORVANI_REST_CONNECTIONS", QStringLiteral("4")).toInt(), 1,
        32);
    c.platformConnections = std::clamp(
        setting(ini, "database/platform_connections", "KORVANI_PLATFORM_CONNECTIONS", QStringLiteral("2"))
            .toInt(),
        1, 16);
    // The shares per user and per address are cut to the pool's size, so platformConnections has
    // to be read first.
    c.platformConnectionsPerUser = std::clamp(
        setting(ini, "database/platform_connections_per_user", "KORVANI_PLATFORM_CONNECTIONS_PER_USER",
                QStringLiteral("1"))
            .toInt(),
        1, c.platformConnections);
    c.platformConnectionsPerAddress = std::clamp(
        setting(ini, "database/platform_connections_per_address", "KORVANI_PLATFORM_CONNECTIONS_PER_ADDRESS",
                QStringLiteral("1"))
            .toInt(),
        1, c.platformConnections);
    // Leaves at least one connection unreserved: at most 3 of 4 can be reserved, and none when the
    // pool has one.
    c.restReservedForShort = std::clamp(
        setting(ini, "database/rest_reserved_for_short", "KORVANI_REST_RESERVED", QStringLiteral("1")).toInt(), 0,
        c.restConnections - 1);
    c.restConnectionsPerUser = std::clamp(
        setting(ini, "database/rest_connections_per_user", "KORVANI_REST_CONNECTIONS_PER_USER", QStringLiteral("2"))
            .toInt(),
        1, c.restConnections);
    c.restConnectionsPerAddress = std::clamp(
        setting(ini, "database/rest_connections_per_address", "KORVANI_REST_CONNECTIONS_PER_ADDRESS",
                QStringLiteral("2"))
            .toInt(),
        1, c.restConnections);
    // Zero is a valid choice here, while the limits on running connections start at 1.
    c.restWaitingPerUser = std::max(
        0, setting(ini, "database/rest_waiting_per_user", "KORVANI_REST_WAITING_PER_USER", QStringLiteral("100"))
               .toInt());
    // Each pool keeps at most all but one of its connections.
    c.connectionsKeptForUsers = std::max(0, setting(ini, "database/connections_kept_for_users",
                                                    "KORVANI_CONNECTIONS_KEPT_FOR_USERS", QStringLiteral("1"))
                                                .toInt());
    // More connections of each pool than callers not signed in could use would only cost the
    // database.
    c.connectionsKeptForSignIn = std::clamp(setting(ini, "database/connections_kept_for_sign_in",
                                                    "KORVANI_CONNECTIONS_KEPT_FOR_SIGN_IN", QStringLiteral("1"))
                                                .toInt(),
                                            0, 8);
    // Zero, which PostgreSQL's own statement_timeout takes as no limit, is raised to 1 ms.
    c.statementTimeout = std::chrono::milliseconds(std::max(
        1, setting(ini, "database/statement_timeout_ms", "KORVANI_STATEMENT_TIMEOUT_MS", QStringLiteral("30000"))
               .toInt()));
    c.mail.host = setting(ini, "mail/host", "KORVANI_SMTP_HOST");
    // There is no default port, so an unset one reads as 0.
    c.mail.port = quint16(setting(ini, "mail/port", "KORVANI_SMTP_PORT").toUInt());
    // Lowercased so that STARTTLS and starttls count as the same choice.
    c.mail.security =
        setting(ini, "mail/security", "KORVANI_SMTP_SECURITY", QStringLiteral("starttls")).toLower();
    c.mail.user = setting(ini, "mail/user", "KORVANI_SMTP_USER");
    c.mail.password = setting(ini, "mail/password", "KORVANI_SMTP_PASSWORD");
    c.mail.from = setting(ini, "mail/from", "KORVANI_MAIL_FROM");
    // Resolved only when set, as an empty path would resolve to baseDir itself and no longer look
    // unset.
    if (const QString ca = setting(ini, "mail/ca_file", "KORVANI_SMTP_CA_FILE"); !ca.isEmpty())
        c.mail.caFile = QDir(baseDir).absoluteFilePath(ca);
    // At least one second, so a zero or unreadable value cannot make the polling run without a
    // pause.
    c.mail.pollInterval = std::chrono::milliseconds(std::max(
        1000, setting(ini, "mail/poll_ms", "KORVANI_MAIL_POLL_MS", QStringLiteral("60000")).toInt()));
    return c;
}

} // namespace backend
