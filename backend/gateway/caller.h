#pragma once
// Works out who is calling from the API key and the Authorization header.
#include "gateway/config.h"
#include "gateway/database.h"

namespace backend {

enum class CallerError { None, MissingKey, InvalidKey, BadJwt, ExpiredJwt };

struct CallerCheck
{
    CallerError error = CallerError::None;
    Caller caller;
};

// A key alone (or `Bearer <key>`) gives the key's role; otherwise the bearer JWT decides.
CallerCheck resolveCaller(const GatewayConfig &config, const QByteArray &apikey,
                          const QByteArray &authorization);

} // namespace backend
