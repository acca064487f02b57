#pragma once

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <map>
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
    // Rows added at the end (the next page of a paged list): the rows already built stay.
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
    // nearEnd() is emitted once the rows built reach within this many rows of the last one.
    void setNearEndRows(int rows);

    QWidget *rowWidget(int row) const;
    int builtRowCount() const { return int(m_built.size()); }
    // Rows built since creation (tests and benchmarks check the laziness with it).
    int buildCount() const { return m_buildCount; }
    int contentHeight() const;

signals:
    // The view came near the last row (a paged list loads its next page); emitted after every
    // layout pass that finds it so, so a listener ignores it while a load is running.
    void nearEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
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

    RowBuilder m_builder;
    std::vector<int> m_heights;
    std::vector<qint64> m_offsets; // top of each row, then the end
    bool m_offsetsDirty = true;
    std::map<int, QWidget *> m_built;
    QPointer<QWidget> m_emptyView;
    QMargins m_padding;
    int m_spacing = 0;
    int m_estimate = 72;
    int m_cacheExtent = 250;
    int m_buildCount = 0;
    int m_nearEndRows = 10;
    int m_lastBuilt = -1;
    bool m_inLayout = false;
    bool m_relayoutPending = false;
};

} // namespace kit
