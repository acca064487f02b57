#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace kit {

class ClockTimer;

enum class MessageBarPosition { Top, Bottom };

struct MessageBarOptions
{
    MessageBarPosition position = MessageBarPosition::Top;
    // How long the bar stays; measured on kit::Clock so tests can move it.
    std::chrono::milliseconds duration{2000};
    std::chrono::milliseconds animation{250};
    QEasingCurve easing{QEasingCurve::OutCirc};
    int margin = 12;
    // A tap on the bar closes it.
    bool dismissible = true;
    // Cancels the bar showing and every one waiting; false waits for its turn instead.
    bool replace = true;
};

// A transient bar floating over the window's column. Its look is the content's: the kit only
// places, times and slides it.
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    MessageBar(QWidget *content, const MessageBarOptions &options, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    const MessageBarOptions &options() const { return m_options; }
    bool isShowing() const { return m_showing; }

    // Shows it in `host` and starts its time.
    void present(QWidget *host);
    // Slides it out (or drops it at once) and deletes it; emits closed() once.
    void dismiss(bool animated = true);
    void place();

signals:
    void closed();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint restingPos() const;
    QPoint hiddenPos() const;

    QPointer<QWidget> m_content;
    MessageBarOptions m_options;
    ClockTimer *m_timer = nullptr;
    bool m_showing = false;
    bool m_closed = false;
};

} // namespace kit
