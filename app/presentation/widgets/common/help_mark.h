#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace kit {
class ClockTimer;
}

// The small round question mark beside a screen title or a section heading. A tap opens the
// topic's help sheet. Until the topic has been opened once (here, elsewhere or in an earlier
// run) the mark asks for attention: 3 to 9 seconds after it first shows it wiggles and shows a
// hint bubble for 4 seconds, then again every 30 seconds. A topic without help text gives an
// empty, inert mark. Every wait runs on the kit clock.
class HelpMark : public QWidget
{
    Q_OBJECT
public:
    // `size` is the circle's diameter: 20 beside titles, 16 beside tab titles, 18 in list rows.
    explicit HelpMark(QString topicKey, int size = 20, QWidget *parent = nullptr);
    ~HelpMark() override;

    static constexpr std::chrono::milliseconds repeatInterval{30000};
    static constexpr std::chrono::milliseconds bubbleDuration{4000};
    static constexpr std::chrono::milliseconds wiggleDuration{900};
    static constexpr int padding = 2;

    // A string hash that is the same in every process (QHash is seeded per process), so a
    // topic always waits as long before its first nudge.
    static qint32 topicHash(const QString &topicKey);
    // 3 seconds plus |hash| mod 7 seconds.
    static std::chrono::milliseconds firstNudgeDelay(const QString &topicKey);
    // The rotation in radians at wiggle progress v (0 to 1): three swings dying out.
    static double wiggleAngleAt(double v);

    const QString &topicKey() const { return m_topicKey; }
    int diameter() const { return m_size; }
    bool hasTopic() const { return m_hasTopic; }
    // The topic had been opened when the mark first showed, or has been opened from it.
    bool isSeen() const { return m_seen; }
    // A first nudge or the 30-second cycle is pending.
    bool isNudging() const;
    bool isBubbleShown() const;
    QWidget *bubble() const { return m_bubble; }
    double wiggleAngle() const { return m_angle; }

    QSize sizeHint() const override;

signals:
    void nudged();
    void opened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void start();
    void nudge();
    void open();
    void stopNudging();
    void tickWiggle();
    void showBubble();
    // Puts the shown bubble beside the mark where it is now, or hides it when the mark is out of
    // sight or hemmed in.
    void placeBubble();
    void placeBubbleLater();
    void hideBubble();
    // While the bubble shows, the mark and every widget between it and the bubble's host are
    // watched: a move (a scroll, a layout) takes the bubble along, a hide takes it away.
    void followMark(bool follow);
    void hideAllBubbles();
    QWidget *bubbleHost() const;

    QString m_topicKey;
    int m_size;
    bool m_hasTopic;
    bool m_started = false;
    bool m_seen = false;
    bool m_pressed = false;
    double m_angle = 0;
    qint64 m_wiggleStartedMs = 0;
    kit::ClockTimer *m_startTimer = nullptr;
    kit::ClockTimer *m_repeatTimer = nullptr;
    kit::ClockTimer *m_hideTimer = nullptr;
    kit::ClockTimer *m_wiggleTimer = nullptr;
    QPointer<QWidget> m_bubble;
    QList<QPointer<QWidget>> m_watched;
    bool m_placeQueued = false;
};
