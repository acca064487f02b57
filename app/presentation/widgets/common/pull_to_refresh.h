#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace kit {
class ClockTimer;
}

// A frame around a scrolling list that reloads it when pulled down from the top: a mouse drag
// downwards while the list is at its top (or the wheel turned upwards there) past a distance
// starts the action, and a spinning indicator shows until the action's task ends. A failed
// action ends the indicator without a message; the list keeps its content.
class PullToRefresh : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    // Takes ownership of `content`.
    explicit PullToRefresh(QAbstractScrollArea *content, Action onRefresh = {}, QWidget *parent = nullptr);
    ~PullToRefresh() override;

    void setOnRefresh(Action onRefresh) { m_onRefresh = std::move(onRefresh); }
    void setIndicatorColor(const QColor &color);

    QAbstractScrollArea *content() const { return m_content; }
    bool isRefreshing() const { return m_refreshing; }
    // The indicator, for tests and screenshots.
    QWidget *indicator() const;

    // Starts the action as a completed pull does; nothing while one is running.
    void refresh();

    // How far the mouse must be dragged down (in pixels), or the wheel turned up at the top (in
    // eighths of a degree), to start the action.
    static constexpr int dragDistance = 100;
    static constexpr int wheelDistance = 3 * 120;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Indicator;

    QCoro::Task<> run();
    bool atTop() const;
    void setPull(double progress);
    void endPull();
    void setRefreshing(bool refreshing);
    void placeIndicator();

    QAbstractScrollArea *m_content;
    Indicator *m_indicator;
    Action m_onRefresh;
    kit::ClockTimer *m_spin;
    kit::ClockTimer *m_wheelIdle;
    bool m_refreshing = false;
    bool m_tracking = false;
    bool m_pulling = false;
    int m_pressY = 0;
    int m_wheel = 0;
    double m_progress = 0;
};
