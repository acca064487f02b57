#pragma once

#include "kit/latest_load.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class ChipRow;
class PullToRefresh;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ShopController;
namespace kit {
class LazyList;
}

// What the two ranking screens share: the period row (this month, or a picked range), the filter
// chips, and the list area that shows the backend's rows in their order. Every change reloads;
// loads are numbered so only the latest one's answer is shown and ends the spinner.
class RankingScreen : public QWidget
{
    Q_OBJECT
public:
    struct Filter
    {
        QStringList values;
        QStringList labels;
    };

    const QDateTime &from() const { return m_from; }
    const QDateTime &to() const { return m_to; }
    bool isThisMonth() const { return m_thisMonth; }
    bool isLoading() const { return m_loading; }
    // Loads whose answer (or failure) came back, applied or not.
    int answeredLoads() const { return m_answered; }
    QString filterValue(int filter) const { return m_selected.value(filter); }

    QLabel *periodLabel() const { return m_period; }
    QToolButton *resetButton() const { return m_reset; }
    QPushButton *chip(int filter, const QString &value) const;
    QLabel *emptyLabel() const { return m_empty; }
    kit::LazyList *list() const { return m_list; }
    PullToRefresh *pull() const { return m_pull; }

    // Sets a picked period, first and last day at 00:00 (not this month any more), and reloads.
    void setRange(const QDate &first, const QDate &last);
    void chooseFilter(int filter, const QString &value);

    QCoro::Task<> load();
    QCoro::Task<> pickRange();
    QCoro::Task<> resetToThisMonth();

    // The rank colour: green for the first three, grey after.
    static QColor rankColour(int rank);
    // "d/m/yyyy → d/m/yyyy".
    static QString periodText(const QDateTime &from, const QDateTime &to);

protected:
    RankingScreen(ShopController &controller, const QString &objectName, const QString &title,
                  const QString &emptyText, const QList<Filter> &filters, QWidget *parent = nullptr);

    // Asks the backend with the current period and filters; answers how to take the rows in.
    virtual QCoro::Task<std::function<void()>> fetch() = 0;
    virtual int rowCount() const = 0;
    virtual QWidget *buildRow(int row) = 0;
    // Starts the first load; a subclass calls it once built.
    void start();

    // A light grey card with the rank, a picture, two lines and the amount.
    static QWidget *rowCard(int rank, QWidget *picture, const QString &name, const QString &detail,
                            const QString &amount);

    QPointer<ShopController> m_controller;

private:
    void showPeriod();
    void showList();

    QDateTime m_from;
    QDateTime m_to;
    bool m_thisMonth = true;
    bool m_loading = false;
    kit::LatestLoad m_load;
    int m_answered = 0;
    QList<Filter> m_filters;
    QStringList m_selected;
    QList<QList<QPushButton *>> m_chips;
    QLabel *m_period;
    QToolButton *m_reset;
    QToolButton *m_calendar;
    QStackedWidget *m_area;
    kit::LazyList *m_list;
    PullToRefresh *m_pull;
    QLabel *m_empty;
};
