// The accounts every account test starts from, called through the real gateway: shop "shop_a"
// (owner PIN 123456, staff PIN 654321, verified address), its customer "cust" (PIN 111111, no
// address), a banned customer "banned" and a customer of no shop, "stranger".
#pragma once

#include "qt_print.h"
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <ostream>

namespace accounttest {

inline constexpr auto kShopPin = "123456";
inline constexpr auto kStaffPin = "654321";
inline constexpr auto kCustomerPin = "111111";
inline constexpr auto kShopEmail = "shop@example.com";

class AccountWorld : public ::testing::Test
{
protected:
    void SetUp() override { fresh(); }
    void fresh();
    // Waits, when fewer than `neededSeconds` are left in the backend's current fixed window of
    // `windowSeconds`, for the next one, so that counts kept per window do not start again midway.
    void waitForWindow(int windowSeconds, int neededSeconds);

    // Replaces {SHOP}, {CUST}, {BANNED}, {STRANGER} (ids) and {STAFF_PIN} in text.
    QString fill(QString text) const;

    // Session of "shop", "staff" (a staff session of the shop), "cust", "banned", "stranger";
    // "anon" = none.
    QString tokenOf(const QString &who) const { return m_tokens.value(who); }
    QString idOf(const QString &who) const { return m_ids.value(who); }

    // POST /functions/v1/<name> as `who`; placeholders in the body are filled in.
    Reply fn(const QString &who, const QString &name, const QString &body,
             const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // The server function <name> signed out, as a client at `address` reaches it: through the
    // server-function entry (the service key), which is told the address as a proxy tells it.
    // Answers the entry's answer: the function's object, a refusal with its "error" and "status".
    Reply fnFrom(const QString &address, const QString &name, const QString &body);
    // POST /functions/v1/<name> as `who`, over a connection from the loopback address `from`
    // (127.x.y.z): the gateway counts the caller at that address.
    Reply fnAt(const QString &from, const QString &who, const QString &name, const QString &body);
    // POST /rest/v1/rpc/<name> as `who`, from the loopback address `from`.
    Reply rpcAt(const QString &from, const QString &who, const QString &name, const QString &args);
    // POST /rest/v1/rpc/<name> as `who`.
    Reply rpc(const QString &who, const QString &name, const QString &args = QStringLiteral("{}"));
    // As the database superuser, placeholders filled in.
    QJsonArray su(const QString &query, const QVariantList &params = {});
    // First column of the first row as text ("<none>" without rows).
    QString one(const QString &query, const QVariantList &params = {});

    // The six digits of the newest mail queued for `username` (empty when none).
    QString newestCode(const QString &username);
    // Claims of an access token.
    static QJsonObject claimsOf(const QString &accessToken);
    // Access token of a session opened by a refresh token a function answered.
    QString accessTokenOf(const QString &refreshToken);

private:
    QHash<QString, QString> m_ids;
    QHash<QString, QString> m_tokens;
};

// The "error" of a function answer.
inline QString errorOf(const Reply &r)
{
    return r.json().object().value(QLatin1String("error")).toString();
}

// ISO-8601 text with a zone, as the backend writes times.
inline QDateTime isoTime(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace accounttest
