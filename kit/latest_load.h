#pragma once

#include <QtGlobal>

namespace kit {

// "The latest load wins" for one list or view. Loads answer in any order; each load takes a ticket
// as it starts, and its answer is kept only while that ticket is still the latest: a load started
// after it, or a reset of what it was loading, makes it stale.
//
//     const kit::LatestLoad::Ticket ticket = m_load.start();
//     Rows rows = co_await repository.rows();
//     if (!self || !m_load.isLatest(ticket))
//         co_return;
class LatestLoad
{
public:
    using Ticket = quint64;

    // A load starts: every ticket handed out before goes stale.
    Ticket start() { return ++m_latest; }
    // The latest load's ticket, for work that continues it (its next page) rather than replacing it.
    Ticket latest() const { return m_latest; }
    bool isLatest(Ticket ticket) const { return ticket == m_latest; }
    // Whatever is on its way goes stale, with no new load started.
    void invalidate() { ++m_latest; }

private:
    Ticket m_latest = 0;
};

} // namespace kit
