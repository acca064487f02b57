#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Where the next page of a newest-first list starts: the last row's time exactly as the backend
// wrote it (to the microsecond, which a QDateTime would round) and its id, the tie-breaker. A list
// ordered by a calendar day first (expenses, losses) keeps that day too.
struct PageCursor
{
    QString createdAt;
    QString id;
    QString day;

    // The cursor after `rows`, or none when the page came back short (the list ended). `dayColumn`
    // names the day the list is ordered by first, if any.
    static std::optional<PageCursor> after(const QJsonArray &rows, int limit, const QString &dayColumn = {});
    // Adds the page's arguments of a page procedure: the cursor (none for the first page), the size;
    // `withDay` for the procedures of lists ordered by a day first.
    static void addTo(QJsonObject &params, const std::optional<PageCursor> &cursor, int limit,
                      bool withDay = false);

    friend bool operator==(const PageCursor &, const PageCursor &) = default;
};

// One page of rows, newest first, and where the next one starts (none: this was the last).
template<typename Row> struct RowPage
{
    QList<Row> rows;
    std::optional<PageCursor> next;
};

// Rows a page holds when the caller does not say.
constexpr int kRowPageSize = 50;
