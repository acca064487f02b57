#include "customer_home_fixture.h"

#include "widget_test_support.h"

#include "core/services/nav_badge_service.h"
#include "presentation/screens/customer/customer_home_screen.h"
#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/customer/customer_payments_screen.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include "supabase/client.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QVBoxLayout>

namespace customerhome {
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

void CustomerScreensTest::SetUp()
{
    CustomerControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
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
        {QStringLiteral("/customer/home"), [](const QVariant &) { return new CustomerHomeScreen; }, {}, {}},
        {QStringLiteral("/customer/orders"),
         [](const QVariant &a) { return new CustomerOrdersScreen(a); },
         {},
         {}},
        {QStringLiteral("/customer/payments"),
         [](const QVariant &) { return new CustomerPaymentsScreen; },
         {},
         {}}};
    for (const char *name :
         {"/home", "/customer/shops", "/customer/debts", "/customer/messages", "/customer/profile",
          "/customer/stats", "/customer/cart", "/customer/payment", "/order/details", "/notifications"})
        pages.append(standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    startController();
    openOnly(QStringLiteral("/home"));
    QObject::connect(client->network(), &QNetworkAccessManager::finished, client.get(),
                     [this](QNetworkReply *r) { requests.append(r->url().path()); });
}

void CustomerScreensTest::TearDown()
{
    kit::Overlay::instance().cancelMessageBars();
    while (kit::Overlay::instance().closeTop())
        ;
    openOnly(QStringLiteral("/home"));
    registry.remove<NavBadgeService>(true);
    kit::Overlay::instance().setHost(nullptr);
    router.view()->setParent(nullptr);
    AppSnackbar::setPresenter({});
    window.reset();
    CustomerControllerTest::TearDown();
    InterfaceLanguage::setLocaleSource(previousLocale);
    flushDeletes();
}

void CustomerScreensTest::openOnly(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(router.offAllNamed(name, argument)), "test route");
    QCoreApplication::processEvents();
}

void CustomerScreensTest::push(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(router.toNamed(name, argument)), "test route");
    QCoreApplication::processEvents();
}

void CustomerScreensTest::click(QWidget *target)
{
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QPushButton *CustomerScreensTest::shownButton(const QString &name) const
{
    for (QPushButton *button : window->findChildren<QPushButton *>(name)) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

void CustomerScreensTest::language(const QString &code)
{
    const InterfaceLanguage::LocaleSource replaced =
        InterfaceLanguage::setLocaleSource([code] { return std::optional<QString>(code); });
    if (!previousLocale)
        previousLocale = replaced;
    kit::Locale::instance().setLanguage(code);
}

void CustomerScreensTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

QString CustomerScreensTest::addOrder(const QString &status, double total, int minutesAgo)
{
    const QString id =
        QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_orderSerial, 12, 10, QLatin1Char('0'));
    su(QStringLiteral("insert into orders (id, shop_id, customer_id, status, total, created_at) values "
                      "($1, '{A}', '{U}', $2, $3, $4::timestamptz)"),
       {id, status, total, clock.now().addSecs(-60 * minutesAgo).toUTC().toString(Qt::ISODateWithMs)});
    return id;
}

} // namespace customerhome
