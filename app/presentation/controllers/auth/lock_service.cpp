/*
 * Decides from lifecycle changes when to open the lock screen, and shields callers from failures
 * of the secure store and the user verification. Going to the background stamps a time; the next
 * other state consumes that stamp and compares the absence with the limit. The lock opens only
 * with a signed-in user and no lock screen already there. Nothing is observed before start(),
 * while the username and verification methods work without it.
 */
#include "presentation/controllers/auth/lock_service.h"

#include "core/navigation/route_names.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"

#include "kit/clock.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "korvani/platform.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {

// QCoro tasks run at once up to their first suspension, so the navigation has already begun when
// didChangeAppLifecycleState() looks at the current route again.
QCoro::Task<> openLockScreen(kit::Router &router)
{
    co_await router.toNamed(LockService::lockRoute);
}

} // namespace

const QString LockService::lockRoute = QString(Routes::authLock);
const QString LockService::usernameKey = QStringLiteral("auth_username");

LockService &LockService::instance()
{
    // The application object owns the service. When it is destroyed the pointer clears instead of
    // dangling, and a later call makes a new service.
    static QPointer<LockService> service;
    if (!service) {
        service = new LockService(kit::Lifecycle::instance(), kit::Router::instance(), nullptr, nullptr,
                                  QCoreApplication::instance());
    }
    return *service;
}

LockService::LockService(kit::Lifecycle &lifecycle, kit::Router &router,
                         std::shared_ptr<platform::SecureStore> store,
                         std::shared_ptr<platform::UserVerification> verification, QObject *parent)
    : QObject(parent), m_lifecycle(lifecycle), m_router(router), m_store(std::move(store)),
      m_verification(std::move(verification))
{}

LockService::~LockService() = default;

void LockService::start(supabase::Client *client)
{
    if (m_started)
        return;
    // Set before connecting, and not reset here: a second start() would otherwise connect the
    // signals twice and replace the client.
    m_started = true;
    m_client = client;
    connect(&m_lifecycle, &kit::Lifecycle::stateChanged, this, &LockService::didChangeAppLifecycleState);
    // However the lock screen is left, this signal ends the locking state, so a later absence can
    // lock again.
    connect(&m_router, &kit::Router::routeLeft, this, [this](const QString &name) {
        if (name == lockRoute)
            m_locking = false;
    });
}

// Any state other than Background counts as coming back.
void LockService::didChangeAppLifecycleState(kit::Lifecycle::State state)
{
    if (state == kit::Lifecycle::State::Background) {
        m_pausedAt = kit::Clock::current().now();
        return;
    }
    // Taken and cleared in one step, so one absence is judged once. Without a stamp, as at the
    // first start, there is nothing to measure.
    const std::optional<QDateTime> pausedAt = std::exchange(m_pausedAt, std::nullopt);
    if (!pausedAt)
        return;
    // The limit of 30 minutes is 1,800,000 ms: an absence of 1,799,999 ms returns below, one of
    // exactly 1,800,000 ms goes on to lock.
    const qint64 awayMs = pausedAt->msecsTo(kit::Clock::current().now());
    if (awayMs < std::chrono::milliseconds(lockAfter).count())
        return;
    SupabaseService over(m_client.data());
    // With nobody signed in there is nothing to lock.
    if (!AuthService(over).currentUserId())
        return;
    // The flag also covers a lock screen that is on the stack but not the current route, so a
    // second one is not put on top.
    if (m_router.currentRoute() == lockRoute || m_locking)
        return;
    // Set before the navigation starts, so that a routeLeft signal during it can still clear the
    // flag.
    m_locking = true;
    kit::spawn(openLockScreen(m_router), "lock screen");
    // A route that did not open (unknown, redirected) leaves nothing to wait for.
    if (m_router.currentRoute() != lockRoute)
        m_locking = false;
}

// Without an injected store the platform is asked on each call, so one installed after this
// service was made is still found.
std::shared_ptr<platform::SecureStore> LockService::store() const
{
    return m_store ? m_store : platform::find<platform::SecureStore>();
}

std::shared_ptr<platform::UserVerification> LockService::verification() const
{
    return m_verification ? m_verification : platform::find<platform::UserVerification>();
}

QCoro::Task<> LockService::saveUsername(QString username)
{
    try {
        if (const auto secure = store())
            co_await secure->write(usernameKey, username);
    } catch (...) {
        // Nothing to say: without a kept name the lock screen offers another sign-in instead.
    }
}

// None stands both for no kept name and for a store that failed; callers cannot tell the two
// apart.
QCoro::Task<std::optional<QString>> LockService::savedUsername()
{
    std::optional<QString> username;
    try {
        if (const auto secure = store())
            username = co_await secure->read(usernameKey);
    } catch (...) {
        // A local store: without a kept name the lock screen offers another sign-in instead.
        username.reset();
    }
    co_return username;
}

QCoro::Task<> LockService::clearUsername()
{
    try {
        if (const auto secure = store())
            co_await secure->remove(usernameKey);
    } catch (...) {
        // The sign-out goes on: a name left behind is only offered, never used without its PIN.
    }
}

// Each question is asked only after a yes to the one before. Capable hardware is not enough: with
// an empty list of enrolled biometrics the answer is still false.
QCoro::Task<bool> LockService::canUseBiometrics()
{
    bool usable = false;
    try {
        const auto system = verification();
        if (system && co_await system->isDeviceSupported() && co_await system->canCheckBiometrics()) {
            const QStringList enrolled = co_await system->enrolledBiometrics();
            usable = !enrolled.isEmpty();
        }
    } catch (...) {
        // The device answers no: the lock screen offers the PIN alone.
        usable = false;
    }
    co_return usable;
}

// True comes only from the system's own yes; a missing verification service and an exception both
// give false.
QCoro::Task<bool> LockService::authenticate(QString reason)
{
    bool verified = false;
    try {
        if (const auto system = verification()) {
            platform::VerificationOptions options;
            options.useErrorDialogs = true;
            options.stickyAuth = true;
            options.sensitiveTransaction = true;
            options.biometricOnly = false;
            verified = co_await system->authenticate(reason, options);
        }
    } catch (...) {
        // The system's own dialog told the user; unverified, the lock screen stays.
        verified = false;
    }
    co_return verified;
}
