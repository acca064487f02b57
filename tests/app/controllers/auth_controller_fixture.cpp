#include "auth_controller_fixture.h"
#include "wait.h"

#include "app_harness.h"
#include "presentation/controllers/session/session.h"

#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/terms_consent_sheet.h"

#include "data/backend/supabase_service.h"

#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include "supabase/auth.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace authtest {
namespace {

using testsupport::standIn;

// The routes the controller opens, with the bindings the real table gives them.
QList<kit::RoutePage> standInPages()
{
    // The binding below captures this reference and runs after the function has returned. That
    // works because it refers to the singleton and not to a local object.
    kit::Registry &registry = kit::Registry::instance();
    return {
        standIn(QStringLiteral("/auth/username"),
                [&registry] {
                    registry.put(new AuthController(testsupport::appClient(), &TermsConsentSheet::ask));
                }),
        standIn(QStringLiteral("/auth/register/pin")),
        standIn(QStringLiteral("/auth/login/pin")),
        standIn(QStringLiteral("/auth/email")),
        standIn(QStringLiteral("/auth/lock")),
        standIn(QStringLiteral("/auth/banned")),
        standIn(QStringLiteral("/shop/dashboard"),
                [] {
                    // Calling shop() is enough for the binding: the session makes the role's
                    // controller when it is first asked for. Without a session the page opens with
                    // no controller.
                    if (Session *session = kit::Registry::instance().find<AuthController>()->session())
                        session->shop();
                }),
        standIn(QStringLiteral("/shop/orders")),
        standIn(QStringLiteral("/customer/home"),
                [] {
                    if (Session *session = kit::Registry::instance().find<AuthController>()->session())
                        session->customer();
                }),
    };
}

} // namespace

void AuthControllerTest::SetUp()
{
    backend.resetDatabase();
    platform::install<platform::SecureStore>(secure);
    testsupport::TestEnvironment::recordBars(&bars, false);
    window = std::make_unique<QWidget>();
    window->resize(480, 800);
    window->show();
    kit::Overlay::instance().setHost(window.get());
    router.setPages(standInPages());
    // The window is the context object, so the connection ends when TearDown destroys the window.
    // The router is a singleton and outlives this fixture.
    QObject::connect(&router, &kit::Router::routeEntered, window.get(),
                     [this](const QString &name) { m_entered.append(name); });
    start(backend.url());
    openOnly(QStringLiteral("/auth/lock"));
    // Drops the lock route just opened, so entered() counts from zero in the test body.
    m_entered.clear();
}

// Takes things down in order of use: the client settles while the controller and window still
// exist, the controller goes before the client, and the scripted server goes after the client that
// talks to it.
void AuthControllerTest::TearDown()
{
    if (client)
        servicetest::settle(client.get());
    registry.remove<AuthController>(true);
    kit::Overlay::instance().closeTop();
    environment.restore();
    window.reset();
    client.reset();
    scripted.reset();
}

testsupport::ScriptedServer &
AuthControllerTest::startScripted(const std::optional<QString> &storedSessionUser)
{
    scripted = std::make_unique<testsupport::ScriptedServer>();
    start(scripted->url(), storedSessionUser);
    return *scripted;
}

void AuthControllerTest::start(const QUrl &url, const std::optional<QString> &storedSessionUser)
{
    startClient(url, storedSessionUser ? std::optional(servicetest::sessionJson(*storedSessionUser))
                                       : std::nullopt);
}

void AuthControllerTest::startWithSession(const QString &session)
{
    startClient(backend.url(), session);
}

// The old client settles and its controller is removed before either is replaced. The store is new
// each time, so nothing a former client saved carries over unless it is passed in as `session`.
void AuthControllerTest::startClient(const QUrl &url, const std::optional<QString> &session)
{
    if (client)
        servicetest::settle(client.get());
    registry.remove<AuthController>(true);
    sessionStore = std::make_shared<supabase::MemoryLocalStorage>();
    // Must be set before the client starts, as the client restores its session from this store.
    sessionStore->value = session;
    client = testsupport::startAppClient(url, backend.publishableKey(), sessionStore);
    m_requests.clear();
    // Paths are recorded when a reply finishes, failed ones included, so a request still under way
    // is not counted yet.
    QObject::connect(client->network(), &QNetworkAccessManager::finished, client.get(),
                     [this](QNetworkReply *reply) { m_requests.append(reply->url().path()); });
    // Permanent, as the root application's: no route closes it.
    controller = registry.put(new AuthController(testsupport::appClient(), &TermsConsentSheet::ask), true);
    servicetest::settle(client.get());
}

// login() takes only the PIN and reads the name from pendingUsername. A failed ASSERT leaves this
// helper but not the calling test, which goes on unless it checks for itself.
void AuthControllerTest::signIn(const testsupport::TestUser &user, const QString &pin)
{
    controller->pendingUsername = user.username;
    servicetest::await(controller->login(pin));
    ASSERT_TRUE(controller->currentUser()) << controller->errorText().toStdString();
}

void AuthControllerTest::openOnly(const QString &name)
{
    testsupport::navigate(router.offAllNamed(name));
}

QString AuthControllerTest::route() const
{
    return router.currentRoute();
}

QVariant AuthControllerTest::routeArgument() const
{
    return router.currentArgument();
}

int AuthControllerTest::requests(const QString &part) const
{
    int count = 0;
    // An empty `part` is contained in any path, so requests() without an argument gives the total.
    for (const QString &path : m_requests)
        if (path.contains(part))
            ++count;
    return count;
}

bool AuthControllerTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

bool AuthControllerTest::termsSheetOpen() const
{
    return window->findChild<TermsConsentSheet *>() != nullptr;
}

void AuthControllerTest::answerTerms(bool accept)
{
    auto *sheet = window->findChild<TermsConsentSheet *>();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(accept ? sheet->acceptButton() : sheet->refuseButton(), Qt::LeftButton);
}

QString AuthControllerTest::lockoutText(int minutes)
{
    return QStringLiteral("الحساب محجوب مؤقتاً، حاول بعد %1 دقيقة").arg(minutes);
}

QJsonValue AuthControllerTest::userColumn(const QString &userId, const QString &column) const
{
    // A column name cannot be a bound parameter, so it is written into the statement, while the id
    // is bound. An unknown id gives an undefined value, which is not the same as null.
    return backend.sql(QStringLiteral("SELECT %1 AS v FROM public.users WHERE id = $1").arg(column), {userId})
        .at(0)[QStringLiteral("v")];
}

// Uses EXPECT throughout, so one run reports each trace that is left and not just the first.
void AuthControllerTest::expectSignedOut()
{
    EXPECT_EQ(route(), QStringLiteral("/auth/username"));
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_FALSE(sessionStore->value);
    EXPECT_FALSE(controller->currentUser());
    EXPECT_FALSE(controller->pendingUsername);
    EXPECT_FALSE(controller->pendingPin);
    EXPECT_FALSE(controller->staffMode());
    EXPECT_FALSE(controller->loggingOut);
    EXPECT_FALSE(QSettings().value(QStringLiteral("session_is_staff")).toBool());
    EXPECT_FALSE(secure->items.contains(QStringLiteral("auth_username")));
    EXPECT_FALSE(controller->session());
}

} // namespace authtest
