#pragma once

// The customer controller over the real client, gateway and PostgreSQL, signed in as a customer
// of two shops, on the manual clock and with throwaway preferences.
#include "services_test_support.h"

#include "backend_fixture.h"
#include "test_environment.h"

#include "data/services/auth_service.h"
#include "presentation/controllers/customer/customer_controller.h"

#include "kit/clock.h"
#include "kit/registry.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace customertest {

// Opens the protected parts the tests look at.
class InspectableCustomerController : public CustomerController
{
public:
    using CustomerController::_cartKey;
    using CustomerController::_loadCart;
    using CustomerController::_orderLines;
    using CustomerController::_reconcileCartWithCatalog;
    using CustomerController::CustomerController;
    using CustomerController::m_catalogChannel;
    using CustomerController::m_creditRequestsChannel;
    using CustomerController::m_debtsChannel;
    using CustomerController::m_shopStatusChannels;
};

class CustomerControllerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a fresh controller for the client's user (its loads and channels), as its session
    // does, and waits for the opening loads.
    InspectableCustomerController *startController();
    // The same without waiting; the fixture closes it at the end.
    InspectableCustomerController *startOwned();
    // Waits for the opening loads of `controller`: its nine channels and both shops.
    void waitForOpeningLoads();
    // A controller that was never started: no load, no channel.
    InspectableCustomerController *idleController();

    // As the database superuser; {A}, {B}, {U} (the signed-in customer) and {S} (another
    // customer) are replaced by the accounts' ids.
    QJsonArray su(const QString &query, const QVariantList &params = {});
    QString one(const QString &query);
    QString fill(QString text) const;

    // Topics (without "realtime:") of the client's channels, sorted; `joinedOnly` keeps those
    // whose join the server answered.
    QStringList channelNames(bool joinedOnly = false) const;
    // The catalogue of a shop as the app reads it.
    static ProductModel product(const QString &id, const QString &shopId, double price, double stock,
                                const QString &unitType = ProductModel::unitByPiece);
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 8000);
    // Notifications stored for `userId`, newest first: objects with type, title, body, data.
    QJsonArray notificationsOf(const QString &userId);

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &backend = testsupport::Backend::instance();
    kit::ManualClock clock{QDateTime::currentDateTime()};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    std::unique_ptr<supabase::Client> client;
    kit::Registry &registry = kit::Registry::instance();
    // The controller the test drives: the one started here, or the one its screens use.
    QPointer<CustomerController> controller;
    std::unique_ptr<InspectableCustomerController> started;
    std::unique_ptr<InspectableCustomerController> idle;
    testsupport::TestUser shopA, shopB, customer, stranger;
};

} // namespace customertest
