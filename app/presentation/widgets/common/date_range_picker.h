#pragma once

#include "core/utils/date_range.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class AppLocalizations;
class QCalendarWidget;
class QPushButton;

// The dialog body that picks a period: a calendar for its first day and one for its last, between
// two dates. Shown over the window's column by the kit's overlay.
class DateRangePicker : public QWidget
{
    Q_OBJECT
public:
    DateRangePicker(const QDate &first, const QDate &last, const std::optional<DateRange> &initial,
                    const AppLocalizations &l10n, QWidget *parent = nullptr);

    // Opens the picker; the picked days at midnight, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<DateRange>>
    pick(QDate first, QDate last, std::optional<DateRange> initial, const AppLocalizations &l10n);

    QCalendarWidget *startCalendar() const { return m_start; }
    QCalendarWidget *endCalendar() const { return m_end; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QSize sizeHint() const override;
    static constexpr int preferredWidth = 400;

private:
    QCalendarWidget *m_start;
    QCalendarWidget *m_end;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
