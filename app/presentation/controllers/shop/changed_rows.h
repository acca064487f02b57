#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Row ids a list saw change live, waiting to be read again by one reader a burst at a time.
struct ChangedRows
{
    QSet<QString> ids;
    bool reading = false;

    // Queues the ids (empty ones are no row); answers whether a reader must start.
    bool add(const QStringList &changed)
    {
        for (const QString &id : changed) {
            if (!id.isEmpty())
                ids.insert(id);
        }
        return !ids.isEmpty() && !reading;
    }
};

// Reads again with `read` the rows waiting in `rows`, a burst at a time, while `owner` (which holds
// `rows`) lives. A failed read is dropped: lost changes come back with the next full read.
QCoro::Task<> readChangedRows(QObject *owner, ChangedRows *rows,
                              std::function<QCoro::Task<>(QStringList)> read);
