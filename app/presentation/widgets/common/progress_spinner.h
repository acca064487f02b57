#pragma once

#include <QColor>
#include <QWidget>

namespace kit {
class ClockTimer;
}

// An indeterminate circular progress indicator: an arc that turns while the spinner is shown.
// Its frames come from the kit clock, so it stands still under a test's manual clock.
class ProgressSpinner : public QWidget
{
    Q_OBJECT
public:
    ProgressSpinner(int diameter, qreal strokeWidth, const QColor &color, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_strokeWidth;
    QColor m_color;
    int m_step = 0;
    kit::ClockTimer *m_timer;
};
