/*
 * Gives the service tests a Supabase client over a scripted server, plus preferences and a secure
 * store held apart from the user's own. Starting the backend drains the old client, fills a
 * session store, builds and initializes a new client over it, then makes that the process-wide
 * one. The secure store checks its failure flag before touching an item.
 */
#include "services_test_support.h"
#include "wait.h"

#include "data/backend/supabase_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTest>

namespace servicetest {

QString sessionJson(const QString &userId)
{
    // The far expiry keeps the restored session from counting as expired on the day the tests run.
    const QJsonObject session{{QStringLiteral("access_token"), QStringLiteral("access-") + userId},
                              {QStringLiteral("refresh_token"), QStringLiteral("refresh-") + userId},
                              {QStringLiteral("token_type"), QStringLiteral("bearer")},
                              {QStringLiteral("expires_in"), 3600},
                              {QStringLiteral("expires_at"), 4102444800.0}, // 2100
                              {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), userId}}}};
    return QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact));
}

ScriptedBackend::ScriptedBackend()
{
    start();
}

void settle(supabase::Client *client)
{
    if (!client)
        return;
    // Replies are children of their network manager until deleted, so an empty list means nothing
    // is in flight.
    const bool settled = testsupport::waitFor(
        [client] { return client->network()->findChildren<QNetworkReply *>().isEmpty(); }, 5000);
    if (!settled)
        qWarning("requests of the test client are still in flight");
}

ScriptedBackend::~ScriptedBackend()
{
    // Drains while the client still exists, then clears the shared pointer before the member is
    // destroyed.
    settle();
    SupabaseService::instance().setClient(nullptr);
}

void ScriptedBackend::settle()
{
    servicetest::settle(client.get());
}

void ScriptedBackend::start(const std::optional<QString> &signedInUser)
{
    // On the constructor's call there is no client yet and this returns at once.
    settle();
    sessionStore = std::make_shared<supabase::MemoryLocalStorage>();
    if (signedInUser)
        sessionStore->value = sessionJson(*signedInUser);
    supabase::ClientOptions options = SupabaseService::clientOptions(sessionStore);
    // Keeps background token refreshes out of the recorded requests.
    options.auth.autoRefreshToken = false;
    client = std::make_unique<supabase::Client>(server.url(), QStringLiteral("sb_publishable_test"), options);
    await(client->initialize());
    SupabaseService::instance().setClient(client.get());
}

void ScriptedBackend::answerAll(int status, const QByteArray &body)
{
    // Captured by value, since the handler outlives this call.
    server.handler = [status, body](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(status, body);
    };
}

ScopedPreferences::ScopedPreferences()
{
    // Names, format and path come first: a default-constructed QSettings takes them up when it is
    // created.
    QCoreApplication::setOrganizationName(QStringLiteral("korvani-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("services"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    QSettings().clear();
}

ScopedPreferences::~ScopedPreferences()
{
    QSettings().clear();
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    // Inside a coroutine, so the failure surfaces where the task is awaited.
    if (failing)
        throw platform::PlatformException(QStringLiteral("read_failed"));
    // Tells a missing key from a stored empty string.
    if (!items.contains(key))
        co_return std::nullopt;
    co_return items.value(key);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    if (failing)
        throw platform::PlatformException(QStringLiteral("write_failed"));
    items.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (failing)
        throw platform::PlatformException(QStringLiteral("delete_failed"));
    items.remove(key);
    co_return;
}

QCoro::Task<bool> MemorySecureStore::contains(QString key)
{
    if (failing)
        throw platform::PlatformException(QStringLiteral("read_failed"));
    co_return items.contains(key);
}

} // namespace servicetest
