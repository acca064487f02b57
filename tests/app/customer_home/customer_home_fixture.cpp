/*
 * Puts the customer's home, orders and payments screens into a router window on top of the
 * controller fixture's database and client. The session supplies the controller here, so the base
 * fixture's own start functions are not used. Setup opens the window, waits for the loads and then
 * leaves a neutral page on display, from which a test navigates. Teardown undoes this from the
 * outside in: overlays and screens, window, session, and at last the client.
 */
#include "customer_home_fixture.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "core/services/nav_badge_service.h"
#include "presentation/controllers/session/session.h"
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
void CustomerScreensTest::SetUp()
{
    CustomerControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
    testsupport::TestEnvironment::recordBars(&bars, true);
    QList<kit::RoutePage> pages{{QStringLiteral("/customer/home"),
                                 [this](const QVariant &) { return new CustomerHomeScreen(session()); },
                                 {},
                                 {}},
                                {QStringLiteral("/customer/orders"),
                                 [this](const QVariant &a) { return new CustomerOrdersScreen(session(), a); },
                                 {},
                                 {}},
                                {QStringLiteral("/customer/payments"),
                                 [this](const QVariant &) { return new CustomerPaymentsScreen(session()); },
                                 {},
                                 {}}};
    // These names only have to resolve when a screen navigates to them, so they get simple pages.
    for (const char *name :
         {"/home", "/customer/shops", "/customer/debts", "/customer/messages", "/customer/profile",
          "/customer/stats", "/customer/cart", "/customer/payment", "/order/details", "/notifications"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    ASSERT_TRUE(testsupport::showRouterWindow(window, pages));
    // The session owns this controller. `started` stays null, so the base teardown does not close
    // it and ending the session has to.
    controller = session().customer();
    waitForOpeningLoads();
    openOnly(QStringLiteral("/home"));
    // Connected after the opening loads, so `requests` begins with what the test itself causes.
    // Tied to the client, the connection ends with it.
    QObject::connect(client->network(), &QNetworkAccessManager::finished, client.get(),
                     [this](QNetworkReply *r) { requests.append(r->url().path()); });
}

void CustomerScreensTest::TearDown()
{
    testsupport::dismissOverlays();
    // Takes the real screens off the router while the session they refer to is still there.
    openOnly(QStringLiteral("/home"));
    testsupport::closeRouterWindow(window);
    // Must precede the base teardown, which waits for the client's channels to disappear.
    m_session.end();
    CustomerControllerTest::TearDown();
    flushDeletes();
}

Session &CustomerScreensTest::session()
{
    return m_session.get();
}

void CustomerScreensTest::openOnly(const QString &name, const QVariant &argument)
{
    // Replaces the pages already open, whereas `push` puts the new one on top of them.
    testsupport::navigate(router.offAllNamed(name, argument));
    QCoreApplication::processEvents();
}

void CustomerScreensTest::push(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.toNamed(name, argument));
    QCoreApplication::processEvents();
}

void CustomerScreensTest::click(QWidget *target)
{
    // A fatal assertion only returns from this function: the test is marked as failed but its body
    // continues.
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QPushButton *CustomerScreensTest::shownButton(const QString &name) const
{
    // Pages in the window may hold buttons of the same name, so the first visible one is taken. If
    // none is visible the result is null, which `click` reports.
    for (QPushButton *button : window->findChildren<QPushButton *>(name)) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

void CustomerScreensTest::language(const QString &code)
{
    // Both are set, so the app's own texts and the kit's locale agree on the language. The
    // function keeps its own copy of the code.
    InterfaceLanguage::setLocaleSource([code] { return std::optional<QString>(code); });
    kit::Locale::instance().setLanguage(code);
}

void CustomerScreensTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

QString CustomerScreensTest::addOrder(const QString &status, double total, int minutesAgo)
{
    // The serial fills the last twelve digits, padded with zeros: the first order ends in
    // 000000000001. Ids are thus distinct and predictable within a test.
    const QString id =
        QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_orderSerial, 12, 10, QLatin1Char('0'));
    // The time comes from the manual clock and not from the database: minutesAgo = 5 gives 300
    // seconds before the clock's present. The shop and customer placeholders are still filled in
    // beside the numbered parameters.
    su(QStringLiteral("insert into orders (id, shop_id, customer_id, status, total, created_at) values "
                      "($1, '{A}', '{U}', $2, $3, $4::timestamptz)"),
       {id, status, total, clock.now().addSecs(-60 * minutesAgo).toUTC().toString(Qt::ISODateWithMs)});
    return id;
}

} // namespace customerhome
