#pragma once

#include <QCalendarWidget>
#include <QLocale>

class AppLocalizations;
class QTableView;

// Every calendar of the interface: month and day names in the interface language, the week from
// that language's first day, right to left in Arabic, days in English digits on white with the
// picked one in an accent disc. Day names are whole where the columns hold them, else the
// language's short forms, else its one-letter forms: never cut.
class LocalizedCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit LocalizedCalendar(const AppLocalizations &l10n, QWidget *parent = nullptr);

    // The calendars' locale: French of France; Arabic of Libya, whose month and day names are the
    // standard ones, written with English digits, its week from Saturday.
    static QLocale localeOf(const AppLocalizations &l10n);

    // The day names as the header shows them now, from the week's first day.
    QStringList dayNames() const;

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitDayNames();

    QTableView *m_days = nullptr;
};
