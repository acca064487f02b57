#include "data/models/user_role.h"

QString userRoleName(UserRole role)
{
    return role == UserRole::Shop ? QStringLiteral("shop") : QStringLiteral("customer");
}

std::optional<UserRole> parseUserRole(const QString &text)
{
    if (text == QLatin1String("shop"))
        return UserRole::Shop;
    if (text == QLatin1String("customer"))
        return UserRole::Customer;
    return std::nullopt;
}
