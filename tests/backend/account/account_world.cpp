/*
 * Resets the backend to a fixed cast of accounts and gives tests short calls that speak to it as
 * any of them. SetUp runs fresh, which fills two maps from account name to id and to access token;
 * fill and tokenOf then read those maps for the SQL, RPC and function helpers. Text passes through
 * fill before it is sent, so a test can write {SHOP} or {CUST} without knowing ids made at run
 * time. The helpers return the reply or value for the test to judge, and a failure inside them is
 * recorded without stopping it.
 */
#include "account_world.h"

#include "../gateway/raw_client.h"

#include "gateway/auth_service.h"
#include "gateway/gateway.h"

#include "wait.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace accounttest {

// Tests with several cases call this again for each one, so it must rebuild everything from
// nothing. The order matters: the ids have to be in m_ids before the su statements below, because
// fill takes them from there.
void AccountWorld::fresh()
{
    auto &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    // The backend counts by fixed UTC hours and days: a test begun in an hour's last seconds would
    // see its counts start again halfway through, so it begins in the next hour instead.
    waitForWindow(3600, 45);
    m_ids.clear();
    m_tokens.clear();
    const testsupport::TestUser shop = backend.createUser(QStringLiteral("shop"), QStringLiteral("shop_a"),
                                                          QLatin1String(kShopPin), QLatin1String(kShopEmail));
    const testsupport::TestUser cust =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("cust"), QLatin1String(kCustomerPin));
    const testsupport::TestUser banned =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("banned"));
    const testsupport::TestUser stranger =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("stranger"));
    for (const auto &[who, user] : {std::pair{"shop", shop}, std::pair{"cust", cust},
                                    std::pair{"banned", banned}, std::pair{"stranger", stranger}}) {
        m_ids.insert(QLatin1String(who), user.id);
        m_tokens.insert(QLatin1String(who), user.accessToken);
    }
    su("insert into shop_customers (shop_id, customer_id, joined_via) values ('{SHOP}', '{CUST}', 'code')");
    su("update private.user_secrets set staff_pin_hash = private.hash_secret('{STAFF_PIN}', 4) where user_id "
       "= "
       "'{SHOP}'");
    // The ban is set after createUser handed out a token, so "banned" holds a session opened
    // before it.
    su("update users set is_banned = true, banned_at = now() where id = '{BANNED}'");
    // Opens the staff session directly in the gateway instead of logging in with the staff PIN;
    // the "staff" mode in its app_metadata is what sets it apart from the owner's session on the
    // same user id.
    backend.onGateway([this](backend::Gateway &gw) {
        m_tokens.insert(QStringLiteral("staff"),
                        gw.auth()
                            .createSession(m_ids.value(QStringLiteral("shop")),
                                           QJsonObject{{"app_metadata", QJsonObject{{"mode", "staff"}}}})
                            .accessToken);
    });
}

void AccountWorld::waitForWindow(int windowSeconds, int neededSeconds)
{
    // Uses the database clock and counts windows from the epoch. With a 3600 s window and an epoch
    // 3570 s into it, 30 are left; exactly on a boundary the whole 3600 are.
    const int secondsLeft =
        one(QStringLiteral("select $1::int - (extract(epoch from now())::bigint % $1::int)"), {windowSeconds})
            .toInt();
    if (secondsLeft < neededSeconds) {
        // The cast to bigint rounds to whole seconds, so the count may be up to half a second
        // short; the added second carries the wait past the boundary. With 30 left and 45 needed
        // it waits 31 s, well under the limit of 60.
        const QDeadlineTimer next((secondsLeft + 1) * 1000);
        testsupport::waitFor([&] { return next.hasExpired(); }, (neededSeconds + 15) * 1000);
    }
}

// An account not yet in m_ids is replaced by empty text, not left as a placeholder. Other braces,
// such as those of JSON, stay as they are.
QString AccountWorld::fill(QString text) const
{
    text.replace(QLatin1String("{SHOP}"), m_ids.value(QStringLiteral("shop")));
    text.replace(QLatin1String("{CUST}"), m_ids.value(QStringLiteral("cust")));
    text.replace(QLatin1String("{BANNED}"), m_ids.value(QStringLiteral("banned")));
    text.replace(QLatin1String("{STRANGER}"), m_ids.value(QStringLiteral("stranger")));
    text.replace(QLatin1String("{STAFF_PIN}"), QLatin1String(kStaffPin));
    return text;
}

// A name without a stored session, such as "anon", gives an empty token.
Reply AccountWorld::fn(const QString &who, const QString &name, const QString &body,
                       const QList<QPair<QByteArray, QByteArray>> &headers)
{
    return call("POST", QStringLiteral("/functions/v1/") + name, fill(body).toUtf8(), tokenOf(who), headers);
}

Reply AccountWorld::fnFrom(const QString &address, const QString &name, const QString &body)
{
    const QByteArray key = testsupport::Backend::instance().serviceKey().toUtf8();
    // The body travels as a nested JSON object, so it must be one: text that does not parse
    // becomes an empty object here.
    const QJsonObject args{{"p_name", name},
                           {"p_body", QJsonDocument::fromJson(fill(body).toUtf8()).object()},
                           {"p_headers", QJsonObject{{"x-forwarded-for", address}}}};
    const Reply r = call("POST", QStringLiteral("/rest/v1/rpc/run_server_function"),
                         QJsonDocument(args).toJson(QJsonDocument::Compact), {},
                         {{"apikey", key}, {"Authorization", "Bearer " + key}}, false);
    // The entry answers 200 even when the function refuses, so callers look for a refusal in the
    // body, not in the status.
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return r;
}

namespace {

// One POST over a connection of its own from the loopback address `from`.
Reply postFrom(const QString &from, const QByteArray &path, const QString &token, const QByteArray &body)
{
    // The length counts the bytes of the UTF-8 body, not its characters.
    QByteArray extra =
        "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n";
    if (!token.isEmpty())
        extra += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    RawConnection connection{QHostAddress(from)};
    EXPECT_TRUE(connection.isConnected()) << from.toStdString();
    connection.send(head("POST", path, extra) + body);
    const QList<RawAnswer> answers = connection.read(1, 20000);
    Reply out;
    // Records the failure and returns a default Reply, since first() may not be called on an empty
    // list.
    if (answers.isEmpty()) {
        ADD_FAILURE() << "no answer from " << from.toStdString();
        return out;
    }
    out.status = answers.first().status;
    out.body = answers.first().body;
    out.headers = answers.first().headers;
    return out;
}

} // namespace

Reply AccountWorld::fnAt(const QString &from, const QString &who, const QString &name, const QString &body)
{
    return postFrom(from, "/functions/v1/" + name.toUtf8(), tokenOf(who), fill(body).toUtf8());
}

Reply AccountWorld::rpcAt(const QString &from, const QString &who, const QString &name, const QString &args)
{
    return postFrom(from, "/rest/v1/rpc/" + name.toUtf8(), tokenOf(who), fill(args).toUtf8());
}

Reply AccountWorld::rpc(const QString &who, const QString &name, const QString &args)
{
    return call("POST", QStringLiteral("/rest/v1/rpc/") + name, fill(args).toUtf8(), tokenOf(who));
}

// Only the query text is filled in; placeholders inside params reach the database unchanged.
QJsonArray AccountWorld::su(const QString &query, const QVariantList &params)
{
    return testsupport::Backend::instance().sql(fill(query), params);
}

QString AccountWorld::one(const QString &query, const QVariantList &params)
{
    const QJsonArray rows = su(query, params);
    if (rows.isEmpty())
        return QStringLiteral("<none>");
    const QJsonObject row = rows.at(0).toObject();
    return row.isEmpty() ? QStringLiteral("<none>") : row.begin().value().toVariant().toString();
}

QString AccountWorld::newestCode(const QString &username)
{
    const QJsonArray mails = testsupport::Backend::instance().mailOutbox(username);
    if (mails.isEmpty())
        return {};
    // The word boundaries keep six digits of a longer number from matching: "1234567" yields
    // nothing.
    static const QRegularExpression digits(QStringLiteral("\\b(\\d{6})\\b"));
    return digits.match(mails.at(0)[QLatin1String("body")].toString()).captured(1);
}

// A refused refresh is recorded as a failure and gives an empty token.
QString AccountWorld::accessTokenOf(const QString &refreshToken)
{
    const Reply r = call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                         QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson());
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return r.json().object().value(QLatin1String("access_token")).toString();
}

// Decodes the middle of the token's three dot-separated parts without checking the signature; a
// malformed token gives an empty object.
QJsonObject AccountWorld::claimsOf(const QString &accessToken)
{
    const QByteArray payload = accessToken.section(QLatin1Char('.'), 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
}

} // namespace accounttest
