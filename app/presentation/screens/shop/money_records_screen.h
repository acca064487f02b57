#pragma once

#include "core/utils/date_range.h"
#include "presentation/screens/shop/record_pages.h"

#include "kit/lazy_list.h"
#include "kit/spawn.h"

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

// The frame of the shop's money record screens (expenses, losses): a header with an archive toggle
// and an add button, a spinner while loading, one period filter for the screen's life, a total
// banner over a breakdown, and the flows every record shares (add or edit, archive, undo). The
// lists are read a page at a time and the figures summed by the backend: a change of archive side
// reads the lists' first pages again, a change of period the figures too; writes and
// pull-to-refresh reload everything under the spinner.
class MoneyRecordsScreen : public QWidget
{
    Q_OBJECT
public:
    ~MoneyRecordsScreen() override;

    bool isLoading() const { return m_loading; }
    // Figures or first pages for a new archive side or period are on their way.
    bool isReading() const { return m_reading > 0; }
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

    MoneyRecordsScreen(ShopController &controller, const Kind &kind, QWidget *parent);

    // Reads the first pages of the lists for the period and the archive side in force, and with
    // `sums` the period's figures. `keep`: the choices did not change, so what is shown stays
    // until the answers land. A failure throws once every read ended.
    virtual QCoro::Task<> fetch(bool sums, bool keep) = 0;
    // Shows what was read.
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

    // Reads the next page of `pages` when `list`, which shows their rows last, nears its end; the
    // rows added are added below without moving the view.
    template<typename Row> void readMoreAtEnd(kit::LazyList *list, RecordPages<Row> *pages)
    {
        connect(list, &kit::LazyList::nearEnd, this, [this, list, pages] {
            if (m_loading || pages->readingFirst() || !pages->hasMore())
                return;
            kit::spawn(
                [](QPointer<MoneyRecordsScreen> self, kit::LazyList *list,
                   RecordPages<Row> *pages) -> QCoro::Task<> {
                    const qsizetype before = pages->rows().size();
                    if (co_await pages->readMore(self) && self && pages->rows().size() > before)
                        list->appendRows(int(pages->rows().size() - before));
                }(this, list, pages),
                "more records");
        });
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
    // Reads again for new choices, without the spinner; a failure is said.
    QCoro::Task<> reread(bool sums);

    Kind m_kind;
    bool m_loading = true;
    int m_reading = 0;
    BackHeader *m_header;
    QToolButton *m_archiveToggle;
    QToolButton *m_addButton;
    QStackedWidget *m_body;
    QVBoxLayout *m_column;
    DateRangeFilter *m_filter;
    QVBoxLayout *m_breakdownBox = nullptr;
    CollapsibleSection *m_breakdown = nullptr;
};
