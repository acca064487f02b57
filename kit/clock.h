#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kit {

class Clock;

// A timer driven by a Clock: a real QTimer under the system clock, or a timer that fires only
// when a test moves a ManualClock forward. Everything that waits on time uses one of these.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    std::chrono::milliseconds interval() const { return m_interval; }

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();

protected:
    explicit ClockTimer(QObject *parent) : QObject(parent) {}
    bool m_singleShot = false;
    std::chrono::milliseconds m_interval{0};
};

// The one source of "now" and of timers. Production code asks Clock::current(); tests install
// a ManualClock so countdowns, sweeps, locks and message bars can be moved without sleeping.
class Clock
{
public:
    virtual ~Clock();

    virtual QDateTime now() const;
    // Milliseconds on a steady scale (not affected by wall-clock changes under the system clock).
    virtual qint64 steadyMs() const;
    virtual ClockTimer *createTimer(QObject *parent = nullptr);

    // Fires `fn` once after `delay`, unless `context` is destroyed first.
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn);

    static Clock &current();
    // Installs `clock` as current (not owned); nullptr returns to the system clock.
    static void install(Clock *clock);
};

// A clock that moves only when told to; timers fire during advance() in due order.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 steadyMs() const override { return m_elapsedMs; }
    ClockTimer *createTimer(QObject *parent = nullptr) override;

    void advance(std::chrono::milliseconds by);
    // Moves the wall time only (as when the user changes the system clock); timers do not fire.
    void setNow(const QDateTime &now);
    int activeTimerCount() const;

private:
    friend class ManualTimer;
    struct Private;
    std::unique_ptr<Private> d;
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
};

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock
{
public:
    explicit ScopedClock(Clock *clock) { Clock::install(clock); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

// Waits `delay` on the current clock.
QCoro::Task<> delay(std::chrono::milliseconds delay);

} // namespace kit
