#include "kit/lazy_list.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace kit {

LazyList::LazyList(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(48);
}

void LazyList::setRowBuilder(RowBuilder builder)
{
    m_builder = std::move(builder);
    reload();
}

void LazyList::setRowCount(int count)
{
    count = std::max(0, count);
    // Heights already measured stay as estimates; each row is measured again when rebuilt.
    m_heights.resize(size_t(count), m_estimate);
    m_offsetsDirty = true;
    dropAll();
    relayout();
}

void LazyList::appendRows(int count)
{
    if (count <= 0)
        return;
    m_heights.resize(m_heights.size() + size_t(count), m_estimate);
    m_offsetsDirty = true;
    // The view stays where it is, even at the end: rows read in below are not followed down.
    m_holdPosition = true;
    relayout();
    m_holdPosition = false;
}

void LazyList::reload()
{
    dropAll();
    relayout();
}

void LazyList::reloadRow(int row)
{
    if (m_built.count(row)) {
        dropRow(row);
        relayout();
    }
}

void LazyList::setSpacing(int spacing)
{
    m_spacing = std::max(0, spacing);
    m_offsetsDirty = true;
    relayout();
}

void LazyList::setPadding(const QMargins &padding)
{
    m_padding = padding;
    m_offsetsDirty = true;
    reload(); // the row width may change
}

void LazyList::setEstimatedRowHeight(int height)
{
    m_estimate = std::max(1, height);
}

void LazyList::setCacheExtent(int pixels)
{
    m_cacheExtent = std::max(0, pixels);
    relayout();
}

void LazyList::setEmptyView(QWidget *view)
{
    delete m_emptyView.data();
    m_emptyView = view;
    if (view)
        view->setParent(viewport());
    relayout();
}

QWidget *LazyList::rowWidget(int row) const
{
    auto it = m_built.find(row);
    return it == m_built.end() ? nullptr : it->second;
}

int LazyList::rowWidth() const
{
    return std::max(0, viewport()->width() - m_padding.left() - m_padding.right());
}

void LazyList::ensureOffsets()
{
    if (!m_offsetsDirty && m_offsets.size() == m_heights.size() + 1)
        return;
    m_offsets.resize(m_heights.size() + 1);
    qint64 y = m_padding.top();
    for (size_t i = 0; i < m_heights.size(); ++i) {
        m_offsets[i] = y;
        y += m_heights[i] + (i + 1 < m_heights.size() ? m_spacing : 0);
    }
    m_offsets[m_heights.size()] = y;
    m_offsetsDirty = false;
}

int LazyList::contentHeight() const
{
    const_cast<LazyList *>(this)->ensureOffsets();
    return int(m_offsets.back() + m_padding.bottom());
}

int LazyList::rowAt(int y)
{
    ensureOffsets();
    if (m_heights.empty())
        return -1;
    // The last row whose top is at or above y.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, qint64(y));
    return std::max(0, int(it - m_offsets.begin()) - 1);
}

int LazyList::measure(QWidget *row, int width) const
{
    if (row->hasHeightForWidth())
        return std::max(0, row->heightForWidth(width));
    const QSize hint = row->sizeHint().expandedTo(row->minimumSize()).boundedTo(row->maximumSize());
    return std::max(0, hint.height());
}

void LazyList::dropRow(int row)
{
    auto it = m_built.find(row);
    if (it == m_built.end())
        return;
    QWidget *widget = it->second;
    m_built.erase(it);
    widget->removeEventFilter(this);
    widget->hide();
    // Later: the row may be the one whose click led here.
    widget->deleteLater();
}

void LazyList::dropAll()
{
    while (!m_built.empty())
        dropRow(m_built.begin()->first);
}

void LazyList::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Following a page, the list is as tall as its content: there is nothing to scroll.
    bar->setRange(0, followsScroll() ? 0 : std::max(0, contentHeight() - viewport()->height()));
}

void LazyList::followScroll(QAbstractScrollArea *page)
{
    m_pageView = page ? page->viewport() : nullptr;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (page) {
        connect(page->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
        m_pageView->installEventFilter(this);
    }
    updateGeometry();
    relayout();
}

QSize LazyList::sizeHint() const
{
    const QSize base = QAbstractScrollArea::sizeHint();
    return followsScroll() ? QSize(base.width(), contentHeight()) : base;
}

QSize LazyList::minimumSizeHint() const
{
    const QSize base = QAbstractScrollArea::minimumSizeHint();
    return followsScroll() ? QSize(base.width(), contentHeight()) : base;
}

std::pair<int, int> LazyList::shownBand(int value) const
{
    if (const QWidget *pageView = m_pageView.data()) {
        if (pageView->isAncestorOf(viewport())) {
            const int top = viewport()->mapFrom(pageView, QPoint(0, 0)).y();
            return {top, top + pageView->height()};
        }
    }
    return {value, value + viewport()->height()};
}

void LazyList::relayout()
{
    if (m_inLayout)
        return;
    // A list on a page not shown (another tab) builds its rows when that page is shown: a screen
    // with several lists builds only the one in view.
    for (const QWidget *w = this; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden()) {
            m_layoutDeferred = true;
            return;
        }
    }
    m_layoutDeferred = false;
    m_inLayout = true;
    // Built rows are measured on every pass, so a new width re-measures them.
    const int width = rowWidth();
    if (m_emptyView) {
        m_emptyView->setGeometry(viewport()->rect());
        m_emptyView->setVisible(m_heights.empty());
    }

    // A few passes: measuring rows may move the rows after them (and the scroll range).
    for (int pass = 0; pass < 4; ++pass) {
        // A list scrolled to its end stays there while rows turn out taller or shorter.
        QScrollBar *bar = verticalScrollBar();
        const bool atEnd = !m_holdPosition && bar->maximum() > 0 && bar->value() == bar->maximum();
        updateScrollRange();
        if (atEnd)
            bar->setValue(bar->maximum());
        const int value = verticalScrollBar()->value();
        const auto [shownTop, shownBottom] = shownBand(value);
        m_laidBand = {shownTop, shownBottom};
        const int top = shownTop - m_cacheExtent;
        const int bottom = shownBottom + m_cacheExtent;
        int first = rowAt(std::max(0, top));
        int last = first - 1;
        bool moved = false;
        if (first >= 0) {
            for (int row = first; row < rowCount() && m_offsets[size_t(row)] < bottom; ++row) {
                QWidget *widget = rowWidget(row);
                if (!widget && m_builder) {
                    widget = m_builder(row);
                    if (!widget)
                        continue;
                    ++m_buildCount;
                    widget->setParent(viewport());
                    widget->installEventFilter(this);
                    m_built[row] = widget;
                }
                if (!widget)
                    continue;
                last = row;
                const int height = measure(widget, width);
                if (height != m_heights[size_t(row)]) {
                    m_heights[size_t(row)] = height;
                    m_offsetsDirty = true;
                    ensureOffsets();
                    moved = true;
                }
            }
        }
        // Rows that left the window go away.
        for (auto it = m_built.begin(); it != m_built.end();) {
            const int row = it->first;
            ++it;
            if (row < first || row > last)
                dropRow(row);
        }
        const int x = isRightToLeft() ? m_padding.right() : m_padding.left();
        for (const auto &[row, widget] : m_built) {
            widget->setGeometry(x, int(m_offsets[size_t(row)] - value), width, m_heights[size_t(row)]);
            widget->show();
        }
        if (!moved)
            break;
    }
    m_inLayout = false;
    // Rows measured anew change the height the page gives the list.
    if (followsScroll() && contentHeight() != m_reportedHeight) {
        m_reportedHeight = contentHeight();
        updateGeometry();
    }
    // Built rows reach into the last few: whoever pages the rows in reads the next page.
    const int lastBuilt = m_built.empty() ? -1 : m_built.rbegin()->first;
    if (lastBuilt >= 0 && lastBuilt >= rowCount() - 1 - m_nearEndRows)
        emit nearEnd();
}

void LazyList::scrollToRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    ensureOffsets();
    updateScrollRange();
    verticalScrollBar()->setValue(int(m_offsets[size_t(row)]));
    relayout();
}

void LazyList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LazyList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_layoutDeferred)
        relayout();
}

void LazyList::scrollContentsBy(int, int)
{
    // Rows are placed, not scrolled as pixels.
    relayout();
}

void LazyList::wheelEvent(QWheelEvent *event)
{
    if (followsScroll()) {
        event->ignore(); // the page scrolls
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool LazyList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageView.data() && m_pageView && event->type() == QEvent::Resize)
        relayout();
    // A built row that changed its size hint is measured again, once for all rows that asked.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() && !m_relayoutPending) {
        m_relayoutPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_relayoutPending = false;
                relayout();
            },
            Qt::QueuedConnection);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool LazyList::viewportEvent(QEvent *event)
{
    // Following a page, the list learns that it moved on screen (the page scrolled, or what is above
    // it grew) when it is painted at a new place: the rows of the new band are built then.
    if (followsScroll() && event->type() == QEvent::Paint && shownBand(0) != m_laidBand && !m_relayoutPending) {
        m_relayoutPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_relayoutPending = false;
                relayout();
            },
            Qt::QueuedConnection);
    }
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace kit
