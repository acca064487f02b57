#include "kit/navigator_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>

namespace kit {
namespace {

bool isBackKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back;
}

} // namespace

NavigatorView::NavigatorView(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The mouse's back button goes to whatever is under the pointer, and a text field takes
    // every button, so it is caught before delivery.
    qApp->installEventFilter(this);
}

void NavigatorView::push(QWidget *screen)
{
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    focusTopIfLost();
}

void NavigatorView::remove(QWidget *screen)
{
    if (!screen)
        return;
    m_stack->removeWidget(screen);
    screen->hide();
    screen->deleteLater();
    if (m_stack->count() > 0)
        m_stack->setCurrentIndex(m_stack->count() - 1);
    focusTopIfLost();
}

void NavigatorView::replace(QWidget *old, QWidget *fresh)
{
    const int index = old ? m_stack->indexOf(old) : -1;
    if (index < 0) {
        push(fresh);
        return;
    }
    const bool shown = m_stack->currentWidget() == old;
    m_stack->insertWidget(index, fresh);
    if (shown)
        m_stack->setCurrentWidget(fresh);
    remove(old);
}

QWidget *NavigatorView::top() const
{
    return m_stack->count() ? m_stack->widget(m_stack->count() - 1) : nullptr;
}

int NavigatorView::count() const
{
    return m_stack->count();
}

NavigatorView *NavigatorView::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<NavigatorView *>(w))
            return navigator;
    }
    return nullptr;
}

void NavigatorView::requestBack()
{
    emit backRequested();
}

// Escape reaches the navigator only from a focused widget inside it; a screen that opened with
// nothing focused would never hear it, so the top screen holds the focus then.
void NavigatorView::focusTopIfLost()
{
    QWidget *screen = top();
    if (!screen)
        return;
    QWidget *focus = window()->focusWidget();
    if (!focus || !focus->isVisibleTo(window()) || (isAncestorOf(focus) && !screen->isAncestorOf(focus)))
        screen->setFocus(Qt::OtherFocusReason);
}

void NavigatorView::keyPressEvent(QKeyEvent *event)
{
    if (isBackKey(event)) {
        event->accept();
        requestBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool NavigatorView::eventFilter(QObject *watched, QEvent *event)
{
    // With no widget focused the window itself gets the keys, and they never pass through here.
    if (event->type() == QEvent::KeyPress && isVisible() && watched == window() &&
        isBackKey(static_cast<QKeyEvent *>(event))) {
        requestBack();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *target = qobject_cast<QWidget *>(watched);
        if (target && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton &&
            (target == this || isAncestorOf(target))) {
            requestBack();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kit
