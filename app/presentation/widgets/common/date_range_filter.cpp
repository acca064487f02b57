/*
 * Builds one chip per preset and turns a tap into a date range for the callback. The fixed presets
 * resolve at once, while the custom chip starts a coroutine that waits for the picker dialog and
 * changes the selection only after a range comes back. Both paths store the new state, redraw the
 * chips and then call the callback, so the callback already sees the new selection.
 */
#include "presentation/widgets/common/date_range_filter.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/date_range_picker.h"

#include <kit/clock.h>
#include <kit/guard.h>
#include <kit/spawn.h>

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the order of the chips in the row. Each preset's numeric value also indexes m_chips, which
// has 5 slots, so another preset needs a larger array as well.
constexpr DatePreset presets[] = {DatePreset::all, DatePreset::today, DatePreset::week, DatePreset::month,
                                  DatePreset::custom};

} // namespace

DateRangeFilter::DateRangeFilter(OnChanged onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_row(new ChipRow(this))
{
    setFixedHeight(rowHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    for (DatePreset preset : presets) {
        QPushButton *chip = m_row->addChip({});
        m_chips[int(preset)] = chip;
        connect(chip, &QPushButton::clicked, this, [this, preset] { tap(preset); });
    }
    redraw();
}

QPushButton *DateRangeFilter::chip(DatePreset preset) const
{
    return m_chips[int(preset)];
}

QString DateRangeFilter::chipLabel(DatePreset preset, const std::optional<DateRange> &lastCustom,
                                   const AppLocalizations &l10n)
{
    switch (preset) {
    case DatePreset::all:
        return Texts::all(l10n);
    case DatePreset::today:
        return Texts::today(l10n);
    case DatePreset::week:
        return Texts::week(l10n);
    case DatePreset::month:
        return Texts::month(l10n);
    case DatePreset::custom:
        break;
    }
    if (!lastCustom)
        return Texts::period(l10n);
    const QDate start = lastCustom->start.date(), end = lastCustom->end.date();
    // A range from 3 March to 15 April reads "3/3 - 15/4"; the year is not shown.
    return QStringLiteral("%1/%2 - %3/%4")
        .arg(start.day())
        .arg(start.month())
        .arg(end.day())
        .arg(end.month());
}

void DateRangeFilter::tap(DatePreset preset)
{
    if (preset == DatePreset::custom) {
        // A second tap while the dialog is open must not open another one.
        if (!m_picking)
            kit::spawn(pickCustom(), "date range pick");
        return;
    }
    m_selected = preset;
    redraw();
    if (m_onChanged)
        m_onChanged(resolvePreset(preset));
}

QCoro::Task<> DateRangeFilter::pickCustom()
{
    // The filter may be destroyed while the dialog is open, so the guard is tested after the wait,
    // before any member is touched.
    const kit::Guard self(this);
    m_picking = true;
    const QDate today = kit::Clock::current().now().toLocalTime().date();
    // The days on offer run from 1 January three years back up to today: at any time in 2025 they
    // start on 1 January 2022.
    const std::optional<DateRange> picked = co_await DateRangePicker::pick(
        QDate(today.year() - 3, 1, 1), today, m_lastCustom, AppLocalizations::of(this));
    if (!self)
        co_return;
    // Cleared before the result is looked at, so that the custom chip works again after a
    // cancelled pick too.
    m_picking = false;
    if (!picked)
        co_return;
    m_selected = DatePreset::custom;
    m_lastCustom = picked;
    redraw();
    // m_lastCustom keeps the days as picked; the callback gets what resolvePreset makes of them.
    if (m_onChanged)
        m_onChanged(resolvePreset(DatePreset::custom, m_lastCustom));
}

void DateRangeFilter::redraw()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    for (DatePreset preset : presets) {
        QPushButton *c = chip(preset);
        c->setText(chipLabel(preset, m_lastCustom, l10n));
        ChipRow::setSelected(c, preset == m_selected);
    }
}

void DateRangeFilter::changeEvent(QEvent *event)
{
    // The labels are stored in the buttons as finished text, so a new language has to write them
    // again.
    if (event->type() == QEvent::LanguageChange)
        redraw();
    QWidget::changeEvent(event);
}
