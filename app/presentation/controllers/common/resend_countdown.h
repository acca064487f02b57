#pragma once

#include "kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

// The wait before another e-mail code may be asked for, counted down once a second on the kit's
// clock. Its deadline is kept per purpose key (OtpCooldown), so a screen opened again, or the app
// started again, goes on with the wait where it stood.
class ResendCountdown : public QObject
{
    Q_OBJECT
public:
    // How often the count goes down by one.
    static constexpr std::chrono::seconds step{1};

    explicit ResendCountdown(QObject *parent = nullptr);

    bool isRunning() const { return m_seconds > 0; }
    // Seconds left; 0 once another code may be asked for.
    int seconds() const { return m_seconds; }

    // Keeps now + `seconds` as the key's deadline and counts down from `seconds`.
    QCoro::Task<> start(QString key, int seconds);
    // Counts down what is left of the key's kept deadline; false when nothing is left to wait.
    QCoro::Task<bool> resume(QString key);

signals:
    // When the count starts, every second while it runs, and when it ends.
    void changed();

private:
    void count(int seconds);
    void tick();

    int m_seconds = 0;
    kit::ClockTimer *m_timer;
};
