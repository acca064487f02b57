/*
 * Prepares each test by resetting the database, loading the demo data, installing fakes and
 * showing a routed window, then takes it all down in a fixed order. signIn() sets the current user
 * on the auth controller, and session(), orderAs() and the details page all work through that
 * controller, so tests sign in first. The SQL helpers query the backend directly to find ids and
 * stored values.
 */
#include "order_details_fixture.h"
#include "wait.h"

#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/order_details_screen.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace orderviews {
namespace {

QString sourceFile(const QString &path)
{
    QFile file(QStringLiteral(KORVANI_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// The demo data as scripts/backend loads it: the accounts setting, demo.sql, then demo.d in order.
void loadDemoData(testsupport::Backend &backend)
{
    // The third argument, false, keeps both settings for the database session instead of one
    // transaction, so the seed scripts run afterwards on that connection can read them.
    backend.sql(QStringLiteral("SELECT set_config('korvani.seed_accounts', $1, false) AS accounts, "
                               "set_config('korvani.seed_base_url', $2, false) AS base"),
                {sourceFile(QStringLiteral("backend/seed/accounts")), backend.url().toString()});
    QStringList parts{QStringLiteral("backend/seed/demo.sql")};
    const QDir more(QStringLiteral(KORVANI_SOURCE_DIR "/backend/seed/demo.d"));
    for (const QString &name : more.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        parts.append(QStringLiteral("backend/seed/demo.d/") + name);
    for (const QString &part : parts)
        backend.sql(sourceFile(part));
}

// "<account> <username> <pin> ..." of backend/seed/accounts.
QPair<QString, QString> credentials(const QString &account)
{
    // Repeated spaces are skipped, lines with under three fields are ignored and the first match
    // wins: "shop  u1 1234 x" gives {"u1", "1234"}.
    for (const QString &raw : sourceFile(QStringLiteral("backend/seed/accounts")).split(u'\n')) {
        const QStringList parts = raw.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 3 && parts[0] == account)
            return {parts[1], parts[2]};
    }
    throw std::runtime_error("no demo account " + account.toStdString());
}

} // namespace

void OrderDetailsTest::SetUp()
{
    applyTheme();
    backend.resetDatabase();
    loadDemoData(backend);
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    platform::install<platform::SecureStore>(secure);
    platform::install<platform::PrintDialog>(printer);
    testsupport::TestEnvironment::recordBars(&bars, true);
    // The builder calls session() when the page is built, not here. auth is still null at this
    // point, so the details route may be opened only after the controller exists.
    QList<kit::RoutePage> pages{
        {QStringLiteral("/order/details"),
         [this](const QVariant &argument) { return new OrderDetailsScreen(session(), argument); },
         {},
         {}}};
    for (const char *name :
         {"/home", "/shop/clients/detail", "/shop/clients/offline-detail", "/customer/catalog"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    // A failure returns from SetUp() with client and auth unset, yet TearDown() still runs, hence
    // the null checks there and in settle().
    ASSERT_TRUE(testsupport::showRouterWindow(window, pages));

    sessionStore = std::make_shared<supabase::MemoryLocalStorage>();
    client = testsupport::startAppClient(backend.url(), backend.publishableKey(), sessionStore);
    auth = registry.put(new AuthController(testsupport::appClient()), true);
    openOnly(QStringLiteral("/home"));
}

void OrderDetailsTest::TearDown()
{
    // Overlays and the details page go first, because that page was built with a session taken
    // from auth.
    testsupport::dismissOverlays();
    openOnly(QStringLiteral("/home"));
    settle();
    if (auth)
        auth->currentUser = std::nullopt;
    registry.remove<AuthController>(true);
    settle();
    environment.restore();
    testsupport::closeRouterWindow(window);
    client.reset();
    flushDeletes();
}

void OrderDetailsTest::signIn(const QString &account)
{
    // Signing out only clears the current user; the auth service is not called.
    if (account.isEmpty()) {
        auth->currentUser = std::nullopt;
        return;
    }
    const auto [username, pin] = credentials(account);
    const AuthService::SignIn signIn = servicetest::await(auth->authService().login(username, pin));
    auth->currentUser = signIn.user;
}

Session &OrderDetailsTest::session()
{
    return Session::of(auth->session());
}

void OrderDetailsTest::openOnly(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.offAllNamed(name, argument));
    QCoreApplication::processEvents();
}

void OrderDetailsTest::push(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.toNamed(name, argument));
    QCoreApplication::processEvents();
}

bool OrderDetailsTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

void OrderDetailsTest::click(QWidget *target)
{
    // A null target ends only this function; the calling test is marked failed but carries on.
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QPushButton *OrderDetailsTest::shownButton(const char *name) const
{
    // Several buttons may share a name. isVisible() also needs every ancestor shown, so those left
    // in hidden dialogs are passed over.
    for (QPushButton *button : window->findChildren<QPushButton *>(QLatin1String(name))) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

void OrderDetailsTest::settle()
{
    if (client)
        servicetest::settle(client.get());
}

QString OrderDetailsTest::one(const QString &query, const QVariantList &params)
{
    const QJsonArray rows = backend.sql(query, params);
    if (rows.isEmpty() || rows.at(0).toObject().isEmpty())
        return QStringLiteral("<none>");
    return rows.at(0).toObject().begin().value().toVariant().toString();
}

QString OrderDetailsTest::idOf(const QString &account)
{
    return one(QStringLiteral("select id::text from users where username = $1"),
               {credentials(account).first});
}

QString OrderDetailsTest::shopOrder(const QString &condition)
{
    // The condition is appended as raw SQL: $1 is already taken by the shop id, and an "or" needs
    // its own parentheses to stay limited to this shop.
    return one(QStringLiteral("select id::text from orders where shop_id::text = $1 and ") + condition,
               {idOf(QStringLiteral("shop"))});
}

OrderModel OrderDetailsTest::orderAs(const QString &orderId)
{
    // Anyone who is not a shop, including no user, takes the customer branch.
    const bool shop = auth->currentUser() && auth->currentUser()->isShop();
    const std::optional<OrderModel> order =
        shop ? servicetest::await(session().shop()->findOrderById(orderId))
             : servicetest::await(session().customer()->findOrderById(orderId));
    if (!order)
        throw std::runtime_error("the demo order " + orderId.toStdString() + " cannot be read");
    return *order;
}

} // namespace orderviews
