#pragma once

#include <QObject>

#include <chrono>

namespace kit {
class ClockTimer;
class Lifecycle;
} // namespace kit
class AuthService;

// Writes the user's presence stamp at start, every 60 seconds on the kit clock and each time the
// application comes back to the foreground. A stamp while signed out writes nothing.
class PresenceService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds interval{60};

    // `lifecycle` null: the application's.
    explicit PresenceService(AuthService &auth, kit::Lifecycle *lifecycle = nullptr, QObject *parent = nullptr);

    // Once; later calls do nothing.
    void start();
    bool isStarted() const { return m_timer != nullptr; }

private:
    void touch();

    AuthService &m_auth;
    kit::Lifecycle &m_lifecycle;
    kit::ClockTimer *m_timer = nullptr;
};
