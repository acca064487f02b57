#include "root_view.h"

#include <QEvent>
#include <QVBoxLayout>

namespace engine {

RootView::RootView(std::function<void()> onFrame) : m_onFrame(std::move(onFrame))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

bool RootView::event(QEvent *e)
{
    const bool handled = QWidget::event(e);
    // A top-level widget draws its frame while handling UpdateRequest; Paint also covers
    // drawing into an image while the view is hidden.
    if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
        m_onFrame();
    return handled;
}

} // namespace engine
