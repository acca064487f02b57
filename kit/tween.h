#pragma once

#include <QObject>

#include <chrono>

namespace kit {

class ClockTimer;

// A short animation's progress from 0 to 1 over a duration, stepped on the current Clock so tests
// can move it with a ManualClock. Starting again restarts from 0.
class Tween : public QObject
{
    Q_OBJECT
public:
    explicit Tween(std::chrono::milliseconds duration, QObject *parent = nullptr);

    void start();
    // Jumps to the end: one last progressed(1) and finished().
    void finish();
    bool isRunning() const;
    std::chrono::milliseconds duration() const { return m_duration; }

signals:
    void progressed(double value);
    void finished();

private:
    void tick();

    std::chrono::milliseconds m_duration;
    ClockTimer *m_timer;
    qint64 m_startedMs = 0;
};

} // namespace kit
