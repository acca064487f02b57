#pragma once

#include "supabase/clock.h"

// The backend client's clock over the kit's: session expiry, token refresh and the realtime
// timers follow kit::Clock::current(), so tests that move the manual clock move the client too.
// A timer takes the kit clock that is current when the client creates it.
class ClientClock : public supabase::Clock
{
public:
    QDateTime now() const override;
    supabase::ClockTimer *createTimer(QObject *parent) override;
};
