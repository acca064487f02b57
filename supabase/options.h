#pragma once

#include "clock.h"
#include "local_storage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace supabase {

using namespace std::chrono_literals;

enum class AuthFlowType { Implicit, Pkce };

struct AuthOptions
{
    AuthFlowType flowType = AuthFlowType::Pkce;
    bool autoRefreshToken = true;
    bool detectSessionInUri = true;
    std::shared_ptr<LocalStorage> localStorage;    // null: kept in memory only
    std::shared_ptr<AsyncStorage> pkceStorage;     // null: kept in memory only
    QString storageKey;                            // empty: "sb-<first host label>-auth-token"
    std::chrono::milliseconds refreshTick = 10s;   // how often expiry is checked
    std::chrono::milliseconds refreshMargin = 60s; // refresh when the token expires within this
};

struct RealtimeOptions
{
    QString vsn = QStringLiteral("2.0.0"); // or "1.0.0"
    std::chrono::milliseconds heartbeatInterval = 25s;
    QList<std::chrono::milliseconds> reconnectDelays{1s, 2s, 5s, 10s};
    std::chrono::milliseconds joinTimeout = 10s;
};

struct ClientOptions
{
    QString schema = QStringLiteral("public");
    QHash<QByteArray, QByteArray> headers;   // extra headers for every HTTP call
    std::chrono::milliseconds timeout = 30s; // per HTTP call
    AuthOptions auth;
    RealtimeOptions realtime;
    // Time for session expiry and every timer of auth and realtime; null: the system clock.
    // Shared, so one clock can serve several clients and outlive each of them.
    std::shared_ptr<Clock> clock;
};

} // namespace supabase
