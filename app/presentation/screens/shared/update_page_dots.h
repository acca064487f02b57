#pragma once

#include <QWidget>

class QVariantAnimation;

// One dot per page: the current one a green pill 18 wide, the others grey dots 7 wide, all 7
// high; a change of page slides over 250 ms.
class UpdatePageDots : public QWidget
{
    Q_OBJECT
public:
    UpdatePageDots(int count, QWidget *parent = nullptr);

    void setCurrent(int page);
    int current() const { return m_current; }
    // The drawn width of each dot (for tests).
    qreal dotWidth(int index) const;

    QSize sizeHint() const override;

    static constexpr int dotHeight = 7;
    static constexpr int dotWidthIdle = 7;
    static constexpr int dotWidthCurrent = 18;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
    int m_previous = 0;
    qreal m_progress = 1; // 0 at the start of a change, 1 when settled
    QVariantAnimation *m_animation;
};
