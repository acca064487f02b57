#pragma once
// A signed-in user's one-row reads, timed while hostile clients load the gateway's pools with the
// shipped shares: anonymous slow and regular-expression reads from one address, two accounts'
// slow reads, an address's sign-ins in flight, and large anonymous bodies while REST is busy.
#include "backend_fixture.h"

// Prints one line per load. `customer` is the measured user; `seconds` how long each is probed.
void measureHostileLoads(const testsupport::TestUser &customer, double seconds);
