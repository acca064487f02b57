#include "gateway/caller_shares.h"

#include <algorithm>

namespace backend {

QString CallerShares::tableKey(const Caller &caller)
{
    switch (caller.kind) {
    case Kind::Service:
        return QStringLiteral("service");
    case Kind::User:
        return QStringLiteral("user:") + caller.key;
    case Kind::Address:
        break;
    }
    return QStringLiteral("address:") + caller.key;
}

bool CallerShares::mayStart(const Share &share, bool heavy, const Limits &limits) const
{
    const int size = std::max(1, limits.size);
    const int free = size - m_running;
    if (free <= 0 || (heavy && m_heavyRunning >= std::max(1, limits.heavy)))
        return false;
    // A user's first request may take the last connections; nothing else may.
    if (share.kind == Kind::User && share.running == 0)
        return true;
    if (share.kind != Kind::Service && share.running >= std::max(1, limits.perCaller))
        return false;
    return free > std::clamp(limits.kept, 0, size - 1);
}

void CallerShares::launch(Share &share, bool heavy)
{
    ++share.running;
    ++m_running;
    if (heavy)
        ++m_heavyRunning;
}

bool CallerShares::submit(const Caller &caller, bool heavy, const Limits &limits, std::function<void()> start)
{
    const QString key = tableKey(caller);
    Share &share = m_shares[key];
    share.kind = caller.kind;
    std::deque<std::function<void()>> &lane = share.lanes[heavy ? 1 : 0];
    if (lane.empty() && mayStart(share, heavy, limits)) {
        launch(share, heavy);
        start();
        return true;
    }
    if (caller.kind != Kind::Service && share.waiting() >= limits.waitingPerCaller) {
        if (share.running == 0 && share.waiting() == 0)
            m_shares.remove(key);
        return false;
    }
    if (lane.empty())
        m_queue.emplace(++m_turns, Lane{key, heavy});
    lane.push_back(std::move(start));
    return true;
}

void CallerShares::finished(const Caller &caller, bool heavy, const Limits &limits)
{
    const auto it = m_shares.find(tableKey(caller));
    if (it == m_shares.end())
        return;
    --it->running;
    --m_running;
    if (heavy)
        --m_heavyRunning;
    if (it->running <= 0 && it->waiting() == 0)
        m_shares.erase(it);
    startWaiting(limits);
}

void CallerShares::startWaiting(const Limits &limits)
{
    // A start that answered at once and finished within would walk the queue from inside the walk.
    if (m_starting) {
        m_startAgain = true;
        return;
    }
    m_starting = true;
    bool started = true;
    while (started || m_startAgain) {
        started = false;
        m_startAgain = false;
        if (m_running >= std::max(1, limits.size))
            break;
        // In turn; after each start the walk begins again, as the counts have changed.
        for (auto q = m_queue.begin(); q != m_queue.end(); ++q) {
            const Lane lane = q->second;
            const auto it = m_shares.find(lane.key);
            std::deque<std::function<void()>> *waiting =
                it == m_shares.end() ? nullptr : &it->lanes[lane.heavy ? 1 : 0];
            if (!waiting || waiting->empty()) {
                m_queue.erase(q);
                started = true;
                break;
            }
            if (!mayStart(*it, lane.heavy, limits))
                continue;
            std::function<void()> next = std::move(waiting->front());
            waiting->pop_front();
            m_queue.erase(q);
            if (!waiting->empty())
                m_queue.emplace(++m_turns, lane);
            launch(*it, lane.heavy);
            next();
            started = true;
            break;
        }
    }
    m_starting = false;
}

int CallerShares::running(const Caller &caller) const
{
    const auto it = m_shares.constFind(tableKey(caller));
    return it == m_shares.constEnd() ? 0 : it->running;
}

qsizetype CallerShares::waiting(const Caller &caller) const
{
    const auto it = m_shares.constFind(tableKey(caller));
    return it == m_shares.constEnd() ? 0 : it->waiting();
}

} // namespace backend
