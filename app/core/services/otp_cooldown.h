#pragma once

#include <QCoroTask>
#include <QString>

// Until when the user must wait before asking for another e-mail code, per purpose ("verify_" +
// user id, "reset_" + username). The deadline is a plain preference, so it outlives a restart.
class OtpCooldown
{
public:
    OtpCooldown() = delete;

    // Stores now + `seconds` (milliseconds since the epoch, kit clock) under "otp_deadline_" + key.
    static QCoro::Task<> start(QString purposeKey, int seconds);
    // Whole seconds left, rounded up; 0 when nothing is stored or the deadline has passed.
    static QCoro::Task<int> remaining(QString purposeKey);

    static QString preferenceKey(const QString &purposeKey);
};
