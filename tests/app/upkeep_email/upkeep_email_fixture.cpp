#include "upkeep_email_fixture.h"

#include "app_harness.h"

#include "../widgets/widget_test_support.h"

#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/auth/email_verify_screen.h"
#include "presentation/screens/auth/forgot_pin_screen.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/navigator_view.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace upkeeptest {
namespace {

using testsupport::standIn;

// The registry is a singleton, so the lambdas can keep a reference to it after this function has
// returned.
QList<kit::RoutePage> pages()
{
    kit::Registry &registry = kit::Registry::instance();
    return {
        {QStringLiteral("/auth/email"),
         [](const QVariant &argument) { return new EmailVerifyScreen(argument); },
         {},
         {}},
        {QStringLiteral("/auth/forgot/reset"), [](const QVariant &) { return new ForgotPinScreen; }, {}, {}},
        standIn(QStringLiteral("/auth/username"),
                [&registry] { registry.put(new AuthController(testsupport::appClient())); }),
        standIn(QStringLiteral("/auth/login/pin")),
        standIn(QStringLiteral("/auth/lock")),
        standIn(QStringLiteral("/auth/banned")),
        // The role's controller is the session's, as the real table binds it.
        standIn(QStringLiteral("/shop/dashboard"),
                [&registry] {
                    // The dashboard can be reached with no session, in which case the page opens
                    // without a role controller.
                    if (Session *session = registry.find<AuthController>()->session())
                        session->shop();
                }),
        standIn(QStringLiteral("/customer/home"),
                [&registry] {
                    if (Session *session = registry.find<AuthController>()->session())
                        session->customer();
                }),
    };
}

} // namespace

void UpkeepEmailTest::SetUp()
{
    applyTheme();
    AuthControllerTest::SetUp();
    // The router and window come from the base SetUp, so the pages can only be registered after
    // it.
    router.setPages(pages());
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    router.view()->show();
    settle();
}

void UpkeepEmailTest::TearDown()
{
    settle();
    // A landing opens the terms sheet; refused by the base's closing, it would sign out over a
    // client that is going away.
    acceptTerms();
    AuthControllerTest::TearDown();
    flushDeletes();
}

void UpkeepEmailTest::acceptTerms()
{
    // Ends at the first 300 ms wait in which no sheet shows, or after five sheets, so a sheet that
    // keeps reopening cannot hang the test.
    for (int i = 0; i < 5 && waitFor([this] { return termsSheetOpen(); }, 300); ++i) {
        answerTerms(true);
        settle(100);
        flushDeletes();
    }
}

void UpkeepEmailTest::openOver(const QString &name, const QVariant &argument)
{
    openOnly(QStringLiteral("/auth/lock"));
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/lock"); }));
    testsupport::navigate(router.toNamed(name, argument));
    ASSERT_TRUE(waitFor([this, name] { return route() == name; }));
    settle();
}

void UpkeepEmailTest::settle(int ms)
{
    QTest::qWait(ms);
    // Without a client only the wait and the event pass take place.
    if (client)
        servicetest::settle(client.get());
    QCoreApplication::processEvents();
}

void UpkeepEmailTest::pass(int seconds)
{
    // Stepping by one second gives code that counts seconds each value in turn: pass(3) is three
    // advances, not one jump of 3 s.
    for (int i = 0; i < seconds; ++i)
        clock.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
}

QString UpkeepEmailTest::outboxCode(const QString &username)
{
    // Index 0 is read as the newest mail, so this relies on the order in which the backend lists
    // them.
    const QJsonArray mails = backend.mailOutbox(username);
    if (mails.isEmpty())
        return {};
    // The word boundaries keep six digits inside a longer number from matching: "1234567" gives no
    // code, and the result is then empty.
    static const QRegularExpression sixDigits(QStringLiteral("\\b(\\d{6})\\b"));
    return sixDigits.match(mails.at(0).toObject().value(QStringLiteral("body")).toString()).captured(1);
}

testsupport::TestUser UpkeepEmailTest::unverifiedUser(const QString &username, const QString &email)
{
    // The account is created first because the update needs its id; the values are bound in the
    // order $1 id, $2 address.
    testsupport::TestUser user = backend.createUser(QStringLiteral("customer"), username);
    backend.sql(QStringLiteral("UPDATE public.users SET email = $2, email_verified = false WHERE id = $1"),
                {user.id, email});
    return user;
}

void UpkeepEmailTest::typeDigits(PinCodeField *field, const QString &digits)
{
    QTest::keyClicks(field, digits);
}

void UpkeepEmailTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

void UpkeepEmailTest::useLanguage(const QString &language)
{
    kit::Locale::instance().setLanguage(language);
    QCoreApplication::processEvents();
}

} // namespace upkeeptest
