#pragma once
// The lists read a page at a time as their screen scrolls (conversations, repayment proofs): a
// live change is placed among the rows held instead of reading them all again.
#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

namespace page_rows {

// The pages' order: newest first by time, then by id.
template<typename Row> bool comesBefore(const Row &a, const Row &b)
{
    if (a.createdAt() != b.createdAt())
        return a.createdAt() > b.createdAt();
    return a.id() > b.id();
}

// Places `row` among `rows` in the pages' order. A row that was not held is left out when it
// falls past the last row held while pages remain: that page brings it. One that was held stays
// (it may have been the last row, which the next page starts after).
template<typename Row> void place(QList<Row> &rows, Row row, bool morePages, bool wasHeld)
{
    if (!wasHeld && morePages && !rows.isEmpty() && comesBefore(rows.last(), row))
        return;
    const auto at =
        std::find_if(rows.begin(), rows.end(), [&row](const Row &held) { return comesBefore(row, held); });
    rows.insert(at, std::move(row));
}

template<typename Row> qsizetype indexOfId(const QList<Row> &rows, const QString &id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&id](const Row &row) { return row.id() == id; });
    return it == rows.end() ? -1 : qsizetype(it - rows.begin());
}

} // namespace page_rows
