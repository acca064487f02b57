#include "presentation/widgets/common/fitted_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Below this the controls are scrolled rather than shown whole.
constexpr int kMinimumHeight = 160;

int contentHeight(const QWidget *content, int width)
{
    if (!content)
        return 0;
    if (content->hasHeightForWidth() && width > 0)
        return content->heightForWidth(width);
    return content->sizeHint().height();
}

} // namespace

FittedScrollArea::FittedScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // setWidget() makes the content fill its background; the page's own shows through instead.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
}

QSize FittedScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    const int width =
        viewport()->width() > 0 ? viewport()->width() : (content ? content->sizeHint().width() : 0);
    return {content ? content->sizeHint().width() : 0, contentHeight(content, width)};
}

QSize FittedScrollArea::minimumSizeHint() const
{
    return {0, std::min(kMinimumHeight, sizeHint().height())};
}

bool FittedScrollArea::event(QEvent *event)
{
    // The content grew or shrank (a panel shown or hidden): ask the page for the new height.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::event(event);
}

bool FittedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
