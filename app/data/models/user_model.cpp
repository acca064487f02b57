#include "data/models/user_model.h"

#include "data/models/json_reader.h"

namespace {

std::optional<QDateTime> toLocal(const std::optional<QDateTime> &t)
{
    if (!t)
        return std::nullopt;
    return t->toLocalTime();
}

} // namespace

UserModel UserModel::fromMap(const QJsonObject &row)
{
    const JsonReader r(row, "UserModel");
    Fields f;
    f.id = r.text("id");
    f.username = r.text("username", QString());
    f.phone = r.text("phone", QString());
    f.email = r.optText("email");
    f.emailVerified = r.boolean("email_verified", false);
    // The table allows only the two; anything but a shop is read as a customer, as it always was.
    f.role = parseUserRole(r.text("role")).value_or(UserRole::Customer);
    f.name = r.text("name");
    f.photoUrl = r.optText("photo_url");
    f.language = r.text("language", QStringLiteral("ar"));
    f.usernameChangedAt = toLocal(r.optTimestamp("username_changed_at"));
    f.isBanned = r.boolean("is_banned", false);
    f.bannedUntil = toLocal(r.optTimestamp("banned_until"));
    f.banReason = r.optText("ban_reason");
    f.bannedAt = toLocal(r.optTimestamp("banned_at"));
    f.hasStaffPin = r.boolean("has_staff_pin", false);
    f.emailNotifications = r.boolean("email_notifications", true);
    f.termsAcceptedAt = toLocal(r.optTimestamp("terms_accepted_at"));
    // Checked, not kept.
    r.optText("user_uid");
    r.boolean("onboarding_completed", false);
    r.optText("fcm_token");
    r.timestamp("created_at");
    return UserModel(std::move(f));
}

bool UserModel::isShop() const
{
    return m.role == UserRole::Shop;
}

bool UserModel::hasEmail() const
{
    return m.email && !m.email->isEmpty();
}

bool UserModel::needsEmailVerification() const
{
    return hasEmail() && !m.emailVerified;
}

bool UserModel::isActivelyBanned(const QDateTime &now) const
{
    if (!m.isBanned)
        return false;
    return !m.bannedUntil || *m.bannedUntil > now;
}

std::optional<QDateTime> UserModel::nextUsernameChangeAt(const QDateTime &now) const
{
    if (!m.usernameChangedAt)
        return std::nullopt;
    const QDateTime next = m.usernameChangedAt->addSecs(usernameChangeCooldownSecs);
    if (next > now)
        return next;
    return std::nullopt;
}
