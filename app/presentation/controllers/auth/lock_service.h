#pragma once

#include "kit/lifecycle.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kit {
class Router;
}
namespace platform {
class SecureStore;
class UserVerification;
} // namespace platform
class AuthService;

// Locks the application when it comes back after 30 minutes or more in the background, keeps
// the signed-in username in the secure store for unlocking with the PIN, and wraps the system's
// user verification.
class LockService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::minutes lockAfter{30};
    static const QString lockRoute;   // "/auth/lock"
    static const QString usernameKey; // "auth_username"

    static LockService &instance();

    // `store` and `verification` null: the installed platform services.
    LockService(kit::Lifecycle &lifecycle, kit::Router &router, AuthService &auth,
                std::shared_ptr<platform::SecureStore> store = nullptr,
                std::shared_ptr<platform::UserVerification> verification = nullptr,
                QObject *parent = nullptr);
    ~LockService() override;

    // Starts observing the lifecycle, once; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }
    // True while a lock screen opened by this service is on the stack.
    bool isLocking() const { return m_locking; }

    // The lifecycle callback: background records the time, foreground stamps presence and locks
    // after a long enough absence.
    void didChangeAppLifecycleState(kit::Lifecycle::State state);

    // Secure-store failures are ignored; savedUsername() answers none on failure.
    QCoro::Task<> saveUsername(QString username);
    QCoro::Task<std::optional<QString>> savedUsername();
    QCoro::Task<> clearUsername();

    // False on any failure (no hardware, nothing enrolled, platform error).
    QCoro::Task<bool> canUseBiometrics();
    QCoro::Task<bool> authenticate(QString reason);

private:
    std::shared_ptr<platform::SecureStore> store() const;
    std::shared_ptr<platform::UserVerification> verification() const;

    kit::Lifecycle &m_lifecycle;
    kit::Router &m_router;
    AuthService &m_auth;
    std::unique_ptr<AuthService> m_ownAuth;
    std::shared_ptr<platform::SecureStore> m_store;
    std::shared_ptr<platform::UserVerification> m_verification;
    std::optional<QDateTime> m_pausedAt;
    bool m_started = false;
    bool m_locking = false;
};
