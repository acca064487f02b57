#pragma once
// How many database requests each signed-in user has running, and those it sent meanwhile: one
// user's slow requests may hold only its share of the connections, so others keep theirs. Used
// on the thread that accepts connections only.
#include <QHash>
#include <QString>
#include <deque>
#include <functional>

namespace backend {

class UserShares
{
public:
    // Runs `start` now when `user` has fewer than `running` requests started, otherwise once one of
    // them has finished, in the order they came. Answers false (and drops `start`) when `waiting`
    // of the user's requests already wait.
    bool submit(const QString &user, int running, qsizetype waiting, std::function<void()> start);
    // One of the user's started requests has its answer: the next waiting one starts.
    void finished(const QString &user, int running);

    int running(const QString &user) const;
    qsizetype waiting(const QString &user) const;

private:
    struct Share
    {
        int running = 0;
        std::deque<std::function<void()>> waiting;
    };
    QHash<QString, Share> m_users;
};

} // namespace backend
