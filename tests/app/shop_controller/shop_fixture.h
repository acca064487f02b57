#pragma once

// The shop controller over the real client, gateway and PostgreSQL, signed in as shop A, on the
// manual clock and with throwaway preferences. Shop A has customers U and S; shop B is a stranger.
#include "services_test_support.h"

#include "app_harness.h"
#include "backend_fixture.h"
#include "test_environment.h"

#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "kit/clock.h"
#include "kit/registry.h"

#include "l10n/interface_language.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shoptest {

class ShopControllerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the session's controller as the dashboard's binding does and waits for its nine
    // channels and its counters; with `holdLists` it also holds (and waits for) the lists read only
    // for the screens that show them, as if a screen of each were open.
    ShopController *startController(bool holdLists = true);
    // The session of the user the process's client is signed in as, over that client, made on first
    // need and replaced when either changes (as the account controller does): what the route table
    // builds the shop's screens with.
    Session &session();
    // Ends the session, as signing out does: its controller closes and goes with it.
    void endSession();

    // As the database superuser; {A}, {B} (shops), {U} and {S} (customers of A) are replaced by
    // the accounts' ids.
    QJsonArray su(const QString &query, const QVariantList &params = {});
    QString one(const QString &query);
    QString fill(QString text) const;
    // An order of shop A for customer U; answers its id.
    QString order(const QString &status, const QString &extraColumns = {}, const QString &extraValues = {});

    // Topics (without "realtime:") of the client's channels, sorted; `joinedOnly` keeps those
    // whose join the server answered.
    QStringList channelNames(bool joinedOnly = false) const;
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 8000);
    // Notifications stored for `userId`, newest first: objects with type, title, body, data.
    QJsonArray notificationsOf(const QString &userId);
    // Waits (bounded) until `userId` holds `count` notifications.
    QJsonArray waitForNotifications(const QString &userId, int count);
    // The interface language the controller reads: "ar" or "fr".
    void useLanguage(const QString &code);

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &backend = testsupport::Backend::instance();
    kit::ManualClock clock{QDateTime::currentDateTime()};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    std::unique_ptr<supabase::Client> client;
    kit::Registry &registry = kit::Registry::instance();
    QPointer<ShopController> controller;
    testsupport::HeldSession m_session;
    testsupport::TestUser shopA, shopB, customer, stranger;
};

} // namespace shoptest
