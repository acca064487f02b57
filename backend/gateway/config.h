#pragma once
// Gateway settings: the local defaults live in backend/config/gateway.ini, environment variables
// override them, and tests fill the struct directly.
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <functional>

namespace backend {

struct GatewayConfig
{
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 54321; // 0 = any free port
    QString storageDir;
    qint64 maxBodyBytes = 6 * 1024 * 1024;
    QByteArray jwtSecret;
    QString publishableKey;
    QString serviceKey;
    int accessTokenLifetime = 3600;
    QString issuer;
    QByteArray conninfo;
    // REST requests run on this many PostgreSQL connections at once, each on its own thread.
    int restConnections = 4;
    // Time source for token expiry; tests move it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    // Reads an ini file, then applies KORVANI_* environment overrides. Relative storage folders
    // are taken from baseDir.
    static GatewayConfig load(const QString &iniPath, const QString &baseDir);
};

} // namespace backend
