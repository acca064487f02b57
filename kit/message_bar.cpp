/*
 * Wraps a content widget in a bar that slides into a host, waits on a clock timer and removes
 * itself. present() sizes the bar, starts the slide and the timer; the timer or a tap leads to
 * dismiss(), which reports the closing and then deletes the bar, after a slide out where one
 * applies.
 */
#include "kit/message_bar.h"

#include "kit/clock.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace kit {

MessageBar::MessageBar(QWidget *content, const MessageBarOptions &options, QWidget *parent)
    : QWidget(parent), m_content(content), m_options(options)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    hide();
}

QPoint MessageBar::restingPos() const
{
    const QWidget *host = parentWidget();
    if (!host)
        return {};
    if (m_options.position == MessageBarPosition::Top)
        return {m_options.margin, m_options.margin};
    // In a host 600 high, a bar 50 high with margin 12 rests at y = 538 and slides out to y = 600.
    return {m_options.margin, host->height() - height() - m_options.margin};
}

QPoint MessageBar::hiddenPos() const
{
    const QWidget *host = parentWidget();
    if (!host)
        return {};
    if (m_options.position == MessageBarPosition::Top)
        return {m_options.margin, -height()};
    return {m_options.margin, host->height()};
}

void MessageBar::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = std::max(0, host->width() - 2 * m_options.margin);
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    resize(width, height);
    // Once dismissed, the bar is only resized here, so the slide out keeps control of its
    // position.
    if (m_showing)
        move(restingPos());
}

void MessageBar::present(QWidget *host)
{
    setParent(host);
    m_showing = true;
    // Sized before the slide is set up, because both end positions depend on the bar's height.
    place();
    raise();
    show();
    if (m_options.animation.count() > 0) {
        auto *slide = new QPropertyAnimation(this, "pos", this);
        slide->setDuration(int(m_options.animation.count()));
        slide->setEasingCurve(m_options.easing);
        slide->setStartValue(hiddenPos());
        slide->setEndValue(restingPos());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_timer = Clock::current().createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this] { dismiss(); });
    // The time runs from here, so the slide in counts towards the duration.
    m_timer->start(m_options.duration);
}

void MessageBar::dismiss(bool animated)
{
    if (m_closed)
        return;
    // Set before closed() is emitted, so a receiver that calls dismiss() again returns at once.
    m_closed = true;
    m_showing = false;
    if (m_timer)
        m_timer->stop();
    emit closed();
    if (animated && isVisible() && m_options.animation.count() > 0) {
        auto *slide = new QPropertyAnimation(this, "pos", this);
        slide->setDuration(int(m_options.animation.count()));
        slide->setEasingCurve(m_options.easing);
        // Without a start value the slide begins at the current position, even partway through the
        // slide in.
        slide->setEndValue(hiddenPos());
        connect(slide, &QAbstractAnimation::finished, this, &QObject::deleteLater);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        hide();
        deleteLater();
    }
}

void MessageBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_options.dismissible && rect().contains(event->position().toPoint()))
        dismiss();
    QWidget::mouseReleaseEvent(event);
}

} // namespace kit
