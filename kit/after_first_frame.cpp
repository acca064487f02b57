#include "kit/after_first_frame.h"

#include "kit/log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <exception>

namespace kit {
namespace {

// Posted events, so that each runs on a later turn of the event loop than the one that posts it.
const QEvent::Type kLook = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kFramed = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kStep = QEvent::Type(QEvent::registerEventType());

} // namespace

AfterFirstFrame::AfterFirstFrame(QWidget *widget) : QObject(widget), m_widget(widget)
{
    // A widget drawn before its first look (painted at once) is already framed.
    widget->installEventFilter(this);
    // Once whoever builds the widget has put it in place (the router shows a screen right after
    // building it).
    QCoreApplication::postEvent(this, new QEvent(kLook));
}

void AfterFirstFrame::then(std::function<void()> step)
{
    m_steps.append(std::move(step));
    if (m_framed && !m_posted && !m_running)
        post(Qt::NormalEventPriority);
}

bool AfterFirstFrame::isSettled(const QWidget *root)
{
    if (!root)
        return true;
    const QList<AfterFirstFrame *> helpers = root->findChildren<AfterFirstFrame *>();
    for (const AfterFirstFrame *helper : helpers) {
        if (!helper->isDone())
            return false;
    }
    return true;
}

bool AfterFirstFrame::event(QEvent *event)
{
    if (event->type() == kLook) {
        look();
        return true;
    }
    if (event->type() == kFramed) {
        if (!m_framed)
            framed();
        return true;
    }
    if (event->type() == kStep) {
        m_posted = false;
        step();
        return true;
    }
    return QObject::event(event);
}

bool AfterFirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Paint && !m_framed)
        framed();
    return false;
}

void AfterFirstFrame::look()
{
    if (m_framed)
        return;
    if (!m_widget->isVisible()) {
        // Nothing will paint it: no frame to wait for.
        framed();
        return;
    }
    // A shown widget's frame is drawn on an update request posted at low priority when it was
    // shown; this one comes after it, should the paint not reach the widget itself (covered, or
    // drawn before the filter saw it).
    QCoreApplication::postEvent(this, new QEvent(kFramed), Qt::LowEventPriority);
}

void AfterFirstFrame::framed()
{
    m_framed = true;
    m_widget->removeEventFilter(this);
    // On the next turn: the paint that got here is still being drawn.
    if (!m_steps.isEmpty() && !m_posted)
        post(Qt::NormalEventPriority);
}

void AfterFirstFrame::post(int priority)
{
    m_posted = true;
    QCoreApplication::postEvent(this, new QEvent(kStep), priority);
}

void AfterFirstFrame::step()
{
    if (m_steps.isEmpty())
        return;
    const std::function<void()> next = m_steps.takeFirst();
    m_running = true;
    try {
        next();
    } catch (const std::exception &e) {
        qCWarning(lcKit) << "a step after the first frame failed:" << e.what();
    } catch (...) {
        qCWarning(lcKit) << "a step after the first frame failed";
    }
    m_running = false;
    if (!m_steps.isEmpty()) {
        if (!m_posted)
            post(Qt::NormalEventPriority);
        return;
    }
    emit done();
}

void afterFirstFrame(QWidget *widget, std::function<void()> step)
{
    auto *after = new AfterFirstFrame(widget);
    QObject::connect(after, &AfterFirstFrame::done, after, &QObject::deleteLater);
    after->then(std::move(step));
}

} // namespace kit
