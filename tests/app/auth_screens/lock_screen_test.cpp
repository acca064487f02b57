// The lock screen in front of everything: what is opened underneath does not cover it or get
// past it; the system verification comes first when there is one; without a kept username a
// complete PIN is emptied without a call.
#include "auth_screens_fixture.h"

#include "presentation/screens/auth/lock_guard.h"
#include "presentation/screens/auth/lock_screen.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using servicetest::await;

namespace authscreens {
namespace {

class FakeVerification : public platform::UserVerification
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return true; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return true; }
    QCoro::Task<QStringList> enrolledBiometrics() override { co_return QStringList{QStringLiteral("face")}; }
    QCoro::Task<bool> authenticate(QString reason, platform::VerificationOptions) override
    {
        reasons.append(reason);
        co_return answer;
    }
    QStringList reasons;
    bool answer = false;
};

QCoro::Task<> replaceTop(QString name)
{
    co_await kit::Router::instance().offNamed(name);
}

QCoro::Task<> remember(QCoro::Task<QVariant> opened, std::shared_ptr<std::optional<QVariant>> answer)
{
    *answer = co_await std::move(opened);
}

TEST_F(AuthScreensTest, NothingOpenedUnderneathCoversTheLockOrGetsPastIt)
{
    openOnly(QStringLiteral("/plain"));
    // Open before the lock comes: closed when it does.
    auto before = std::make_shared<std::optional<QVariant>>();
    kit::spawn(remember(kit::Overlay::instance().dialog(new QLabel(QStringLiteral("earlier"))), before));
    push(QStringLiteral("/auth/lock"));
    ASSERT_EQ(route(), QStringLiteral("/auth/lock"));
    ASSERT_TRUE(screen<LockScreen>()->guard()->isArmed());
    EXPECT_TRUE(before->has_value() && !(*before)->isValid());
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);

    // A route pushed from underneath goes again at once.
    push(QStringLiteral("/other"));
    EXPECT_EQ(router.stack(), QStringList({QStringLiteral("/plain"), QStringLiteral("/auth/lock")}));

    // A dialog, a sheet and a message bar are closed before they are drawn.
    auto dialog = std::make_shared<std::optional<QVariant>>();
    auto sheet = std::make_shared<std::optional<QVariant>>();
    kit::spawn(remember(kit::Overlay::instance().dialog(new QLabel(QStringLiteral("dialog"))), dialog));
    kit::spawn(remember(kit::Overlay::instance().bottomSheet(new QLabel(QStringLiteral("sheet"))), sheet));
    kit::Overlay::instance().showMessageBar(new QLabel(QStringLiteral("bar")));
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    EXPECT_TRUE(dialog->has_value() && !(*dialog)->isValid());
    EXPECT_TRUE(sheet->has_value() && !(*sheet)->isValid());
    EXPECT_FALSE(kit::Overlay::instance().currentMessageBar());

    // Replaced from underneath, or popped by code: the lock comes back on top.
    kit::spawn(replaceTop(QStringLiteral("/other")));
    EXPECT_EQ(router.stack(), QStringList({QStringLiteral("/plain"), QStringLiteral("/other"),
                                           QStringLiteral("/auth/lock")}));
    EXPECT_TRUE(router.back());
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));
    openOnly(QStringLiteral("/customer/home"));
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));
    EXPECT_FALSE(router.requestBack());
    EXPECT_EQ(route(), QStringLiteral("/auth/lock"));

    // Leaving the account is a way out.
    openOnly(QStringLiteral("/auth/username"));
    EXPECT_EQ(router.stack(), QStringList({QStringLiteral("/auth/username")}));
}

TEST_F(AuthScreensTest, TheSystemVerificationComesFirstAndItsRefusalShowsThePin)
{
    auto verification = std::make_shared<FakeVerification>();
    platform::install<platform::UserVerification>(verification);
    for (const char *language : {"ar", "fr"}) {
        // Not with the last lock screen open: a switch would build it again, and it would ask too.
        // Away by a route the lock lets go to without an unlock.
        openOnly(QStringLiteral("/auth/banned"));
        kit::Locale::instance().setLanguage(QString::fromLatin1(language));
        openOnly(QStringLiteral("/auth/lock"));
        auto *lock = screen<LockScreen>();
        ASSERT_TRUE(waitFor([&] { return lock->isShowingPin(); }));
        EXPECT_TRUE(lock->canUseBiometrics());
        EXPECT_TRUE(lock->biometricButton()->isVisibleTo(lock)) << "kept for another try";
        shot(QStringLiteral("lock_biometric_") + QString::fromLatin1(language));
    }
    EXPECT_EQ(verification->reasons,
              QStringList({QStringLiteral("افتح التطبيق"), QStringLiteral("Déverrouiller l'application")}));
    platform::install(std::shared_ptr<platform::UserVerification>());

    // No username kept: a complete PIN is emptied and nothing is asked of the backend.
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    openOnly(QStringLiteral("/auth/lock"));
    auto *lock = screen<LockScreen>();
    ASSERT_TRUE(waitFor([&] { return lock->isShowingPin(); }));
    EXPECT_FALSE(lock->canUseBiometrics());
    type(lock->pinField(), kPin);
    ASSERT_TRUE(waitFor([&] { return lock->pinField()->text().isEmpty(); }));
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_FALSE(controller->isLoading());

    // The other account's button logs out.
    click(lock->otherAccountButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/username")));
}

} // namespace
} // namespace authscreens
