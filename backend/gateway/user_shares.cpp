#include "gateway/user_shares.h"

#include <algorithm>

namespace backend {

bool UserShares::submit(const QString &user, int running, qsizetype waiting, std::function<void()> start)
{
    Share &share = m_users[user];
    if (share.running < std::max(1, running) && share.waiting.empty()) {
        ++share.running;
        start();
        return true;
    }
    if (qsizetype(share.waiting.size()) >= waiting)
        return false;
    share.waiting.push_back(std::move(start));
    return true;
}

void UserShares::finished(const QString &user, int running)
{
    auto it = m_users.find(user);
    if (it == m_users.end())
        return;
    --it->running;
    // A lowered share takes effect as the running requests end.
    while (it->running < std::max(1, running) && !it->waiting.empty()) {
        std::function<void()> next = std::move(it->waiting.front());
        it->waiting.pop_front();
        ++it->running;
        next();
        // `next` may have changed the table (an answer given at once): look the user up again.
        it = m_users.find(user);
        if (it == m_users.end())
            return;
    }
    if (it->running <= 0 && it->waiting.empty())
        m_users.erase(it);
}

int UserShares::running(const QString &user) const
{
    const auto it = m_users.constFind(user);
    return it == m_users.constEnd() ? 0 : it->running;
}

qsizetype UserShares::waiting(const QString &user) const
{
    const auto it = m_users.constFind(user);
    return it == m_users.constEnd() ? 0 : qsizetype(it->waiting.size());
}

} // namespace backend
