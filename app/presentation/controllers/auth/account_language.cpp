/*
 * Narrows the current user's language to two codes: "fr" stays "fr", while an unexpected profile
 * value such as "en" comes out as "ar".
 */
#include "presentation/controllers/auth/account_language.h"

#include "presentation/controllers/auth/auth_controller.h"

#include "kit/registry.h"

namespace AccountLanguage {

QString code()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    if (!auth || !auth->currentUser())
        return QStringLiteral("ar");
    return auth->currentUser()->language() == QLatin1String("fr") ? QStringLiteral("fr")
                                                                  : QStringLiteral("ar");
}

} // namespace AccountLanguage
