#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>

namespace supabase {

// A timer made by a Clock. Repeating unless set single shot; start() (re)arms it with an
// interval, timeout() fires when the clock reaches it.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();

protected:
    explicit ClockTimer(QObject *parent) : QObject(parent) {}

private:
    bool m_singleShot = false;
};

// The client's source of time: the wall time that session expiry is measured against and the
// timers behind token refresh, heartbeats, join time-outs, rejoins and reconnect back-off. The
// base class is the system clock (UTC, QTimer); an application gives its own clock so that tests
// can move time instead of sleeping.
class Clock
{
public:
    virtual ~Clock();

    virtual QDateTime now() const;
    // A new timer owned by `parent`.
    virtual ClockTimer *createTimer(QObject *parent);
};

} // namespace supabase
