/*
 * Mirrors a scroll area's own bar in an overlay bar that hides when idle. Range and value come
 * from the model through follow(), and the user's moves go back through this bar's valueChanged.
 * flash() shows the bar and starts the single-shot timer, whose timeout runs settle() to decide
 * whether the bar may hide.
 */
#include "core/theme/fading_scroll_bar.h"

#include "core/theme/app_theme.h"

#include <kit/clock.h>

#include <QAbstractScrollArea>
#include <QEvent>

#include <chrono>

FadingScrollBar::FadingScrollBar(QScrollBar *model, QAbstractScrollArea *area)
    : QScrollBar(model->orientation(), area), m_model(model), m_area(area),
      m_linger(kit::Clock::current().createTimer(this))
{
    setObjectName(orientation() == Qt::Vertical ? QStringLiteral("fadingVerticalBar")
                                                : QStringLiteral("fadingHorizontalBar"));
    m_linger->setSingleShot(true);
    connect(m_linger, &kit::ClockTimer::timeout, this, &FadingScrollBar::settle);
    follow();
    connect(model, &QScrollBar::rangeChanged, this, [this] {
        follow();
        settle();
    });
    connect(model, &QScrollBar::valueChanged, this, [this] {
        follow();
        flash();
    });
    connect(this, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_following && m_model)
            m_model->setValue(value);
    });
    // The timer may have run out during the drag, when settle() refuses to hide, so the release
    // has to start a new wait.
    connect(this, &QScrollBar::sliderReleased, this, [this] { flash(); });
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    hide();
    place();
}

void FadingScrollBar::follow()
{
    if (!m_model)
        return;
    // Marks the changes below as coming from the model. setRange() can clamp the old value and
    // emit valueChanged, which would otherwise be written back to the model before setValue() has
    // copied its real position.
    m_following = true;
    setRange(m_model->minimum(), m_model->maximum());
    setPageStep(m_model->pageStep());
    setSingleStep(m_model->singleStep());
    setValue(m_model->value());
    m_following = false;
}

void FadingScrollBar::flash()
{
    // An area that turned its own bar back on keeps that one alone.
    if (maximum() <= minimum() || !m_model || m_model->isVisible())
        return;
    place();
    raise();
    show();
    m_linger->start(std::chrono::milliseconds(AppTheme::scrollBarLingerMs));
}

void FadingScrollBar::settle()
{
    // Nothing to scroll: no bar. Held or dragged: it stays until let go.
    if (maximum() <= minimum()) {
        hide();
        return;
    }
    if (m_linger->isActive() || m_hovered || isSliderDown())
        return;
    hide();
}

void FadingScrollBar::place()
{
    const QRect viewport = m_area->viewport()->geometry();
    const int thickness = AppTheme::scrollBarWidth;
    if (orientation() == Qt::Vertical) {
        // QRect::right() is left + width - 1, hence the + 1: with left 0, width 300 and thickness
        // 6, x is 294 and the bar covers 294 to 299.
        const int x = m_area->isRightToLeft() ? viewport.left() : viewport.right() + 1 - thickness;
        setGeometry(x, viewport.top(), thickness, viewport.height());
    } else {
        setGeometry(viewport.left(), viewport.bottom() + 1 - thickness, viewport.width(), thickness);
    }
}

bool FadingScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        m_hovered = true;
        break;
    case QEvent::Leave:
        m_hovered = false;
        // A timeout during the hover hid nothing, so a new wait is needed here; one still running
        // is left to finish.
        if (!m_linger->isActive())
            m_linger->start(std::chrono::milliseconds(AppTheme::scrollBarLingerMs));
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

bool FadingScrollBar::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutDirectionChange:
        place();
        break;
    default:
        break;
    }
    return false;
}
