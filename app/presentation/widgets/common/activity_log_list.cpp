/*
 * Turns a list of entries into day headers and tiles that a lazy list builds on demand. setEntries
 * flattens the entries into m_rows, and buildRow later uses a row index to find the entry and
 * whether a header or a tile is wanted. m_entries and m_rows therefore have to change together.
 * Grouping and header labels both work with local dates, so they agree on where a day ends.
 */
#include "presentation/widgets/common/activity_log_list.h"

#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/activity_log_tile.h"

#include <kit/clock.h>
#include <kit/lazy_list.h>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The object names tie the header to rules in ActivityLogTile::styleSheet(), which also give the
// rule its one-pixel height.
QWidget *dayHeader(const QString &label)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("activityDayHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 8, 4, 0);
    row->setSpacing(8);
    auto *text = new QLabel(label, header);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("activityDay"));
    row->addWidget(text);
    auto *rule = new QFrame(header);
    rule->setObjectName(QStringLiteral("activityDayRule"));
    row->addWidget(rule, 1, Qt::AlignVCenter);
    return header;
}

} // namespace

ActivityLogList::ActivityLogList(QList<ActivityLogEntry> entries, PullToRefresh::Action onRefresh,
                                 QWidget *parent)
    : QWidget(parent), m_list(new kit::LazyList)
{
    setStyleSheet(ActivityLogTile::styleSheet());
    m_list->setPadding(QMargins(12, 8, 12, 16));
    m_list->setSpacing(8);
    m_list->setEstimatedRowHeight(64);
    // The page shows through between the cards.
    m_list->viewport()->setAutoFillBackground(false);
    // Qt style sheets write the :: of a namespaced class as --.
    m_list->setStyleSheet(QStringLiteral("kit--LazyList { background: transparent; }"));
    m_frame = new PullToRefresh(m_list, std::move(onRefresh), this);
    m_frame->setIndicatorColor(AppTheme::accent());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // Set before setEntries announces rows, so that the list has a builder by then.
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    setEntries(std::move(entries));
}

void ActivityLogList::setEntries(QList<ActivityLogEntry> entries)
{
    m_entries = std::move(entries);
    m_rows.clear();
    // At worst every entry starts a new day and needs two rows.
    m_rows.reserve(size_t(m_entries.size()) * 2);
    QDate previous;
    // Two entries of one day and a third of another give header 0, tile 0, tile 1, header 2, tile
    // 2: five rows from three entries. Only neighbours are compared, so the same day gets a second
    // header if its entries are not adjacent.
    for (int i = 0; i < m_entries.size(); ++i) {
        const QDate day = m_entries[i].at.toLocalTime().date();
        // An entry without a valid time has a null date, equal to the initial previous, so the
        // first entry needs its own test to get a header.
        if (i == 0 || day != previous)
            m_rows.push_back({i, true});
        m_rows.push_back({i, false});
        previous = day;
    }
    // Comes last, because buildRow reads the entries and rows filled above.
    m_list->setRowCount(int(m_rows.size()));
}

void ActivityLogList::setOnRefresh(PullToRefresh::Action onRefresh)
{
    m_frame->setOnRefresh(std::move(onRefresh));
}

void ActivityLogList::followScroll(QAbstractScrollArea *page)
{
    m_frame->setOnRefresh({});
    m_list->followScroll(page);
    // A fixed vertical policy holds both widgets to the height of their size hint.
    m_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget *ActivityLogList::buildRow(int row)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    const Row &r = m_rows[size_t(row)];
    const ActivityLogEntry &entry = m_entries[r.entry];
    if (r.header)
        return dayHeader(dayLabel(entry.at.toLocalTime().date(), AppLocalizations::of(this)));
    return new ActivityLogTile(entry);
}

QString ActivityLogList::dayLabel(const QDate &day, const AppLocalizations &l10n)
{
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    if (day == today)
        return Texts::today(l10n);
    const QDate yesterday = QDateTime(today, QTime(0, 0)).addSecs(-86'400).date();
    if (day == yesterday)
        return Texts::yesterday(l10n);
    return Fmt::day(day);
}

void ActivityLogList::changeEvent(QEvent *event)
{
    // Day headers hold text translated when they were built, so a new language needs new rows.
    if (event->type() == QEvent::LanguageChange)
        m_list->reload();
    QWidget::changeEvent(event);
}
