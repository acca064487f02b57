/*
 * Decides whether a request starts now, waits or is refused, from counts of what runs per caller,
 * per address and in the whole pool. submit starts it at once through mayStart and launch, or puts
 * it in its caller's lane; finished gives the counts back and startWaiting walks the queue of
 * lanes for requests that now fit. Each started request needs one call to finished with the same
 * caller and heavy flag, or its place stays taken. A lane stands in m_queue once while it has
 * requests waiting.
 */
#include "gateway/caller_shares.h"

#include <algorithm>

namespace backend {

// The prefix keeps a user id and an address of the same text in separate shares; the service key
// has a single share.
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

bool CallerShares::mayStart(const Share &share, const QString &address, bool heavy, const Limits &limits) const
{
    const int size = std::max(1, limits.size);
    const int free = size - m_running;
    if (free <= 0 || (heavy && m_heavyRunning >= std::max(1, limits.heavy)))
        return false;
    // Signed-in users always keep one connection of their own.
    const int forSignIn = std::clamp(limits.keptForSignIn, 0, size - 1);
    // Clamped after forSignIn so that one connection stays open to anyone: with size 4 and both
    // settings 1 each keeps 1, with size 1 both become 0.
    const int kept = std::clamp(limits.kept, 0, size - 1 - forSignIn);
    // What signed-in users leave, callers not signed in and the service key may take (a sign-in
    // handed to the functions' runtime calls back with the service key); past it, the last ones
    // kept for users stay theirs.
    const bool signInFree = m_unsignedRunning < forSignIn;
    // The service key is decided before the per-caller and per-address limits, which do not apply
    // to it.
    if (share.kind == Kind::Service)
        return signInFree || free > kept;
    const auto it = m_addresses.constFind(address);
    const int addressRunning = it == m_addresses.constEnd() ? 0 : it->running;
    if (share.running >= std::max(1, limits.perCaller) || addressRunning >= std::max(1, limits.perAddress))
        return false;
    if (share.kind == Kind::Address)
        return signInFree || free > kept;
    // A user whose address has nothing running may take the last connections kept for users; no
    // other user may, or a dozen accounts' first requests would take them all.
    const int leftForSignIn = forSignIn - std::min(forSignIn, m_unsignedRunning);
    const bool fresh = share.running == 0 && addressRunning == 0;
    // With size 4 and 1 kept for each purpose, and no caller without sign-in running, a fresh user
    // needs 2 free connections and any other user 3.
    return free - leftForSignIn > (fresh ? 0 : kept);
}

void CallerShares::launch(Share &share, const QString &address, bool heavy)
{
    ++share.running;
    ++m_running;
    if (heavy)
        ++m_heavyRunning;
    if (share.kind != Kind::User)
        ++m_unsignedRunning;
    if (!address.isEmpty())
        ++m_addresses[address].running;
}

// Run after the counts fall, so that the table does not keep an entry for every address ever seen.
void CallerShares::dropAddressIfIdle(const QString &address)
{
    const auto it = m_addresses.find(address);
    if (it != m_addresses.end() && it->running <= 0 && it->waiting <= 0)
        m_addresses.erase(it);
}

bool CallerShares::submit(const Caller &caller, bool heavy, const Limits &limits, std::function<void()> start)
{
    const QString key = tableKey(caller);
    const QString address = caller.kind == Kind::Service ? QString() : caller.address;
    Share &share = m_shares[key];
    // A new share starts as Kind::Address, so the kind must be set before mayStart reads it.
    share.kind = caller.kind;
    std::deque<Waiting> &lane = share.lanes[heavy ? 1 : 0];
    // With others waiting in the lane a newcomer queues behind them, even if it could start.
    if (lane.empty() && mayStart(share, address, heavy, limits)) {
        // Counted before the call, as start may finish within it; finished may then remove the
        // share, so neither share nor lane is used afterwards.
        launch(share, address, heavy);
        start();
        return true;
    }
    if (caller.kind != Kind::Service &&
        (share.waiting() >= limits.waitingPerCaller || addressWaiting(address) >= limits.waitingPerCaller)) {
        // The lookup above made an entry for a caller that was new; a refusal takes it out again.
        if (share.running == 0 && share.waiting() == 0)
            m_shares.remove(key);
        return false;
    }
    // Tested before the push: only the first waiting request enters the lane in the queue.
    if (lane.empty())
        m_queue.emplace(++m_turns, Lane{key, heavy});
    lane.push_back(Waiting{address, std::move(start)});
    if (!address.isEmpty())
        ++m_addresses[address].waiting;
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
    if (it->kind != Kind::User)
        --m_unsignedRunning;
    if (it->running <= 0 && it->waiting() == 0)
        m_shares.erase(it);
    // Taken from the caller passed in, so it must be the address the request was submitted with.
    const QString address = caller.kind == Kind::Service ? QString() : caller.address;
    if (!address.isEmpty()) {
        const auto a = m_addresses.find(address);
        if (a != m_addresses.end())
            --a->running;
        dropAddressIfIdle(address);
    }
    startWaiting(limits);
}

void CallerShares::startWaiting(const Limits &limits)
{
    // A start that answered at once and finished within would walk the queue from inside the walk.
    if (m_starting) {
        // The outer walk sees the flag and makes another pass.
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
            // Copied, since the queue entry is erased before the lane is queued again.
            const Lane lane = q->second;
            const auto it = m_shares.find(lane.key);
            std::deque<Waiting> *waiting = it == m_shares.end() ? nullptr : &it->lanes[lane.heavy ? 1 : 0];
            if (!waiting || waiting->empty()) {
                m_queue.erase(q);
                started = true;
                break;
            }
            // A lane that may not start is passed over but keeps its place. Only its front request
            // is tried, which keeps the order within the lane.
            if (!mayStart(*it, waiting->front().address, lane.heavy, limits))
                continue;
            Waiting next = std::move(waiting->front());
            waiting->pop_front();
            m_queue.erase(q);
            if (!waiting->empty())
                m_queue.emplace(++m_turns, lane);
            if (!next.address.isEmpty())
                --m_addresses[next.address].waiting;
            launch(*it, next.address, lane.heavy);
            next.start();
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

// Uses constFind, so asking about an unknown address adds no entry.
int CallerShares::addressRunning(const QString &address) const
{
    const auto it = m_addresses.constFind(address);
    return it == m_addresses.constEnd() ? 0 : it->running;
}

qsizetype CallerShares::addressWaiting(const QString &address) const
{
    const auto it = m_addresses.constFind(address);
    return it == m_addresses.constEnd() ? 0 : it->waiting;
}

} // namespace backend
