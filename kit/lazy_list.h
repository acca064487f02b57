#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QMargins>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kit {

// A vertical list that builds row widgets only for the rows in view (plus a margin above and
// below), so a list of thousands of rows opens as fast as a short one. Rows may differ in
// height: a row is measured when it is built and estimated until then.
class LazyList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Makes the widget of one row; the list owns it and deletes it when it leaves the view.
    using RowBuilder = std::function<QWidget *(int row)>;

    explicit LazyList(QWidget *parent = nullptr);

    void setRowBuilder(RowBuilder builder);
    // The rows changed: sets their number and rebuilds the rows in view.
    void setRowCount(int count);
    int rowCount() const { return int(m_heights.size()); }
    // Rows added after the last: the rows built stay as they are.
    void appendRows(int count);
    // Rebuilds the rows in view (their data changed, their number did not).
    void reload();
    void reloadRow(int row);

    void setSpacing(int spacing);
    void setPadding(const QMargins &padding);
    void setEstimatedRowHeight(int height);
    // How far beyond the view rows are built in advance, in pixels, on each side.
    void setCacheExtent(int pixels);
    // Shown instead of rows while the list is empty (owned).
    void setEmptyView(QWidget *view);

    void scrollToRow(int row);
    // nearEnd() is emitted when a row within this many of the last is built (default 10).
    void setNearEndRows(int rows) { m_nearEndRows = rows; }

    // For a list inside a page that scrolls as a whole: the list asks for its full height, never
    // scrolls itself (the wheel goes on to the page), and builds only the rows that `page`, an
    // ancestor, shows in its viewport.
    void followScroll(QAbstractScrollArea *page);
    bool followsScroll() const { return !m_pageView.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The rows built reach near the last row: a list read in pages loads its next one. Emitted on
    // every layout while that holds, so the receiver ignores it while a page is on its way.
    void nearEnd();

public:
    QWidget *rowWidget(int row) const;
    int builtRowCount() const { return int(m_built.size()); }
    // Rows built since creation (tests and benchmarks check the laziness with it).
    int buildCount() const { return m_buildCount; }
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void relayout();
    void ensureOffsets();
    int rowAt(int y);
    int measure(QWidget *row, int width) const;
    void dropAll();
    void dropRow(int row);
    void updateScrollRange();
    int rowWidth() const;
    // The band of the content that is on screen: the list's own viewport, or the part of it the
    // page's viewport shows.
    std::pair<int, int> shownBand(int value) const;

    RowBuilder m_builder;
    std::vector<int> m_heights;
    std::vector<qint64> m_offsets; // top of each row, then the end
    bool m_offsetsDirty = true;
    std::map<int, QWidget *> m_built;
    QPointer<QWidget> m_emptyView;
    // The viewport of the page followed (a plain widget: it may be met while the page is being
    // destroyed).
    QPointer<QWidget> m_pageView;
    int m_reportedHeight = -1;
    // The band of the content laid out last, while following a page.
    std::pair<int, int> m_laidBand{-1, -1};
    QMargins m_padding;
    int m_spacing = 0;
    int m_estimate = 72;
    int m_cacheExtent = 250;
    int m_buildCount = 0;
    int m_nearEndRows = 10;
    bool m_inLayout = false;
    bool m_relayoutPending = false;
    bool m_holdPosition = false;
    // Laid out while on a hidden page: nothing was built, the next showing lays it out.
    bool m_layoutDeferred = false;
};

// Shows `after` in a list that showed `before` (rows with an id() and ==), rebuilding as little
// as it can: the rows that changed when the same rows stay in the same places; nothing of the
// rows held when rows were only added at the end, a page read in, which the view does not follow
// down; everything otherwise.
template<typename Row>
void showRows(LazyList *list, const QList<Row> &before, const QList<Row> &after)
{
    const qsizetype common = std::min(before.size(), after.size());
    bool sameRows = list->rowCount() == before.size();
    for (qsizetype row = 0; sameRows && row < common; ++row)
        sameRows = before.at(row).id() == after.at(row).id();
    if (!sameRows || after.size() < before.size()) {
        list->setRowCount(int(after.size()));
        return;
    }
    for (qsizetype row = 0; row < common; ++row) {
        if (!(before.at(row) == after.at(row)))
            list->reloadRow(int(row));
    }
    list->appendRows(int(after.size() - before.size()));
}

} // namespace kit
