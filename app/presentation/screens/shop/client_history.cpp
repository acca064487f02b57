/*
 * Shows a client's journal below a date filter, as a summary and a list, with a spinner, an empty
 * note and a failure note for the other states. The setters store their value and call refresh,
 * which works out from the stored state what is visible. All entries stay in m_entries, so a new
 * range filters them again without another read. While loading, refresh stops at the spinner, so
 * the caller has to finish with setLoading(false) to get the entries drawn.
 */
#include "presentation/screens/shop/client_history.h"

#include "l10n/texts_shop.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/read_failure_note.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The height of the spinner's and the empty note's pages.
constexpr int kClientHistoryNoteHeight = 120;

// These are the stack's page indexes, 0 to 2, and must follow the order in which the constructor
// adds the pages.
enum ClientHistoryPage { clientHistoryLoading, clientHistoryEntries, clientHistoryNone };

} // namespace

ClientHistory::ClientHistory(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *head = new QWidget;
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 0, 16, 0);
    headColumn->setSpacing(8);
    headColumn->addWidget(CustomerBookParts::historyTitle());
    headColumn->addWidget(
        new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); }));
    m_failure = new ReadFailureNote(Texts::customerLogUnavailable());
    connect(m_failure, &ReadFailureNote::tryAgainAsked, this, &ClientHistory::tryAgainAsked);
    headColumn->addWidget(m_failure);
    column->addWidget(head);

    m_pages = CustomerBookParts::fittedStack();
    m_pages->setObjectName(QStringLiteral("clientHistory"));
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 0, 16, 0);
    contentColumn->setSpacing(6);
    m_summary = new ActivityLogSummary;
    contentColumn->addWidget(m_summary);
    m_list = new ActivityLogList;
    contentColumn->addWidget(m_list);
    m_empty = CustomerBookParts::emptyHistory(QStringLiteral("clientHistoryEmpty"));
    m_empty->setMinimumHeight(kClientHistoryNoteHeight);
    QWidget *spinner = CustomerBookParts::spinnerPage();
    spinner->setMinimumHeight(kClientHistoryNoteHeight);
    m_pages->addWidget(spinner);
    m_pages->addWidget(content);
    m_pages->addWidget(m_empty);
    column->addWidget(m_pages);
    // Comes last, because refresh uses the failure note, the stack, the summary and the list.
    refresh();
}

void ClientHistory::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

void ClientHistory::setEntries(QList<ActivityLogEntry> entries)
{
    m_entries = std::move(entries);
    // Stays true from then on, so a later failed read still leaves the earlier entries on show.
    m_read = true;
    refresh();
}

void ClientHistory::setFailed(bool failed)
{
    m_failed = failed;
    refresh();
}

void ClientHistory::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    refresh();
}

void ClientHistory::followScroll(QAbstractScrollArea *page)
{
    m_list->followScroll(page);
}

void ClientHistory::refresh()
{
    // While a read runs the spinner stands for the note.
    m_failure->setVisible(m_failed && !m_loading);
    // The stack is hidden only when a read failed and none has ever succeeded; the failure note
    // then stands alone, without an empty note claiming there is no history.
    m_pages->setVisible(m_loading || m_read || !m_failed);
    if (m_loading) {
        m_pages->setCurrentIndex(clientHistoryLoading);
        return;
    }
    QList<ActivityLogEntry> shown;
    for (const ActivityLogEntry &entry : m_entries) {
        if (dateInRange(entry.at, m_range))
            shown.append(entry);
    }
    // With ten entries and three in range, the summary and the list both get those three. With
    // none in range they keep their old content, out of sight behind the empty note.
    if (shown.isEmpty()) {
        m_pages->setCurrentIndex(clientHistoryNone);
        return;
    }
    m_summary->setEntries(shown);
    m_list->setEntries(shown);
    m_pages->setCurrentIndex(clientHistoryEntries);
}
