#include "shop_orders_fixture.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "core/services/nav_badge_service.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/screens/shop/shop_pos_screen.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace shopscreens {
void ShopScreensTest::SetUp()
{
    // The base fixture comes first, since the page factories below build their screens from its
    // session.
    ShopControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
    CodeScanner::install(scanner);
    testsupport::TestEnvironment::recordBars(&bars, true);
    // The factories run when a route is opened, not here; they capture the fixture, which must
    // outlive the window.
    QList<kit::RoutePage> pages{{QStringLiteral("/shop/orders"),
                                 [this](const QVariant &a) { return new ShopOrdersScreen(session(), a); },
                                 {},
                                 {}},
                                {QStringLiteral("/shop/pos"),
                                 [this](const QVariant &) { return new ShopPosScreen(session()); },
                                 {},
                                 {}}};
    for (const char *name : {"/home", "/shop/dashboard", "/shop/stock", "/shop/clients", "/shop/debts",
                             "/shop/sell", "/shop/expenses", "/shop/losses", "/order/details"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    ASSERT_TRUE(testsupport::showRouterWindow(window, pages));
    startController();
    openOnly(QStringLiteral("/home"));
}

void ShopScreensTest::TearDown()
{
    testsupport::dismissOverlays();
    // Leaving for /home takes the shop screens off the stack before the window and the base
    // fixture are torn down.
    openOnly(QStringLiteral("/home"));
    testsupport::closeRouterWindow(window);
    ShopControllerTest::TearDown();
    flushDeletes();
}

void ShopScreensTest::openOnly(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.offAllNamed(name, argument));
    QCoreApplication::processEvents();
}

void ShopScreensTest::push(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.toNamed(name, argument));
    QCoreApplication::processEvents();
}

void ShopScreensTest::click(QWidget *target)
{
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QPushButton *ShopScreensTest::shownButton(const QString &name) const
{
    for (QPushButton *button : window->findChildren<QPushButton *>(name)) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

void ShopScreensTest::language(const QString &code)
{
    // Both settings are needed: the first call sets the test's language, the second the one held
    // by the kit's locale.
    useLanguage(code);
    kit::Locale::instance().setLanguage(code);
}

void ShopScreensTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

} // namespace shopscreens
