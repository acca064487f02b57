#pragma once

#include "presentation/widgets/common/activity_log_entry.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <vector>

class AppLocalizations;
class QAbstractScrollArea;

namespace kit {
class LazyList;
}

// The dealings between a shop and a customer as a dated log: the entries in the given order
// (newest first), a day header before the first entry and at every change of calendar day, in a
// lazy list inside a pull-to-refresh frame whose pull runs `onRefresh`.
class ActivityLogList : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityLogList(QList<ActivityLogEntry> entries = {}, PullToRefresh::Action onRefresh = {},
                             QWidget *parent = nullptr);

    const QList<ActivityLogEntry> &entries() const { return m_entries; }
    void setEntries(QList<ActivityLogEntry> entries);
    void setOnRefresh(PullToRefresh::Action onRefresh);
    // Shown whole inside `page`, which scrolls (and pulls to refresh) for it; rows are still built
    // only where the page shows them.
    void followScroll(QAbstractScrollArea *page);

    kit::LazyList *list() const { return m_list; }
    PullToRefresh *refreshFrame() const { return m_frame; }

    // The rows shown: a header (entry is the first entry of its day) or the tile of an entry.
    struct Row
    {
        int entry;
        bool header;
    };
    const std::vector<Row> &rows() const { return m_rows; }

    // "اليوم" / "Aujourd'hui" for today's local date on the kit clock, "أمس" / "Hier" for the date
    // 86,400 seconds before today's midnight, else day/month/year without zero padding.
    static QString dayLabel(const QDate &day, const AppLocalizations &l10n);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildRow(int row);

    QList<ActivityLogEntry> m_entries;
    std::vector<Row> m_rows;
    kit::LazyList *m_list;
    PullToRefresh *m_frame;
};
