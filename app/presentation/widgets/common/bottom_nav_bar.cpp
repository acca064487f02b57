/*
 * Shows a row of self-painted cells and turns a tap on one into a route change. The constructor
 * makes a cell per entry; the first show runs build(), which compares the entries with the
 * router's current route, marks the match and queues markSeen(). A language change runs build()
 * again. The cells hold their own label, mark and badge state: a setter stores the value and asks
 * for a repaint, and paintEvent() draws the icon, the label and then at most one badge.
 */
#include "presentation/widgets/common/bottom_nav_bar.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int kIconSize = 24;
constexpr int kLabelGap = 3;
constexpr int kTopPadding = 9;

QColor navGrey()
{
    return AppTheme::inkFaint();
}

} // namespace

// The bar keeps a reference to the entries, not a copy, so the list must outlive the bar. It must
// not grow either: build() uses the same index for entries and cells, and the cells are made just
// here.
BottomNavBar::BottomNavBar(const QList<Entry> &entries, const QString &cellPrefix, QWidget *parent)
    : QFrame(parent), m_entries(entries)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        auto *cell = new NavIcon(m_entries[i].icon, this);
        cell->setObjectName(cellPrefix + QString::number(i));
        // The index is captured by value, so a cell keeps its own number after the loop has moved
        // on.
        connect(cell, &NavIcon::tapped, this, [this, i] { tap(i); });
        row->addWidget(cell, 1);
        m_cells.append(cell);
        cell->setLabel(label(i));
    }
    // Before the first show there is nothing to refresh, since build() sets the labels then.
    kit::Locale::instance().languageRx().subscribe(this, [this] {
        if (m_built)
            build();
    });
}

QString BottomNavBar::label(int index) const
{
    const Entry &entry = m_entries.at(index);
    return entry.label(AppLocalizations::of(this));
}

// The index must be in range here and in hasDot() and label(), which use at(); cell() gives null
// for a bad index instead.
QString BottomNavBar::badgeText(int index) const
{
    return m_cells.at(index)->badgeText();
}

bool BottomNavBar::hasDot(int index) const
{
    return m_cells.at(index)->hasDot();
}

void BottomNavBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A bar can be shown many times; the flag keeps later shows from building again.
    if (!m_built)
        build();
}

// Runs from showEvent() and not from the constructor, as markSeen() belongs to the derived class.
// The queued call has the bar as its context, so it is dropped if the bar is destroyed first.
void BottomNavBar::build()
{
    m_built = true;
    const QString route = kit::Router::instance().currentRoute();
    // Starting from -1 leaves no entry marked when the route is none of the bar's, and then a tap
    // on any entry navigates.
    m_current = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].route == route)
            m_current = i;
        m_cells[i]->setCurrent(i == m_current);
        m_cells[i]->setLabel(label(i));
    }
    // After the frame being built is drawn.
    QTimer::singleShot(0, this, [this] { markSeen(); });
}

// Leaves m_current as it is: the mark is set by build(), from the router's route.
void BottomNavBar::tap(int index)
{
    if (index == m_current)
        return;
    kit::navigate(kit::Router::instance().offNamed(m_entries[index].route), "bottom bar");
}

void BottomNavBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // A soft shadow and a thin line along the top edge.
    for (int i = 0; i < 4; ++i) {
        QColor shade = AppTheme::bottomBarShadow();
        shade.setAlpha(shade.alpha() - 2 * i);
        painter.fillRect(QRect(0, i, width(), 1), shade);
    }
    painter.fillRect(rect().adjusted(0, 1, 0, 0), AppTheme::white());
    painter.fillRect(QRect(0, 0, width(), 1), AppTheme::outline());
}

NavIcon::NavIcon(char16_t icon, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(10);
}

void NavIcon::setLabel(const QString &label)
{
    m_label = label;
    update();
}

void NavIcon::setCurrent(bool current)
{
    m_current = current;
    update();
}

// A count of 0 or less means no badge. update() merges several changes into one repaint.
void NavIcon::setCount(int count)
{
    m_count = count;
    update();
}

void NavIcon::setDot(bool dot)
{
    m_dot = dot;
    update();
}

QString NavIcon::badgeText() const
{
    return m_count > 0 ? Fmt::badge(m_count) : QString();
}

void NavIcon::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the cell that was pressed, so sliding off it before letting go
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void NavIcon::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_current ? AppTheme::accentStrong() : navGrey();
    // In a cell 80 wide the icon starts at x = 28 and spans y = 9 to 33; the label then starts at
    // 33 + 3 = 36, which leaves it 26 of the bar's 62.
    const QRectF icon((width() - kIconSize) / 2.0, kTopPadding, kIconSize, kIconSize);
    MaterialIcon::paint(painter, m_icon, icon, kIconSize, colour);

    QFont font(AppTheme::fontFamily());
    font.setPixelSize(AppStyle::px(TextSize::tiny));
    font.setWeight(m_current ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    // The glyph keeps the bright green; the small label takes its readable shade.
    painter.setPen(m_current ? AppTheme::accentText() : colour);
    const QRect text(2, int(icon.bottom()) + kLabelGap, width() - 4,
                     height() - int(icon.bottom()) - kLabelGap);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideRight, text.width()));

    // A count hides the dot when both are set.
    if (m_count > 0)
        _countBadge(painter, icon);
    else if (m_dot)
        _dot(painter, icon);
}

// Over the icon's top corner: 6 above its top and 8 beyond its end edge.
void NavIcon::_countBadge(QPainter &painter, const QRectF &icon) const
{
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(AppStyle::px(TextSize::micro));
    font.setBold(true);
    painter.setFont(font);
    const QString text = badgeText();
    // Text 14 wide gives a box of 24, while text 5 wide is raised to 16. The right edge stays put,
    // so a longer number grows the box leftwards.
    const qreal w = std::max<qreal>(16, painter.fontMetrics().horizontalAdvance(text) + 10);
    const qreal h = std::max<qreal>(16, painter.fontMetrics().height() + 2);
    const qreal x = icon.right() + 8 - w;
    const QRectF box(x, icon.top() - 6, w, h);
    painter.setPen(QPen(AppTheme::white(), 1.5));
    painter.setBrush(AppTheme::error());
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(AppTheme::white());
    painter.drawText(box, Qt::AlignCenter, text);
}

// Shares the count badge's top and right edges, so the mark keeps its corner when one replaces the
// other.
void NavIcon::_dot(QPainter &painter, const QRectF &icon) const
{
    const QRectF box(icon.right() + 8 - 11, icon.top() - 6, 11, 11);
    painter.setPen(QPen(AppTheme::white(), 1.5));
    painter.setBrush(AppTheme::error());
    painter.drawEllipse(box);
}
