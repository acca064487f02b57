#pragma once

#include "core/utils/date_range.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class ChipRow;
class QPushButton;

// The period chips of a list screen: all, today, week, month and a custom period picked in a
// dialog. It starts on "all" and reports only taps: each tap on a chip (even the selected one)
// calls `onChanged` with the chip's range computed at that moment; a cancelled pick reports
// nothing.
class DateRangeFilter : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const std::optional<DateRange> &range)>;

    explicit DateRangeFilter(OnChanged onChanged = {}, QWidget *parent = nullptr);

    DatePreset selected() const { return m_selected; }
    // As picked: the days at midnight.
    const std::optional<DateRange> &lastCustomRange() const { return m_lastCustom; }
    QPushButton *chip(DatePreset preset) const;

    // The custom chip shows the last picked range as "d/m - d/m" once there is one.
    static QString chipLabel(DatePreset preset, const std::optional<DateRange> &lastCustom,
                             const AppLocalizations &l10n);

    static constexpr int rowHeight = 44;

protected:
    void changeEvent(QEvent *event) override;

private:
    void tap(DatePreset preset);
    QCoro::Task<> pickCustom();
    void redraw();

    OnChanged m_onChanged;
    DatePreset m_selected = DatePreset::all;
    std::optional<DateRange> m_lastCustom;
    ChipRow *m_row;
    QPushButton *m_chips[5] = {};
    bool m_picking = false;
};
