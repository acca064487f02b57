/*
 * Keeps a waiting time as an absolute deadline in QSettings, written by start() and compared with
 * the clock by remaining().
 */
#include "core/services/otp_cooldown.h"

#include "kit/clock.h"

#include <QSettings>

QString OtpCooldown::preferenceKey(const QString &purposeKey)
{
    return QStringLiteral("otp_deadline_") + purposeKey;
}

QCoro::Task<> OtpCooldown::start(QString purposeKey, int seconds)
{
    // Widened before multiplying: as int, the product would overflow beyond 2147483 seconds.
    const qint64 deadline = kit::Clock::current().now().toMSecsSinceEpoch() + qint64(seconds) * 1000;
    QSettings preferences;
    preferences.setValue(preferenceKey(purposeKey), deadline);
    preferences.sync();
    co_return;
}

QCoro::Task<int> OtpCooldown::remaining(QString purposeKey)
{
    const QVariant stored = QSettings().value(preferenceKey(purposeKey));
    bool ok = false;
    const qint64 deadline = stored.toLongLong(&ok);
    if (!stored.isValid() || !ok)
        co_return 0;
    const qint64 left = deadline - kit::Clock::current().now().toMSecsSinceEpoch();
    if (left <= 0)
        co_return 0;
    // Adding 999 rounds up: 59001 ms left gives 60, and 1 ms still gives 1.
    co_return int((left + 999) / 1000);
}
