#include "shop_orders_fixture.h"

#include "widget_test_support.h"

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
namespace {

QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

kit::RoutePage standIn(const QString &name)
{
    return {name, [name](const QVariant &) { return new QLabel(name); }, {}, {}};
}

} // namespace

void ShopScreensTest::SetUp()
{
    ShopControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
    CodeScanner::install(scanner);
    AppSnackbar::setPresenter([this](AppSnackbar::Kind kind, const QString &message) {
        bars.append({kind, message});
        kit::Overlay::instance().showMessageBar(AppSnackbar::createBar(kind, message), {});
    });
    auto *badges = registry.put(new NavBadgeService, true);
    servicetest::await(badges->init());
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    window->resize(480, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    kit::Overlay::instance().setHost(window.get());
    QList<kit::RoutePage> pages{
        {QStringLiteral("/shop/orders"), [](const QVariant &a) { return new ShopOrdersScreen(a); }, {}, {}},
        {QStringLiteral("/shop/pos"), [](const QVariant &) { return new ShopPosScreen; }, {}, {}}};
    for (const char *name : {"/home", "/shop/dashboard", "/shop/stock", "/shop/clients", "/shop/debts",
                             "/shop/sell", "/shop/expenses", "/shop/losses", "/order/details"})
        pages.append(standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    startController();
    openOnly(QStringLiteral("/home"));
}

void ShopScreensTest::TearDown()
{
    kit::Overlay::instance().cancelMessageBars();
    while (kit::Overlay::instance().closeTop())
        ;
    openOnly(QStringLiteral("/home"));
    registry.remove<NavBadgeService>(true);
    kit::Overlay::instance().setHost(nullptr);
    router.view()->setParent(nullptr);
    AppSnackbar::setPresenter({});
    CodeScanner::install(nullptr);
    window.reset();
    ShopControllerTest::TearDown();
    flushDeletes();
}

void ShopScreensTest::openOnly(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(router.offAllNamed(name, argument)), "test route");
    QCoreApplication::processEvents();
}

void ShopScreensTest::push(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(router.toNamed(name, argument)), "test route");
    QCoreApplication::processEvents();
}

void ShopScreensTest::click(QWidget *target)
{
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
    useLanguage(code);
    kit::Locale::instance().setLanguage(code);
}

void ShopScreensTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

} // namespace shopscreens
