#include "presentation/controllers/shop/changed_rows.h"

#include "kit/guard.h"

#include <QCoroTimer>

#include <chrono>

QCoro::Task<> readChangedRows(QObject *owner, ChangedRows *rows,
                              std::function<QCoro::Task<>(QStringList)> read)
{
    const kit::Guard self(owner);
    rows->reading = true;
    // One turn of the event loop: the rest of a burst (the lines and debt of one sale) comes with
    // the first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    while (self && !rows->ids.isEmpty()) {
        // A row changed again while it was read is read once more on the next round.
        QStringList batch;
        for (auto it = rows->ids.begin(); it != rows->ids.end() && batch.size() < 100;) {
            batch.append(*it);
            it = rows->ids.erase(it);
        }
        try {
            co_await read(batch);
        } catch (...) {
            // Lost changes come back with the next full read.
        }
    }
    if (self)
        rows->reading = false;
}
