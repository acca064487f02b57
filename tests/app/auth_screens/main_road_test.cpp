// The main road through the screens: a new shop and a new customer register; a verified user
// signs in, fails with a wrong PIN and is locked out after five; after 30 minutes away the lock
// screen asks for the PIN and cannot be left with back.
#include "auth_screens_fixture.h"

#include "presentation/screens/auth/choose_role_screen.h"
#include "presentation/screens/auth/lock_screen.h"
#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/screens/auth/pin_setup_screen.h"
#include "presentation/screens/auth/register_profile_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/terms_consent_sheet.h"

#include "presentation/controllers/auth/lock_service.h"
#include "routes/route_arguments.h"

#include "kit/lifecycle.h"
#include "kit/overlay.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using servicetest::await;

namespace authscreens {
namespace {

// QVariant equality compares the two EmailVerifyArgs by value, so this constant matches the
// argument of the route only while that type keeps its equality operator.
const QVariant kOnboarding = QVariant::fromValue(EmailVerifyArgs{QStringLiteral("onboarding"), std::nullopt});

// Each row walks the whole registration with the same controller and router, then is checked
// against the database itself, so that a screen that only looks right does not pass.
TEST_F(AuthScreensTest, ANewShopAndANewCustomerRegisterThroughTheScreens)
{
    // An empty shopName marks the customer: it decides the expected role, whether the shop's name
    // is typed and whether a row in public.shops must exist.
    struct Row
    {
        const char *username;
        const char *card;
        QString name;
        QString phoneTyped;
        QJsonValue phoneStored;
        QString shopName;
    };
    // The typed "22 33 44 55" is stored without its spaces and behind +222, as +22222334455. A
    // phone left empty must be stored as null, not as an empty string.
    const Row rows[] = {
        {"new_shop", "roleCardShop", QStringLiteral("Amina Sall"), QStringLiteral("22 33 44 55"),
         QStringLiteral("+22222334455"), QStringLiteral("Boutique Amina")},
        {"new_client", "roleCardCustomer", QStringLiteral("Moussa"), QString(), QJsonValue(QJsonValue::Null),
         QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.username);
        files->answer = writePhoto(); // the upload may take the picked file away
        openOnly(QStringLiteral("/auth/username"));
        auto *phone = screen<PhoneScreen>();
        ASSERT_TRUE(phone);
        phone->usernameField()->lineEdit()->clear(); // the last name is offered again
        type(phone->usernameField()->lineEdit(), QString::fromLatin1(row.username));
        click(phone->createButton());
        ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/register/pin")));

        auto *setup = screen<PinSetupScreen>();
        // The sixth digit alone moves the setup on, without a button. The first entry reaches
        // pendingPin only when the confirmation equals it, hence the check between the two.
        type(setup->firstField(), kPin);
        EXPECT_EQ(setup->step(), 1);
        EXPECT_FALSE(controller->pendingPin);
        type(setup->confirmField(), kPin);
        // Asserted without a wait: the matching confirmation stores the PIN and changes the route
        // before the key event returns.
        ASSERT_EQ(route(), QStringLiteral("/auth/register/role"));
        EXPECT_EQ(controller->pendingPin, kPin);

        click(screen<ChooseRoleScreen>()->findChild<QPushButton *>(QString::fromLatin1(row.card)));
        ASSERT_EQ(route(), QStringLiteral("/auth/register/profile"));
        auto *profile = screen<RegisterProfileScreen>();
        const bool shop = !row.shopName.isEmpty();
        EXPECT_EQ(profile->role(), shop ? UserRole::Shop : UserRole::Customer);

        click(profile->photoPicker());
        QPushButton *gallery = nullptr;
        // The sheet opens a little later, so the condition looks for the button again on each turn
        // and keeps the pointer it found for the click that follows.
        ASSERT_TRUE(waitFor([&] { return (gallery = shownButton("sourceGallery")); }));
        click(gallery);
        // FakeFileDialog hands back files->answer here; the form goes on only once the picker
        // holds that file, since the stored photo is checked below.
        ASSERT_TRUE(waitFor([&] { return !profile->photoFile().isEmpty(); }));
        type(profile->nameField()->lineEdit(), row.name);
        type(profile->phoneField()->lineEdit(), row.phoneTyped);
        if (shop)
            type(profile->shopNameField()->lineEdit(), row.shopName);
        click(profile->createButton());
        TermsConsentSheet *terms = nullptr;
        // The sheet lies over the screen, so it is searched for in the whole window and not among
        // the children of the profile screen.
        ASSERT_TRUE(waitFor([&] { return (terms = window->findChild<TermsConsentSheet *>()); }));
        click(terms->acceptButton());
        ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/email"))) << controller->errorText().toStdString();
        EXPECT_EQ(router.currentArgument(), kOnboarding);

        const QJsonArray users = backend.sql(
            QStringLiteral("SELECT id, name, phone, role, photo_url, terms_accepted_at FROM public.users"
                           " WHERE username = $1"),
            {QString::fromLatin1(row.username)});
        // Stops here if the name has no row, because the lines below read the first element.
        ASSERT_EQ(users.size(), 1);
        const QJsonObject user = users.at(0).toObject();
        EXPECT_EQ(user[QStringLiteral("name")], row.name);
        // A missing column would give an undefined value, which differs from null, so for the
        // customer this proves both that the column was read and that it is null.
        EXPECT_EQ(user[QStringLiteral("phone")], row.phoneStored);
        EXPECT_TRUE(user[QStringLiteral("terms_accepted_at")].isString());
        EXPECT_TRUE(user[QStringLiteral("photo_url")].toString().contains(QStringLiteral("profile-photos")));
        const QJsonArray shops = backend.sql(
            QStringLiteral("SELECT shop_name, shop_type, photo_url FROM public.shops WHERE id = $1"),
            {user[QStringLiteral("id")].toString()});
        // A customer must have no shop row at all, and the shop exactly one, which the reads below
        // rely on.
        ASSERT_EQ(shops.size(), shop ? 1 : 0);
        if (shop) {
            EXPECT_EQ(shops.at(0)[QStringLiteral("shop_name")], row.shopName);
            // No screen on this road asked for a type, so this is the value a registration stores
            // by itself.
            EXPECT_EQ(shops.at(0)[QStringLiteral("shop_type")], QStringLiteral("grocery"));
            // One picked photo serves both the person and the shop.
            EXPECT_EQ(shops.at(0)[QStringLiteral("photo_url")], user[QStringLiteral("photo_url")]);
        }
        // Awaited, so that the next row starts signed out and not in the middle of a logout.
        await(controller->logout());
    }
}

// One long session in which every part starts from the state the last one left: the lockout, then
// a sign-in with another account, then the lock over that account's home.
TEST_F(AuthScreensTest, SignInLockOutAndTheLockAfterThirtyMinutesAway)
{
    // Two accounts, so that the lockout of "careless" cannot stand in the way of the later
    // sign-in.
    backend.createUser(QStringLiteral("shop"), QStringLiteral("verified_shop"), kPin,
                       QStringLiteral("shop@korvani.test"));
    backend.createUser(QStringLiteral("customer"), QStringLiteral("careless"), kPin,
                       QStringLiteral("careless@korvani.test"));

    // A wrong PIN: the controller's bar, and the digits kept with the focus, to be corrected; the
    // fifth locks the account.
    openOnly(QStringLiteral("/auth/username"));
    type(screen<PhoneScreen>()->usernameField()->lineEdit(), QStringLiteral("careless"));
    click(screen<PhoneScreen>()->signInButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/login/pin")))
        << controller->errorText().toStdString() << route().toStdString()
        << router.stack().join(u',').toStdString()
        << screen<PhoneScreen>()->usernameField()->text().toStdString()
        << screen<PhoneScreen>()->usernameField()->errorText().toStdString();
    auto *login = screen<LoginPinScreen>();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Taken before the digits are typed, as the sixth one sends them: the wait below then
        // accepts only a bar that belongs to this attempt.
        const qsizetype before = bars.size();
        // The digits of the last try are taken back one by one, as a person corrects them.
        for (int digit = 0; digit < kWrongPin.size() && !login->pinField()->text().isEmpty(); ++digit)
            QTest::keyClick(login->pinField(), Qt::Key_Backspace);
        ASSERT_EQ(login->pinField()->text(), QString());
        type(login->pinField(), kWrongPin);
        // Moving the focus away proves that the screen gives it back to the PIN after the refusal;
        // otherwise the focus check below would pass simply because it had never left.
        login->forgotButton()->setFocus(); // while the answer is on its way
        ASSERT_TRUE(waitFor([&] { return bars.size() > before && !controller->isLoading(); }));
        EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
        EXPECT_EQ(login->pinField()->text(), kWrongPin);
        EXPECT_EQ(QApplication::focusWidget(), login->pinField());
        EXPECT_EQ(route(), QStringLiteral("/auth/login/pin"));
        // The note belongs to the lockout, not to a wrong PIN: it must stay hidden for attempts
        // one to four.
        EXPECT_EQ(login->lockoutNote()->isVisible(), attempt == 5);
    }
    ASSERT_TRUE(controller->lockedUntil());
    const QDateTime lockedUntil = *controller->lockedUntil();
    // The manual clock has not moved since the refusal, so the same calculation gives the number
    // that the screen shows.
    const int minutes = AuthController::lockoutMinutes(clock.now(), lockedUntil);
    // A lower bound, not an equality: the test's clock stands still while the server's runs on, so
    // a little more than the full quarter of an hour may seem to be left.
    EXPECT_GE(minutes, 15);
    const auto lockedFor = [](int left) {
        return QStringLiteral("الحساب محجوب مؤقتاً، حاول بعد %1 دقيقة").arg(left);
    };
    EXPECT_EQ(bars.last().second, lockedFor(minutes));
    EXPECT_EQ(login->lockoutNote()->text(), lockedFor(minutes));
    shot(QStringLiteral("login_pin_ar"));

    // The wait stays said long after the bar and the controller's error have gone, its minutes
    // counting down; touching the PIN ends it, a new refusal says it again, and it goes by itself
    // once the lock has run out.
    clock.advance(std::chrono::seconds(15));
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->errorText(), QString());
    EXPECT_FALSE(kit::Overlay::instance().currentMessageBar());
    EXPECT_TRUE(login->lockoutNote()->isVisible());
    EXPECT_EQ(login->lockoutNote()->text(), lockedFor(AuthController::lockoutMinutes(clock.now(), lockedUntil)));
    // With the 15 seconds above, 135 seconds have gone, more than two whole minutes, so the number
    // shown must have dropped however it is rounded.
    clock.advance(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    const int later = AuthController::lockoutMinutes(clock.now(), lockedUntil);
    EXPECT_LT(later, minutes);
    EXPECT_EQ(login->lockoutNote()->text(), lockedFor(later));
    // One digit of six goes, which leaves five; the single digit typed below completes the PIN and
    // sends it again.
    QTest::keyClick(login->pinField(), Qt::Key_Backspace);
    EXPECT_FALSE(login->lockoutNote()->isVisible());
    const qsizetype before = bars.size();
    type(login->pinField(), kWrongPin.right(1));
    ASSERT_TRUE(waitFor([&] { return bars.size() > before && !controller->isLoading(); }));
    EXPECT_TRUE(login->lockoutNote()->isVisible());
    ASSERT_TRUE(controller->lockedUntil());
    // Read anew, since the last refusal may have set another end. The step is what is left of the
    // lock plus 1000 ms, which lands one second past it.
    clock.advance(std::chrono::milliseconds(clock.now().msecsTo(*controller->lockedUntil()) + 1000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(login->lockoutNote()->isVisible());

    // A verified user: the right PIN lands on the role's home.
    openOnly(QStringLiteral("/auth/username"));
    screen<PhoneScreen>()->usernameField()->lineEdit()->clear(); // "careless" is offered again
    // The account was created as "verified_shop"; the capitals typed here must not keep it from
    // being found.
    type(screen<PhoneScreen>()->usernameField()->lineEdit(), QStringLiteral("Verified_Shop"));
    click(screen<PhoneScreen>()->signInButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/login/pin")));
    type(screen<LoginPinScreen>()->pinField(), kPin);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard"))) << controller->errorText().toStdString();

    // Thirty minutes away: the lock screen, which back cannot leave.
    LockService::instance().start(&controller->backend());
    // The time away is measured between these two states on the manual clock. Exactly 30 minutes
    // is enough to lock, and the lock is on top as soon as the application is active again.
    kit::Lifecycle::instance().setHostState(Qt::ApplicationHidden);
    clock.advance(30min);
    kit::Lifecycle::instance().setHostState(Qt::ApplicationActive);
    ASSERT_EQ(route(), QStringLiteral("/auth/lock"));
    // The unlock destroys this screen, and the failure message further down still asks about it,
    // so the pointer has to turn null by itself.
    QPointer<LockScreen> lock = screen<LockScreen>();
    ASSERT_TRUE(lock);
    // Serves only the failure message of the unlock, to tell which routes came and went in
    // between.
    QStringList routesSeen;
    QObject routeWatch; // ends the connection before the list goes
    QObject::connect(&router, &kit::Router::currentRouteChanged, &routeWatch,
                     [&routesSeen](const QString &name) { routesSeen.append(name); });
    ASSERT_TRUE(waitFor([&] { return !lock->isLoading(); }));
    EXPECT_TRUE(lock->isShowingPin());
    EXPECT_TRUE(lock->biometricButton()->parentWidget()->isHidden());
    // Back by request and back by key are tried apart; neither may uncover the dashboard that
    // still lies underneath.
    EXPECT_FALSE(router.requestBack());
    QTest::keyClick(lock->pinField(), Qt::Key_Escape);
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));
    EXPECT_EQ(router.stack(), QStringList({QStringLiteral("/shop/dashboard"), QStringLiteral("/auth/lock")}));
    shot(QStringLiteral("lock_ar"));

    // A wrong PIN empties the field; the right one lands on the home again, in place of everything.
    type(lock->pinField(), kWrongPin);
    // Unlike the sign-in screen, which keeps the wrong digits to be corrected, the lock empties
    // its field.
    ASSERT_TRUE(waitFor([&] { return lock->pinField()->text().isEmpty() && !controller->isLoading(); }));
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));
    QCoreApplication::processEvents();
    // The lock closes bars that others show while it is up, so its own message has to be let
    // through.
    EXPECT_TRUE(kit::Overlay::instance().currentMessageBar()) << "the lock screen's own bar shows";
    type(lock->pinField(), kPin);
    // The streamed parts are evaluated only when the wait fails, and by then the lock may be gone,
    // hence the checks of the pointer.
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard")))
        << controller->errorText().toStdString() << " | stack " << router.stack().join(u',').toStdString()
        << " | loading " << controller->isLoading() << " | field \""
        << (lock ? lock->pinField()->text().toStdString() : std::string())
        << "\" routes since the lock " << routesSeen.join(u',').toStdString() << " | lock screen "
        << (lock ? (lock->pinField()->isEnabled() ? "enabled" : "disabled") : "gone");
    // The unlock replaces the whole stack: neither the lock nor the earlier dashboard stays below
    // the new one.
    EXPECT_EQ(router.stack(), QStringList({QStringLiteral("/shop/dashboard")}));
}

} // namespace
} // namespace authscreens
