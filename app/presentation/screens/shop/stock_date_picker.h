#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class AppLocalizations;
class QCalendarWidget;
class QPushButton;

// The dialog body that picks one day between two days, shown over the window's column.
class StockDatePicker : public QWidget
{
    Q_OBJECT
public:
    StockDatePicker(const QDate &first, const QDate &initial, const QDate &last, const AppLocalizations &l10n,
                    QWidget *parent = nullptr);

    // The picked day, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QDate>> pick(QDate first, QDate initial, QDate last,
                                                  const AppLocalizations &l10n);

    QCalendarWidget *calendar() const { return m_calendar; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QCalendarWidget *m_calendar;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
