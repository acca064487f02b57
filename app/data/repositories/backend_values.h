#pragma once
// Values as the backend reads them, shared by the repositories.
#include "supabase/postgrest.h"

#include <QDateTime>
#include <QString>

namespace backend_values {

// A local time as ISO-8601 with milliseconds and the UTC offset. Zone-less text would be read as
// UTC by the backend, shifting every bound on a device that is not on UTC.
QString isoLocal(const QDateTime &time);
// The local midnight that opens the time's local day, and the one that closes it, with the offset.
QString dayStart(const QDateTime &time);
QString dayAfter(const QDateTime &time);
// "YYYY-MM-DD" of the time's date in its own zone, for date columns and procedure parameters.
QString date(const QDateTime &time);

// Descending (newest first for times), rows without a value last.
supabase::OrderOptions descending();

} // namespace backend_values
