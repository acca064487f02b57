#pragma once

#include "kit/lifecycle.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kit {
class Router;
}
namespace supabase {
class Client;
}
namespace platform {
class SecureStore;
class UserVerification;
} // namespace platform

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

    // The process's, made on first use; it locks nothing until started.
    static LockService &instance();

    // `store` and `verification` null: the installed platform services.
    LockService(kit::Lifecycle &lifecycle, kit::Router &router,
                std::shared_ptr<platform::SecureStore> store = nullptr,
                std::shared_ptr<platform::UserVerification> verification = nullptr,
                QObject *parent = nullptr);
    ~LockService() override;

    // Starts observing the lifecycle, once, locking while `client` has a signed-in user; later calls
    // do nothing.
    void start(supabase::Client *client);
    bool isStarted() const { return m_started; }
    // True while a lock screen opened by this service is on the stack.
    bool isLocking() const { return m_locking; }

    // The lifecycle callback: background records the time, foreground locks after a long enough
    // absence.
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
    QPointer<supabase::Client> m_client;
    std::shared_ptr<platform::SecureStore> m_store;
    std::shared_ptr<platform::UserVerification> m_verification;
    std::optional<QDateTime> m_pausedAt;
    bool m_started = false;
    bool m_locking = false;
};
