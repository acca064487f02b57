/*
 * Lays out a ranking page and keeps its list in step with the chosen period and filters. The
 * constructor builds the widgets but loads nothing; a subclass calls start() afterwards. A chip, a
 * picked range, the reset button and a pull all lead to load(), which awaits the subclass's
 * fetch() and runs the function it hands back only if the screen still lives and no newer load has
 * begun. showList() then chooses between spinner, empty text and list.
 */
#include "presentation/screens/shop/ranking_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/money_parts.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/date_range_picker.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kClose = 0xE5CD;
constexpr char16_t kCalendar = 0xE916;

// The date is taken in local time, so the month turns at local midnight: at UTC+1, 31 March 23:30
// UTC is already 1 April and gives 1 April 00:00 local.
QDateTime monthStart(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0));
}

} // namespace

RankingScreen::RankingScreen(ShopController &controller, const QString &objectName, const QString &title,
                             const QString &emptyText, const QList<Filter> &filters, QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_filters(filters)
{
    setObjectName(objectName);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1, #%1 QAbstractScrollArea, #%1 QAbstractScrollArea > QWidget"
                                 " { background: %2; }")
                      .arg(objectName, AppTheme::white().name()));
    const QDateTime now = kit::Clock::current().now();
    m_from = monthStart(now);
    m_to = now;

    auto *header = new BackHeader(title);
    auto *periodRow = new QHBoxLayout;
    periodRow->setContentsMargins(16, 4, 8, 0);
    m_period = new QLabel;
    m_period->setTextFormat(Qt::PlainText);
    m_period->setObjectName(QStringLiteral("rankingPeriod"));
    AppStyle::setText(m_period, TextSize::note, TextTone::inkMuted);
    periodRow->addWidget(m_period, 1);
    m_reset = new IconButton(kClose, 22, AppTheme::inkFaint(), QStringLiteral("rankingReset"));
    m_reset->setIconSize(QSize(18, 18));
    connect(m_reset, &QToolButton::clicked, this,
            [this] { kit::spawn(resetToThisMonth(), "ranking reset"); });
    periodRow->addWidget(m_reset);
    m_calendar = new IconButton(kCalendar, 22, AppTheme::accentStrong(), QStringLiteral("rankingCalendar"));
    connect(m_calendar, &QToolButton::clicked, this, [this] { kit::spawn(pickRange(), "ranking range"); });
    periodRow->addWidget(m_calendar);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addLayout(periodRow);
    // m_chips and m_selected grow by one entry per filter, so index f means the same filter in
    // them and in m_filters. The click handler copies f and value, as both are gone when it runs.
    for (int f = 0; f < m_filters.size(); ++f) {
        auto *row = new ChipRow;
        QList<QPushButton *> chips;
        for (int i = 0; i < m_filters[f].values.size(); ++i) {
            const QString value = m_filters[f].values[i];
            // value(i) gives an empty label where the labels are fewer than the values, instead of
            // reading past the end.
            QPushButton *chip = row->addChip(m_filters[f].labels.value(i));
            connect(chip, &QPushButton::clicked, this, [this, f, value] { chooseFilter(f, value); });
            chips.append(chip);
        }
        m_chips.append(chips);
        m_selected.append(m_filters[f].values.value(0));
        column->addSpacing(f == 0 ? 4 : 8);
        column->addWidget(row);
    }

    // The order of adding sets the page numbers showList() uses: 0 spinner, 1 empty text, 2 list.
    m_area = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_area->addWidget(spinnerPage);
    m_empty = new QLabel(emptyText);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setObjectName(QStringLiteral("rankingEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    AppStyle::setText(m_empty, TextSize::label, TextTone::inkFaint);
    m_area->addWidget(m_empty);
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("rankingList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 8, 16, 16));
    m_list->setSpacing(10);
    m_list->setEstimatedRowHeight(68);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    // The lambda only passes on load()'s task and is no coroutine itself, so nothing of its
    // capture has to outlive the call.
    m_pull = new PullToRefresh(m_list, [this]() -> QCoro::Task<> { return load(); });
    m_area->addWidget(m_pull);
    column->addWidget(m_area, 1);
    showPeriod();
}

// Kept out of the constructor because load() reaches fetch() and rowCount(), which are pure
// virtual until the subclass is constructed. The chips are marked first, from the values the
// constructor selected.
void RankingScreen::start()
{
    for (int f = 0; f < m_chips.size(); ++f) {
        for (int i = 0; i < m_chips[f].size(); ++i)
            ChipRow::setSelected(m_chips[f][i], m_filters[f].values[i] == m_selected[f]);
    }
    kit::spawn(load(), "ranking load");
}

// Null for a filter index out of range or a value the filter doesn't have.
QPushButton *RankingScreen::chip(int filter, const QString &value) const
{
    if (filter < 0 || filter >= m_chips.size())
        return nullptr;
    const qsizetype i = m_filters[filter].values.indexOf(value);
    return i < 0 ? nullptr : m_chips[filter][i];
}

QColor RankingScreen::rankColour(int rank)
{
    return rank <= 3 ? AppTheme::accentText() : AppTheme::inkFaint();
}

QString RankingScreen::periodText(const QDateTime &from, const QDateTime &to)
{
    return Fmt::day(from.date()) + QStringLiteral(" → ") + Fmt::day(to.date());
}

void RankingScreen::showPeriod()
{
    m_period->setText(m_thisMonth ? Texts::thisMonthFull(AppLocalizations::current())
                                  : periodText(m_from, m_to));
    m_reset->setVisible(!m_thisMonth);
}

// The row count is set before the page is chosen, so the list never comes to the front with an old
// count. A first load that fails leaves no rows and so ends on the empty text.
void RankingScreen::showList()
{
    m_list->setRowCount(rowCount());
    m_area->setCurrentIndex(m_loading ? 0 : rowCount() == 0 ? 1 : 2);
}

void RankingScreen::setRange(const QDate &first, const QDate &last)
{
    m_from = QDateTime(first, QTime(0, 0));
    m_to = QDateTime(last, QTime(0, 0));
    m_thisMonth = false;
    showPeriod();
    kit::spawn(load(), "ranking load");
}

// `filter` must be a valid index; unlike in chip(), it is not checked here. Exactly the chips
// whose value matches end up selected, and choosing the current value again still reloads.
void RankingScreen::chooseFilter(int filter, const QString &value)
{
    m_selected[filter] = value;
    for (int i = 0; i < m_chips[filter].size(); ++i)
        ChipRow::setSelected(m_chips[filter][i], m_filters[filter].values[i] == value);
    kit::spawn(load(), "ranking load");
}

// With two loads under way, say tickets 1 and 2, an answer to 1 is counted but its rows are
// dropped and the spinner stays; the answer to 2 fills the list and ends the spinner, whichever
// comes first.
QCoro::Task<> RankingScreen::load()
{
    const kit::Guard self(this);
    const quint64 ticket = m_load.start();
    m_loading = true;
    showList();
    // Stays empty when fetch() throws. Taking the rows in is put off to this function so that a
    // stale answer can't overwrite newer rows.
    std::function<void()> take;
    try {
        take = co_await fetch();
    } catch (const std::exception &) {
        // The rows shown stay; nothing is said.
    }
    // The screen may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    ++m_answered;
    // A newer load owns the list and the spinner.
    if (!m_load.isLatest(ticket))
        co_return;
    if (take)
        take();
    // Reached after a failure too, or the spinner would never end.
    m_loading = false;
    showList();
}

// Opens on the period in force. A cancelled pick changes nothing and starts no load; a picked one
// goes through setRange(), which spawns its load, so this task can finish before the rows arrive.
QCoro::Task<> RankingScreen::pickRange()
{
    const kit::Guard self(this);
    const std::optional<DateRange> picked = co_await DateRangePicker::pick(
        QDate(2023, 1, 1), QDate(2100, 1, 1), DateRange{m_from, m_to}, AppLocalizations::current());
    if (!self || !picked)
        co_return;
    setRange(picked->start.date(), picked->end.date());
}

// Reads the clock again, so the period ends at the moment of the reset, not when the screen was
// built. The load is awaited here, so the task ends with it.
QCoro::Task<> RankingScreen::resetToThisMonth()
{
    const QDateTime now = kit::Clock::current().now();
    m_from = monthStart(now);
    m_to = now;
    m_thisMonth = true;
    showPeriod();
    co_await load();
}

// The layout makes `picture` a child of the card, which is returned without a parent for the
// caller to place. The texts take the spare width, which pushes the amount to the far end.
QWidget *RankingScreen::rowCard(int rank, QWidget *picture, const QString &name, const QString &detail,
                                const QString &amount)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("rankingRow"));
    AppStyle::setBox(card, BoxFill::surface, 12);
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto *rankLabel = new QLabel(QString::number(rank));
    rankLabel->setTextFormat(Qt::PlainText);
    rankLabel->setObjectName(QStringLiteral("rankingRank"));
    rankLabel->setMinimumWidth(22);
    rankLabel->setAlignment(Qt::AlignCenter);
    rankLabel->setStyleSheet(AppStyle::text(TextSize::label, TextWeight::bold, rankColour(rank)));
    line->addWidget(rankLabel);
    line->addWidget(picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ClampedLabel(name, 1);
    title->setObjectName(QStringLiteral("rankingName"));
    AppStyle::setText(title, TextSize::body, TextWeight::bold, TextTone::ink);
    texts->addWidget(title);
    auto *sub = new QLabel(detail);
    sub->setTextFormat(Qt::PlainText);
    sub->setObjectName(QStringLiteral("rankingDetail"));
    // A line that starts with digits would otherwise sit at the left in Arabic.
    sub->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    AppStyle::setText(sub, TextSize::small, TextTone::inkFaint);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto *total = new QLabel(amount);
    total->setTextFormat(Qt::PlainText);
    total->setObjectName(QStringLiteral("rankingAmount"));
    AppStyle::setText(total, TextSize::body, TextWeight::bold, TextTone::ink);
    line->addWidget(total);
    return card;
}
