#pragma once

#include <QString>

#include <optional>

// Who an account is ("users.role"): a shop or a customer.
enum class UserRole { Customer, Shop };

// The backend's spelling.
QString userRoleName(UserRole role);
// None for any other text.
std::optional<UserRole> parseUserRole(const QString &text);
