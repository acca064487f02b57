#pragma once

// The order views in a 480 x 800 window over the real client, gateway and PostgreSQL loaded with
// the demo data, signed in as a demo account, with stand-in pages where the screen leads, a
// print dialog that keeps what it gets and the message bars both recorded and shown.
#include "order_views_support.h"
#include "services_test_support.h"

#include "backend_fixture.h"
#include "test_environment.h"

#include "core/utils/app_snackbar.h"
#include "presentation/controllers/auth/auth_controller.h"

#include "kit/registry.h"
#include "kit/router.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class Session;

namespace orderviews {

class OrderDetailsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in as a demo account ("shop", "customer"); empty signs out.
    void signIn(const QString &account);
    // The signed-in account's session (a test fails without one).
    Session &session();
    void openOnly(const QString &name, const QVariant &argument = {});
    void push(const QString &name, const QVariant &argument = {});
    QString route() const { return router.currentRoute(); }
    template<typename Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(router.currentScreen());
    }
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);
    static void click(QWidget *target);
    // The shown push button of that object name in the window (closed dialogs linger).
    QPushButton *shownButton(const char *name) const;
    void settle();
    // First column of the first row, as the superuser.
    QString one(const QString &query, const QVariantList &params = {});
    QString idOf(const QString &account);
    // An order of the demo "shop" account matching `condition`: the other demo shop has orders
    // in the same states, which this shop may not read.
    QString shopOrder(const QString &condition);
    // The demo order read as its role's controller reads it.
    OrderModel orderAs(const QString &orderId);

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &backend = testsupport::Backend::instance();
    servicetest::ScopedPreferences preferences;
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<FakePrintDialog> printer = std::make_shared<FakePrintDialog>();
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore;
    std::unique_ptr<supabase::Client> client;
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    QPointer<AuthController> auth;
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    std::unique_ptr<QWidget> window;
};

} // namespace orderviews
