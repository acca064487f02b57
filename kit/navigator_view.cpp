#include "kit/navigator_view.h"

#include <QStackedLayout>

namespace kit {

NavigatorView::NavigatorView(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

void NavigatorView::push(QWidget *screen)
{
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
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
}

QWidget *NavigatorView::top() const
{
    return m_stack->count() ? m_stack->widget(m_stack->count() - 1) : nullptr;
}

int NavigatorView::count() const
{
    return m_stack->count();
}

} // namespace kit
