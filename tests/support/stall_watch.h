#pragma once
// Names the cause of a statement that runs past a limit in one test database: every session of
// that database (its state, what it waits on, whom it waits for, its query) and the locks the
// stalled ones wait for, reported once per stalled statement. A rare stall in a test otherwise
// shows only as a time-out that cannot say what it waited for.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

class StallWatch
{
public:
    using Sink = std::function<void(const QString &report)>;

    // Watches the database `conninfo` names, from a connection of its own (so lock targets read
    // as names). Reports go to stderr unless a sink is set.
    StallWatch(QByteArray conninfo, std::chrono::milliseconds limit, Sink sink = {});
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    // The limit from KORVANI_TEST_STALL_SECONDS, 20 s unless set.
    static std::chrono::milliseconds limitFromEnvironment();

private:
    void run();

    const QByteArray m_conninfo;
    const std::chrono::milliseconds m_limit;
    const Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace testsupport
