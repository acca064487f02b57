#pragma once

#include "core/utils/date_range.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BackHeader;
class CollapsibleSection;
class DateRangeFilter;
class QColor;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ShopController;
namespace kit {
class LazyList;
}

// The frame of the shop's money record screens (expenses, losses): a header with an archive toggle
// and an add button, a spinner while loading, one period filter for the screen's life, a total
// banner over a breakdown, and the flows every record shares (add or edit, archive, undo). Each
// change of view or period works on the records loaded once; only writes and pull-to-refresh
// reload.
class MoneyRecordsScreen : public QWidget
{
    Q_OBJECT
public:
    ~MoneyRecordsScreen() override;

    bool isLoading() const { return m_loading; }
    bool showsArchived() const { return m_archived; }
    void setShowArchived(bool archived);
    void setRange(const std::optional<DateRange> &range);

    BackHeader *header() const { return m_header; }
    QToolButton *archiveToggle() const { return m_archiveToggle; }
    QToolButton *addButton() const { return m_addButton; }
    DateRangeFilter *dateFilter() const { return m_filter; }
    CollapsibleSection *breakdown() const { return m_breakdown; }

    QCoro::Task<> load();

protected:
    // What tells one kind of record screen from the other.
    struct Kind
    {
        QString objectName;
        QString namePrefix; // of the header buttons' object names
        QString helpKey;
        QString title;
        QString archivedTitle;
        char16_t archivedIcon; // the toggle's glyph while the archive shows
        std::function<void()> add;
    };

    MoneyRecordsScreen(const Kind &kind, QWidget *parent);

    // Loads the records into the subclass's list; a failure throws and keeps the list as it was.
    virtual QCoro::Task<> fetch() = 0;
    // Shows the loaded records for the period and the archive side in force.
    virtual void rebuild() = 0;

    // The content column under the header, for the subclass to fill (the filter included).
    QVBoxLayout *column() const { return m_column; }
    // The total banner over the breakdown's place, with the side margins of the screen.
    QVBoxLayout *bannerBlock(const QString &title, QLabel *total, const QColor &colour,
                             const QString &bannerName);
    // Replaces the breakdown by `section` (none hides it), keeping it open if it was.
    void setBreakdown(CollapsibleSection *section);

    static kit::LazyList *makeList(const QString &name, int estimatedRowHeight);
    static QLabel *makeEmptyLabel(const QString &name);
    // The list page (index 0) and the empty text (index 1).
    static QStackedWidget *listStack(QWidget *list, QLabel *empty);

    // The records of the period summed with `value`, and those of the archive side shown.
    template<typename Record, typename Value>
    double splitShown(const QList<Record> &period, QList<Record> &shown, Value value) const
    {
        shown.clear();
        double total = 0;
        for (const Record &record : period) {
            total += value(record);
            if (record.isArchived() == m_archived)
                shown.append(record);
        }
        return total;
    }

    // After a form: says so and reloads when it saved.
    QCoro::Task<> reloadWhenSaved(QCoro::Task<bool> form);
    // Runs a write, says why when it fails, else reloads; true when done and the screen still open.
    QCoro::Task<bool> writeThenReload(std::function<QCoro::Task<>()> write);
    // Archives or restores a record, then reloads and says which.
    QCoro::Task<> archiveRecord(bool archiving, std::function<QCoro::Task<>()> write);
    // Asks before deleting a record for good, then reloads and says `done`.
    QCoro::Task<> undoRecord(QString title, QString text, std::function<QCoro::Task<>()> write, QString done);

    QPointer<ShopController> m_controller;
    bool m_archived = false;
    std::optional<DateRange> m_range;

private:
    void setLoading(bool loading);

    Kind m_kind;
    bool m_loading = true;
    BackHeader *m_header;
    QToolButton *m_archiveToggle;
    QToolButton *m_addButton;
    QStackedWidget *m_body;
    QVBoxLayout *m_column;
    DateRangeFilter *m_filter;
    QVBoxLayout *m_breakdownBox = nullptr;
    CollapsibleSection *m_breakdown = nullptr;
};
