#include "dashboard_fixture.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "presentation/screens/shop/dashboard_charts.h"
#include "presentation/screens/shop/dashboard_previews.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/screen_parent.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace dashtest {
// A Sunday afternoon in March, local time (+04:00).
const QDateTime DashboardTest::now(QDate(2026, 3, 15), QTime(14, 0));

void DashboardTest::SetUp()
{
    // The time is fixed before the base fixture is set up, so that whatever the base reads from
    // this clock is already 15 March, 14:00.
    clock.setNow(now);
    ShopControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
    QList<kit::RoutePage> pages{
        {QStringLiteral("/shop/dashboard"),
         [this](const QVariant &) { return new ShopDashboardScreen(session(), kit::screenParent()); },
         {},
         {}}};
    for (const char *name :
         {"/home", "/shop/orders", "/shop/clients", "/shop/debts", "/shop/stock", "/shop/profile",
          "/shop/top-customers", "/shop/top-products", "/shop/pos", "/shop/sell", "/notifications"}) {
        // The page lambda runs when its route is opened, after this loop has ended, so it copies
        // the route instead of referring to it.
        const QString route = QString::fromLatin1(name);
        pages.append({route,
                      [this, route](const QVariant &argument) {
                          visits.append({route, argument});
                          return new QLabel(route);
                      },
                      {},
                      {}});
    }
    ASSERT_TRUE(testsupport::showRouterWindow(window, pages));
}

void DashboardTest::TearDown()
{
    testsupport::dismissOverlays();
    // Leaving for the plain label page takes the dashboard off the stack while the window and the
    // base fixture still stand.
    testsupport::navigate(router.offAllNamed(QStringLiteral("/home")));
    QCoreApplication::processEvents();
    testsupport::closeRouterWindow(window);
    ShopControllerTest::TearDown();
    flushDeletes();
}

ShopDashboardScreen *DashboardTest::openDashboard()
{
    if (!controller)
        startController();
    testsupport::navigate(router.offAllNamed(QStringLiteral("/shop/dashboard")));
    QCoreApplication::processEvents();
    auto *screen = qobject_cast<ShopDashboardScreen *>(router.currentScreen());
    // A null screen only records a failure here, because gtest's ASSERT macros cannot be used in a
    // function that returns a value; callers must check the result before using it.
    EXPECT_NE(screen, nullptr);
    if (screen)
        EXPECT_TRUE(waitFor([&] { return settled(screen); }));
    return screen;
}

bool DashboardTest::settled(ShopDashboardScreen *screen)
{
    // The previews and charts are built after the first frame.
    return screen->isComplete() && !screen->isLoadingFinance() && screen->customersPreview()->isLoaded() &&
           screen->productsPreview()->isLoaded() && !screen->financeCharts()->isLoading();
}

void DashboardTest::click(QWidget *target)
{
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void DashboardTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

void DashboardTest::language(const QString &code)
{
    useLanguage(code);
    kit::Locale::instance().setLanguage(code);
}

QString DashboardTest::completedOrder(double total, const QString &stamp)
{
    return one(QStringLiteral("insert into orders (shop_id, customer_id, status, total, created_at) values "
                              "('{A}', '{U}', 'completed', %1, '%2') returning id::text")
                   .arg(total)
                   .arg(stamp));
}

QString DashboardTest::product(const QString &columns, const QString &values)
{
    return one(QStringLiteral("insert into products (shop_id, %1) values ('{A}', %2) returning id::text")
                   .arg(columns, values));
}

} // namespace dashtest
