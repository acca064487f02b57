#include "auth_screens_fixture.h"
#include "wait.h"

#include "presentation/screens/auth/choose_role_screen.h"
#include "presentation/screens/auth/lock_screen.h"
#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/screens/auth/pin_setup_screen.h"
#include "presentation/screens/auth/register_profile_screen.h"

#include "widget_test_support.h"

#include "core/services/supabase_service.h"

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

QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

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

kit::RoutePage standIn(const QString &name)
{
    return {name, [name](const QVariant &) { return new QLabel(name); }, {}, {}};
}

QList<kit::RoutePage> pages()
{
    kit::Registry &registry = kit::Registry::instance();
    QList<kit::RoutePage> list{
        page<PhoneScreen>(QStringLiteral("/auth/username"),
                          [&registry] { registry.put(new AuthController); }),
        page<PinSetupScreen>(QStringLiteral("/auth/register/pin")),
        page<ChooseRoleScreen>(QStringLiteral("/auth/register/role")),
        page<RegisterProfileScreen>(QStringLiteral("/auth/register/profile")),
        page<LoginPinScreen>(QStringLiteral("/auth/login/pin")),
        page<LockScreen>(QStringLiteral("/auth/lock")),
    };
    for (const char *name : {"/auth/email", "/auth/banned", "/auth/forgot/reset", "/shop/dashboard",
                             "/customer/home", "/legal", "/plain", "/other"})
        list.append(standIn(QString::fromLatin1(name)));
    return list;
}

} // namespace

void AuthScreensTest::SetUp()
{
    applyTheme();
    ASSERT_TRUE(dir.isValid());
    backend.resetDatabase();
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    platform::install<platform::SecureStore>(secure);
    platform::install<platform::FileDialog>(files);
    // Recorded, and shown as the app shows them (the lock screen's guard sees real bars).
    AppSnackbar::setPresenter([this](AppSnackbar::Kind kind, const QString &message) {
        bars.append({kind, message});
        kit::MessageBarOptions options;
        kit::Overlay::instance().showMessageBar(AppSnackbar::createBar(kind, message), options);
    });
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    window->resize(480, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    kit::Overlay::instance().setHost(window.get());
    router.setPages(pages());

    sessionStore = std::make_shared<supabase::MemoryLocalStorage>();
    supabase::ClientOptions options = SupabaseService::clientOptions(sessionStore);
    options.auth.autoRefreshToken = false;
    client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    servicetest::await(client->initialize());
    SupabaseService::instance().setClient(client.get());
    // Permanent, as the root application's.
    controller = registry.put(new AuthController, true);
    servicetest::settle(client.get());
}

void AuthScreensTest::TearDown()
{
    kit::Overlay::instance().cancelMessageBars();
    while (kit::Overlay::instance().closeTop())
        ;
    // A route the lock screen lets go to without an unlock.
    openOnly(QStringLiteral("/auth/banned"));
    if (client)
        servicetest::settle(client.get());
    registry.remove<AuthController>(true);
    kit::Overlay::instance().setHost(nullptr);
    router.view()->setParent(nullptr);
    SupabaseService::instance().setClient(nullptr);
    AppSnackbar::setPresenter({});
    platform::install<platform::SecureStore>(nullptr);
    platform::install(std::shared_ptr<platform::FileDialog>());
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    window.reset();
    flushDeletes();
    client.reset();
}

void AuthScreensTest::openOnly(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(router.offAllNamed(name, argument)), "test route");
}

void AuthScreensTest::push(const QString &name, const QVariant &argument)
{
    kit::spawn(leave(router.toNamed(name, argument)), "test route");
}

bool AuthScreensTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

void AuthScreensTest::type(QWidget *target, const QString &text)
{
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target, text);
}

void AuthScreensTest::click(QWidget *target)
{
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QPushButton *AuthScreensTest::shownButton(const char *name) const
{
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
    const QString path = dir.filePath(QStringLiteral("me.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(path);
    return path;
}

} // namespace authscreens
