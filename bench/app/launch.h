#pragma once
// What the benchmarks that run the real application need in their child processes: the
// launcher's job in-process, the moment a screen's first frame is painted, and the seed's
// accounts.
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace benchlaunch {

// Milliseconds since the child process was started, as its parent saw the start (the parent
// passes its clock in KORVANI_BENCH_START).
qint64 sinceStart();

// Calls `then` once, after the first frame `screen` is painted in.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *screen, std::function<void()> then);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_then;
};

struct Account
{
    QString username, pin;
};

// An account of backend/seed/accounts by its key ("shop", "customer", ...).
Account seedAccount(const QString &key);

// The launcher's job in this process: the engine with the application library, the nine
// plug-ins, a throwaway secure store (every run starts signed out), the window shown on the
// engine's first frame. `beforeLoop` runs once everything is in place; the result is the event
// loop's status.
int runAsLauncher(const std::function<void()> &beforeLoop);

} // namespace benchlaunch
