/*
 * Stamps the user's presence through AuthService, with start() wiring one repeating timer and the
 * foreground signal to the same touch().
 */
#include "data/services/presence_service.h"

#include "data/services/auth_service.h"

#include "kit/clock.h"
#include "kit/lifecycle.h"
#include "kit/spawn.h"

PresenceService::PresenceService(AuthService &auth, kit::Lifecycle *lifecycle, QObject *parent)
    : QObject(parent), m_auth(auth), m_lifecycle(lifecycle ? *lifecycle : kit::Lifecycle::instance())
{}

void PresenceService::start()
{
    // The timer doubles as the started flag; without this check a second call would add another
    // timer and another foreground connection.
    if (m_timer)
        return;
    // The timer first fires after a full interval, so the first stamp is made here.
    touch();
    m_timer = kit::Clock::current().createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &kit::ClockTimer::timeout, this, &PresenceService::touch);
    m_timer->start(interval);
    connect(&m_lifecycle, &kit::Lifecycle::cameToForeground, this, &PresenceService::touch);
}

void PresenceService::touch()
{
    kit::spawn(m_auth.touchPresence(), "presence stamp");
}
