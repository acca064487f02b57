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

// The roles a request may run as, whatever a token claims: anon, authenticated, service_role.
bool isApiRole(const QString &role);

// A key alone (or `Bearer <key>`) gives the key's role; otherwise the bearer JWT decides.
CallerCheck resolveCaller(const GatewayConfig &config, const QByteArray &apikey,
                          const QByteArray &authorization);

// The caller a token names on top of a connection made with a key of role `keyRole`: an empty
// token or a key leaves the key's role, a JWT must be valid, unexpired and name an API role.
CallerCheck callerFromToken(const GatewayConfig &config, const QString &keyRole, const QByteArray &token);

} // namespace backend
