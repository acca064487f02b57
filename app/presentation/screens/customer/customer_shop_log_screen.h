#pragma once

#include "core/utils/date_range.h"
#include "presentation/controllers/customer/customer_shop_log.h"
#include "presentation/widgets/common/activity_log_entry.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ActivityLogList;
class ActivityLogSummary;
class CustomerController;
class DateRangeFilter;
class QLabel;
class QStackedWidget;
class ReadFailureNote;
class Session;

// The customer's whole history with one shop as one time line (debt entries, order payments,
// orders and credit-book events), newest first, with a date filter and the period's totals.
// Pushed directly (open) with the session, the shop's id and name; it loads on open and on a pull,
// never on its own. A failed read is said above the entries read before, until a read succeeds.
class CustomerShopLogScreen : public QWidget
{
    Q_OBJECT
public:
    CustomerShopLogScreen(Session &session, QString shopId, QString shopName, QWidget *parent = nullptr);

    // Pushes the log of that shop; built again with the same session on a language switch.
    static void open(Session &session, const QString &shopId, const QString &shopName);

    const QString &shopId() const { return m_shopId; }
    bool isLoading() const { return m_loading; }
    bool isFailed() const { return m_failed; }
    const QList<ActivityLogEntry> &entries() const { return m_entries; }
    QList<ActivityLogEntry> visibleEntries() const;
    DateRangeFilter *dateFilter() const { return m_filter; }
    ActivityLogSummary *summary() const { return m_summary; }
    ActivityLogList *logList() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    ReadFailureNote *failureNote() const { return m_failure; }

    // The time line of a read, newest first, in the interface language.
    static QList<ActivityLogEntry> buildEntries(const CustomerShopLog &log);

private:
    QCoro::Task<> _load();

    void showEntries();

    QString m_shopId;
    QPointer<CustomerController> m_controller;
    bool m_loading = true;
    bool m_failed = false;
    // Whether the history was ever read: before that there is nothing to keep showing.
    bool m_read = false;
    QList<ActivityLogEntry> m_entries;
    std::optional<DateRange> m_range;
    QStackedWidget *m_body;
    QStackedWidget *m_content;
    DateRangeFilter *m_filter;
    ActivityLogSummary *m_summary;
    ActivityLogList *m_list;
    QLabel *m_empty;
    ReadFailureNote *m_failure;
};
