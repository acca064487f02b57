/*
 * Yields the signed-in user's id as the shop id, throwing a 401 AuthException when there is none,
 * so callers never receive an absent id.
 */
#include "presentation/controllers/shop/signed_in_shop.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"

#include "supabase/errors.h"

using namespace Qt::StringLiterals;

QString signedInShopId()
{
    const std::optional<QString> userId = AuthService::userIdOf(SupabaseService::instance().clientOrNull());
    if (!userId)
        throw supabase::AuthException(u"Auth session missing!"_s, 401, u"session_missing"_s);
    return *userId;
}
