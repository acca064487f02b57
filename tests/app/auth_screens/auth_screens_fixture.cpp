/*
 * Gives each auth screen test a router window with the real auth screens, a reset backend and a
 * client with an empty in-memory session store. SetUp builds these in order of dependence, from
 * the platform fakes through the window and the client to the controller, and TearDown takes them
 * apart with the client last. The remaining methods are what tests drive the screens with: opening
 * routes, typing, clicking, waiting and saving pictures.
 */
#include "auth_screens_fixture.h"
#include "wait.h"

#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/auth/choose_role_screen.h"
#include "presentation/screens/auth/lock_screen.h"
#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/screens/auth/pin_setup_screen.h"
#include "presentation/screens/auth/register_profile_screen.h"
#include "presentation/widgets/common/terms_consent_sheet.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "data/backend/supabase_service.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace authscreens {
namespace {

// Builds a route whose screen gets the route argument only if it has a constructor for it. The
// choice is made at compile time, so a screen without such a constructor still compiles.
template<typename Screen> kit::RoutePage page(const QString &name, std::function<void()> binding = {})
{
    return {name,
            [](const QVariant &argument) -> QWidget * {
                if constexpr (std::is_constructible_v<Screen, const QVariant &>)
                    return new Screen(argument);
                else
                    return new Screen;
            },
            std::move(binding),
            {}};
}

QList<kit::RoutePage> pages()
{
    kit::Registry &registry = kit::Registry::instance();
    QList<kit::RoutePage> list{
        page<PhoneScreen>(QStringLiteral("/auth/username"),
                          [&registry] {
                              // Runs when the route's binding is called, not when the list is
                              // built, so appClient() is not needed yet while SetUp creates the
                              // window.
                              registry.put(
                                  new AuthController(testsupport::appClient(), &TermsConsentSheet::ask));
                          }),
        page<PinSetupScreen>(QStringLiteral("/auth/register/pin")),
        page<ChooseRoleScreen>(QStringLiteral("/auth/register/role")),
        page<RegisterProfileScreen>(QStringLiteral("/auth/register/profile")),
        page<LoginPinScreen>(QStringLiteral("/auth/login/pin")),
        page<LockScreen>(QStringLiteral("/auth/lock")),
    };
    for (const char *name : {"/auth/email", "/auth/banned", "/auth/forgot/reset", "/shop/dashboard",
                             "/customer/home", "/legal", "/plain", "/other"})
        list.append(testsupport::standIn(QString::fromLatin1(name)));
    return list;
}

} // namespace

void AuthScreensTest::SetUp()
{
    applyTheme();
    // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs, so
    // the members set further down may be null there.
    ASSERT_TRUE(dir.isValid());
    backend.resetDatabase();
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    platform::install<platform::SecureStore>(secure);
    platform::install<platform::FileDialog>(files);
    // Recorded, and shown as the app shows them (the lock screen's guard sees real bars).
    testsupport::TestEnvironment::recordBars(&bars, true);
    ASSERT_TRUE(testsupport::showRouterWindow(window, pages()));

    // A new store for each test, so no session carries over from the one before.
    sessionStore = std::make_shared<supabase::MemoryLocalStorage>();
    client = testsupport::startAppClient(backend.url(), backend.publishableKey(), sessionStore);
    // Permanent, as the root application's.
    controller = registry.put(new AuthController(testsupport::appClient(), &TermsConsentSheet::ask), true);
    servicetest::settle(client.get());
}

void AuthScreensTest::TearDown()
{
    testsupport::dismissOverlays();
    // A route the lock screen lets go to without an unlock.
    openOnly(QStringLiteral("/auth/banned"));
    // Null when SetUp stopped before starting the client.
    if (client)
        servicetest::settle(client.get());
    // Paired with the permanent registration in SetUp. The controller was built on the app client,
    // so it goes before the client is reset.
    registry.remove<AuthController>(true);
    environment.restore();
    testsupport::closeRouterWindow(window);
    // Pending deletions are flushed while the client still exists, in case a dying object uses it.
    flushDeletes();
    client.reset();
}

void AuthScreensTest::openOnly(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.offAllNamed(name, argument));
}

void AuthScreensTest::push(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.toNamed(name, argument));
}

bool AuthScreensTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

void AuthScreensTest::type(QWidget *target, const QString &text)
{
    // QTest delivers keys to the given widget whatever has the focus, so the focus is set by hand
    // for code that reacts to it.
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target, text);
}

void AuthScreensTest::click(QWidget *target)
{
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QPushButton *AuthScreensTest::shownButton(const char *name) const
{
    // Several screens may hold a button of the same name. A button inside a hidden parent does not
    // count as visible, so the one on a covered, hidden page is passed over. Returns null when
    // none is shown, which the caller has to check.
    for (QPushButton *button : window->findChildren<QPushButton *>(QString::fromLatin1(name)))
        if (button->isVisible())
            return button;
    return nullptr;
}

void AuthScreensTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

QString AuthScreensTest::writePhoto()
{
    // The name is fixed, so a second call in the same test overwrites the first picture. The
    // suffix makes QImage save it as PNG.
    const QString path = dir.filePath(QStringLiteral("me.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(path);
    return path;
}

} // namespace authscreens
