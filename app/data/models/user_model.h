#pragma once

#include "data/models/user_role.h"

#include "kit/clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The signed-in account: a row of "users". The only record that turns its timestamps into local
// time.
class UserModel
{
public:
    struct Fields
    {
        QString id;
        QString username;
        QString phone;
        std::optional<QString> email;
        bool emailVerified = false;
        UserRole role = UserRole::Customer;
        QString name;
        std::optional<QString> photoUrl;
        QString language = QStringLiteral("ar");
        std::optional<QDateTime> usernameChangedAt;
        bool isBanned = false;
        std::optional<QDateTime> bannedUntil;
        std::optional<QString> banReason;
        std::optional<QDateTime> bannedAt;
        bool hasStaffPin = false;
        bool emailNotifications = true;
        std::optional<QDateTime> termsAcceptedAt;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // A username may change once per this many seconds (60 days).
    static constexpr qint64 usernameChangeCooldownSecs = 5184000;

    UserModel() = default;
    explicit UserModel(Fields fields) : m(std::move(fields)) {}
    static UserModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &username() const { return m.username; }
    const QString &phone() const { return m.phone; }
    const std::optional<QString> &email() const { return m.email; }
    bool emailVerified() const { return m.emailVerified; }
    UserRole role() const { return m.role; }
    const QString &name() const { return m.name; }
    const std::optional<QString> &photoUrl() const { return m.photoUrl; }
    const QString &language() const { return m.language; }
    const std::optional<QDateTime> &usernameChangedAt() const { return m.usernameChangedAt; }
    bool isBanned() const { return m.isBanned; }
    const std::optional<QDateTime> &bannedUntil() const { return m.bannedUntil; }
    const std::optional<QString> &banReason() const { return m.banReason; }
    const std::optional<QDateTime> &bannedAt() const { return m.bannedAt; }
    bool hasStaffPin() const { return m.hasStaffPin; }
    bool emailNotifications() const { return m.emailNotifications; }
    const std::optional<QDateTime> &termsAcceptedAt() const { return m.termsAcceptedAt; }
    const Fields &fields() const { return m; }

    bool isShop() const;
    bool hasEmail() const;
    bool needsEmailVerification() const;
    bool isActivelyBanned(const QDateTime &now = kit::Clock::current().now()) const;
    // When the username may change again; none when it may change now.
    std::optional<QDateTime> nextUsernameChangeAt(const QDateTime &now = kit::Clock::current().now()) const;

    friend bool operator==(const UserModel &, const UserModel &) = default;

private:
    Fields m;
};
