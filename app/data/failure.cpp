#include "data/failure.h"

#include "data/backend/edge_function_exception.h"
#include "data/models/json_reader.h"

#include "supabase/errors.h"

#include <QJsonValue>

#include <cmath>

namespace {

// A whole number, or one written as text; anything else is none.
std::optional<int> wholeSeconds(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e9)
            return int(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// A whole number the server function answered beside its refusal ("retry_in": 30).
std::optional<int> wholeNumberAt(const EdgeFunctionException &e, QLatin1StringView key)
{
    if (!e.details())
        return std::nullopt;
    return wholeSeconds(e.details()->value(key));
}

} // namespace

Failure Failure::of(const std::exception &failure)
{
    Failure result;
    result.refusal = refusalOf(failure);
    if (const auto *e = dynamic_cast<const EdgeFunctionException *>(&failure)) {
        if (result.refusal == Refusal::RateLimited)
            result.waitSeconds = wholeNumberAt(*e, QLatin1StringView("retry_in"));
        else if (result.refusal == Refusal::WrongCode)
            result.attemptsLeft = wholeNumberAt(*e, QLatin1StringView("attempts_left"));
    } else if (const auto *e = dynamic_cast<const supabase::PostgrestException *>(&failure);
               e && result.refusal == Refusal::RateLimited) {
        // A row guard or procedure gives its wait as the refusal's detail.
        result.waitSeconds = wholeSeconds(e->details);
    }
    // A malformed row names its model and key, and key names such as "offline_customer_id" hold
    // the words a network failure is known by: never kept.
    if (result.refusal == Refusal::Unknown && !dynamic_cast<const ModelFormatError *>(&failure))
        result.text = QString::fromUtf8(failure.what());
    return result;
}

Failure Failure::of(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        // A decoder: the failure becomes the value its caller shows.
        return of(e);
    } catch (...) {
        // No std::exception: nothing to read but that it failed.
        return {};
    }
}

Failure Failure::refused(Refusal refusal)
{
    Failure result;
    result.refusal = refusal;
    return result;
}

Failure currentFailure()
{
    return Failure::of(std::current_exception());
}
