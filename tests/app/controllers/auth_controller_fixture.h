#pragma once

// The account controller over the real client, gateway and PostgreSQL, on the manual clock, with
// stand-in pages for the routes it opens, an in-memory secure store and recorded message bars.
#include "services_test_support.h"

#include "backend_fixture.h"
#include "scripted_server.h"
#include "test_environment.h"

#include "presentation/controllers/auth/auth_controller.h"

#include "core/utils/app_snackbar.h"

#include "kit/clock.h"
#include "kit/registry.h"
#include "kit/router.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace authtest {

inline const QString kPin = QStringLiteral("123456");
inline const QString kWrongPin = QStringLiteral("000000");

class AuthControllerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh client at `url` (its stored session, when given, is restored) and a fresh
    // controller registered over it.
    void start(const QUrl &url, const std::optional<QString> &storedSessionUser = std::nullopt);
    // A fresh client and controller over the gateway, starting with `session` (as a client stored it).
    void startWithSession(const QString &session);
    // The controller over a scripted server instead (answers the gateway never gives).
    // `storedSessionUser`: the client starts signed in as that user, as after an earlier run.
    testsupport::ScriptedServer &
    startScripted(const std::optional<QString> &storedSessionUser = std::nullopt);
    // Signs `user` in through the controller's PIN sign-in.
    void signIn(const testsupport::TestUser &user, const QString &pin = kPin);

    // Opens `name` as the only route.
    void openOnly(const QString &name);
    QString route() const;
    QVariant routeArgument() const;
    // How often `name` was entered since the test began.
    int entered(const QString &name) const { return int(m_entered.count(name)); }
    // Requests the client sent whose path contains `part`.
    int requests(const QString &part = {}) const;
    // Waits (bounded) for `done`, running the event loop.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);

    // The terms sheet: whether one is open, and answering it.
    bool termsSheetOpen() const;
    void answerTerms(bool accept);

    // The expected lock-out message for `minutes` (Arabic: no locale chosen).
    static QString lockoutText(int minutes);
    QJsonValue userColumn(const QString &userId, const QString &column) const;
    // After a logout: username screen, no session, user, pending state, staff mode, kept
    // username or role controller.
    void expectSignedOut();

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &backend = testsupport::Backend::instance();
    kit::ManualClock clock{QDateTime::currentDateTime()};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore;
    std::unique_ptr<supabase::Client> client;
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    QPointer<AuthController> controller;
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<testsupport::ScriptedServer> scripted;

private:
    void startClient(const QUrl &url, const std::optional<QString> &session);

    QStringList m_entered;
    QStringList m_requests;
};

} // namespace authtest
