#pragma once
// One PostgreSQL cluster and one in-process gateway per test program, started on first use.
// The platform SQL and the migrations are applied once to a template; each test takes a fresh copy.
// Set KORVANI_FIXTURE_PLATFORM_ONLY=1 to skip the app's migrations (gateway tests use their own tables).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>

namespace backend {
class Gateway;
}

namespace testsupport {

struct TestUser {
    QString id, username, role, accessToken, refreshToken;
    QString pin; // the owner PIN stored for the account
};

class Backend {
public:
    static Backend &instance();
    void resetDatabase();
    QUrl url() const;
    QString publishableKey() const;
    QString serviceKey() const;
    // With the app's schema the account also gets `pin` as its owner PIN and, when
    // `verifiedEmail` is given, that address verified (onboarding done).
    TestUser createUser(const QString &role /* "shop" | "customer" */, const QString &username = {},
                        const QString &pin = QStringLiteral("123456"), const QString &verifiedEmail = {});
    // Mails the backend queued (it sends none), newest first, all or those of one username:
    // objects with "to", "subject", "body", "language", "purpose", "username", "created_at".
    QJsonArray mailOutbox(const QString &username = {});
    QJsonArray sql(const QString &query, const QVariantList &params = {});

    // Beyond the shared contract: for gateway tests.
    QString storageDir() const;
    QByteArray jwtSecret() const;
    // The test database as its superuser, for a test that holds locks on its own connection.
    QByteArray databaseConninfo() const;
    // Runs fn on the gateway's thread and waits for it.
    void onGateway(const std::function<void(backend::Gateway &)> &fn);
    // Moves the gateway's clock (token expiry) by the given seconds.
    void advanceClock(qint64 seconds);
    // Restarts the PostgreSQL server (pg_ctl restart) under the running gateway: every open
    // connection to it breaks.
    void restartDatabase();

    ~Backend();

private:
    Backend();
    bool quickResetDatabase();
    struct Impl;
    Impl *d;
};

} // namespace testsupport
