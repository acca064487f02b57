#pragma once

#include "data/models/row_page.h"

#include "kit/latest_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// A list of records read a page at a time for the choices in force (period, archive side). A new
// first read makes every answer still on its way for the old choices stale: it is dropped.
template<typename Row> class RecordPages
{
public:
    // Reads one page after the cursor (none: the first). Must not be a coroutine lambda with
    // captures: the reader may be replaced while one of its pages is on its way.
    using Reader = std::function<QCoro::Task<RowPage<Row>>(std::optional<PageCursor>)>;

    const QList<Row> &rows() const { return m_rows; }
    // A first read is on its way (the rows held are of other choices, or none).
    bool readingFirst() const { return m_readingFirst; }
    bool hasMore() const { return m_next.has_value(); }

    // Starts over with `reader`. `keep` leaves the rows held shown until the first page lands (a
    // reload of the same choices); otherwise they go at once. True when the page landed; false
    // when it went stale or `owner`, which holds this list, closed. A failure throws and keeps
    // the rows held.
    QCoro::Task<bool> readFirst(QObject *owner, Reader reader, bool keep)
    {
        QPointer<QObject> alive(owner);
        const quint64 ticket = m_first.start();
        m_reader = reader;
        m_readingMore = false;
        m_readingFirst = true;
        if (!keep) {
            m_rows.clear();
            m_next.reset();
        }
        RowPage<Row> page;
        try {
            page = co_await reader(std::nullopt);
        } catch (...) {
            if (alive && m_first.isLatest(ticket))
                m_readingFirst = false;
            throw;
        }
        if (!alive || !m_first.isLatest(ticket))
            co_return false;
        m_readingFirst = false;
        m_rows = std::move(page.rows);
        m_next = page.next;
        co_return true;
    }

    // The next page added after the rows held. False when nothing was added: no page left, one
    // already on its way, a first read going on, a failure, a stale answer or `owner` closed.
    QCoro::Task<bool> readMore(QObject *owner)
    {
        if (!m_next || m_readingMore || m_readingFirst || !m_reader)
            co_return false;
        QPointer<QObject> alive(owner);
        const quint64 ticket = m_first.latest();
        const PageCursor after = *m_next;
        m_readingMore = true;
        RowPage<Row> page;
        try {
            page = co_await m_reader(after);
        } catch (...) {
            if (alive && m_first.isLatest(ticket))
                m_readingMore = false;
            co_return false;
        }
        if (!alive || !m_first.isLatest(ticket))
            co_return false;
        // Free before the rows land: the list they grow may ask for the next page at once.
        m_readingMore = false;
        m_next = page.next;
        for (Row &row : page.rows) {
            const bool held = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                          [&row](const Row &h) { return h.id() == row.id(); });
            if (!held)
                m_rows.append(std::move(row));
        }
        co_return true;
    }

private:
    QList<Row> m_rows;
    std::optional<PageCursor> m_next;
    Reader m_reader;
    kit::LatestLoad m_first;
    bool m_readingFirst = false;
    bool m_readingMore = false;
};
