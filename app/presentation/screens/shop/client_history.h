#pragma once

#include "core/utils/date_range.h"
#include "presentation/widgets/common/activity_log_entry.h"

#include <QList>
#include <QWidget>

#include <optional>

class ActivityLogList;
class ActivityLogSummary;
class QAbstractScrollArea;
class QLabel;
class QStackedWidget;
class ReadFailureNote;

// The client's journal: its title, the period chips, then a spinner while loading, the entries
// of the period with their totals, or "none". The page gives the entries; the period is chosen
// here. After a failed read it says so above the entries read before (in place of "none" when
// none was ever read) until a read succeeds.
class ClientHistory : public QWidget
{
    Q_OBJECT
public:
    explicit ClientHistory(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    const QList<ActivityLogEntry> &entries() const { return m_entries; }
    void setEntries(QList<ActivityLogEntry> entries);
    bool isFailed() const { return m_failed; }
    void setFailed(bool failed);
    void setRange(const std::optional<DateRange> &range);
    // Rows are built only where `page`, the scroll the journal lies in, shows them.
    void followScroll(QAbstractScrollArea *page);

    // Loading, the entries, none.
    QStackedWidget *pages() const { return m_pages; }
    ActivityLogSummary *summary() const { return m_summary; }
    ActivityLogList *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    ReadFailureNote *failureNote() const { return m_failure; }

signals:
    // The note's button: the page reads the journal again.
    void tryAgainAsked();

private:
    void refresh();

    bool m_loading = true;
    bool m_failed = false;
    // Whether entries were ever given: before that there is nothing to keep showing.
    bool m_read = false;
    QList<ActivityLogEntry> m_entries;
    std::optional<DateRange> m_range;

    QStackedWidget *m_pages = nullptr;
    ActivityLogSummary *m_summary = nullptr;
    ActivityLogList *m_list = nullptr;
    QLabel *m_empty = nullptr;
    ReadFailureNote *m_failure = nullptr;
};
