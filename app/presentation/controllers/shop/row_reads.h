#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

// Keeps a list's reads of single rows in order with each other and with its full reads. Answers
// arrive in any order: a row read before a newer read or a removal of the same row started is not
// stored, and rows touched while a full read is on its way are read again once it has landed,
// since its answer may predate them.
class RowReads
{
public:
    // A read of `ids` starts; answers its mark.
    quint64 start(const QStringList &ids)
    {
        const quint64 mark = ++m_last;
        for (const QString &id : ids) {
            m_marks.insert(id, mark);
            touch(id);
        }
        return mark;
    }
    // Whether the read `mark` is still the newest word on `id`; it is forgotten either way.
    bool claim(const QString &id, quint64 mark)
    {
        const auto found = m_marks.constFind(id);
        if (found == m_marks.cend() || *found != mark)
            return false;
        m_marks.erase(found);
        return true;
    }
    // The read `mark` ended without storing: its marks go.
    void drop(const QStringList &ids, quint64 mark)
    {
        for (const QString &id : ids)
            claim(id, mark);
    }
    // The row was removed in place: a read of it still on its way must not bring it back.
    void removed(const QString &id)
    {
        if (m_marks.contains(id))
            m_marks.insert(id, ++m_last);
        touch(id);
    }

    void fullReadStarted() { ++m_fullReads; }
    // Answers the rows to read again, once no full read is on its way.
    QStringList fullReadEnded()
    {
        if (--m_fullReads > 0)
            return {};
        QStringList again(m_touched.cbegin(), m_touched.cend());
        m_touched.clear();
        return again;
    }

private:
    void touch(const QString &id)
    {
        if (m_fullReads > 0)
            m_touched.insert(id);
    }

    QHash<QString, quint64> m_marks;
    quint64 m_last = 0;
    int m_fullReads = 0;
    QSet<QString> m_touched;
};

// Makes `rows` hold, for each of `ids` that `reads` still lets the read `mark` store, what a full
// read would: the row found in place (moved where `newer` puts it if its order key changed), or
// nothing. Answers whether a row not held before was added.
template<typename Row, typename IdOf, typename Newer>
bool mergeRead(QList<Row> &rows, const QStringList &ids, const QList<Row> &found, RowReads &reads,
               quint64 mark, IdOf idOf, Newer newer)
{
    bool added = false;
    for (const QString &id : ids) {
        if (!reads.claim(id, mark))
            continue; // a newer read or a removal has the last word
        const auto read =
            std::find_if(found.cbegin(), found.cend(), [&](const Row &r) { return idOf(r) == id; });
        const auto held = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return idOf(r) == id; });
        const bool wasHeld = held != rows.end();
        if (wasHeld && read != found.cend() && !newer(*read, *held) && !newer(*held, *read)) {
            *held = *read;
            continue;
        }
        if (wasHeld)
            rows.erase(held);
        if (read == found.cend())
            continue;
        // After the rows as new as it: where the full read's order puts it.
        rows.insert(std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return newer(*read, r); }),
                    *read);
        added = added || !wasHeld;
    }
    return added;
}
