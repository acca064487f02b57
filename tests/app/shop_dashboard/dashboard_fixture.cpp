#include "dashboard_fixture.h"

#include "widget_test_support.h"

#include "presentation/screens/shop/dashboard_charts.h"
#include "presentation/screens/shop/dashboard_previews.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace dashtest {
namespace {

QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

// A Sunday afternoon in March, local time (+04:00).
const QDateTime DashboardTest::now(QDate(2026, 3, 15), QTime(14, 0));

void DashboardTest::SetUp()
{
    clock.setNow(now);
    ShopControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    window->resize(480, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    kit::Overlay::instance().setHost(window.get());
    QList<kit::RoutePage> pages{{QStringLiteral("/shop/dashboard"),
                                 [](const QVariant &) { return new ShopDashboardScreen; },
                                 {},
                                 {}}};
    for (const char *name :
         {"/home", "/shop/orders", "/shop/clients", "/shop/debts", "/shop/stock", "/shop/profile",
          "/shop/top-customers", "/shop/top-products", "/shop/pos", "/shop/sell", "/notifications"}) {
        const QString route = QString::fromLatin1(name);
        pages.append({route,
                      [this, route](const QVariant &argument) {
                          visits.append({route, argument});
                          return new QLabel(route);
                      },
                      {},
                      {}});
    }
    router.setPages(pages);
}

void DashboardTest::TearDown()
{
    kit::Overlay::instance().cancelMessageBars();
    while (kit::Overlay::instance().closeTop())
        ;
    kit::spawn(leave(router.offAllNamed(QStringLiteral("/home"))), "test route");
    QCoreApplication::processEvents();
    kit::Overlay::instance().setHost(nullptr);
    router.view()->setParent(nullptr);
    window.reset();
    ShopControllerTest::TearDown();
    flushDeletes();
}

ShopDashboardScreen *DashboardTest::openDashboard()
{
    if (!controller)
        startController();
    kit::spawn(leave(router.offAllNamed(QStringLiteral("/shop/dashboard"))), "test route");
    QCoreApplication::processEvents();
    auto *screen = qobject_cast<ShopDashboardScreen *>(router.currentScreen());
    EXPECT_NE(screen, nullptr);
    if (screen)
        EXPECT_TRUE(waitFor([&] { return settled(screen); }));
    return screen;
}

bool DashboardTest::settled(ShopDashboardScreen *screen)
{
    return !screen->isLoadingFinance() && screen->customersPreview()->isLoaded() &&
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
