#pragma once

#include <QObject>

#include <chrono>

namespace kit {
class ClockTimer;
}
class AuthService;

// Writes the user's presence stamp at start and every 60 seconds on the kit clock. A tick while
// signed out writes nothing.
class PresenceService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds interval{60};

    explicit PresenceService(AuthService &auth, QObject *parent = nullptr);

    // Once; later calls do nothing.
    void start();
    bool isStarted() const { return m_timer != nullptr; }

private:
    void touch();

    AuthService &m_auth;
    kit::ClockTimer *m_timer = nullptr;
};
