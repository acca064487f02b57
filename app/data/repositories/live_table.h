#pragma once

#include <QString>

#include <utility>

// The changes of one table that a realtime channel follows, as the table's repository names them.
// Controllers open, keep and close the channels; repositories only name what they follow.
struct LiveTable
{
    // The channel's topic.
    QString topic;
    QString table;
    // "*", "INSERT", "UPDATE" or "DELETE".
    QString event;
    // "column=eq.value"; empty for every row.
    QString filter;

    // The rows of `table` whose `column` equals `value`.
    static LiveTable where(QString topic, QString table, QString event, const QString &column,
                           const QString &value)
    {
        return {std::move(topic), std::move(table), std::move(event), column + QStringLiteral("=eq.") + value};
    }
};
