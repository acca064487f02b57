/*
 * Keeps the pages in one grid cell and fades between two of them by driving an opacity effect per
 * page from one shared tween. setCurrentIndex records the outgoing and incoming page and starts
 * the tween, step mixes their opacities, and settle hides every page but the current one and
 * switches the effects off. settle also resets m_previous to -1, which step reads as having no
 * outgoing page.
 */
#include "presentation/widgets/common/cross_fade_stack.h"

#include "kit/tween.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>

CrossFadeStack::CrossFadeStack(std::chrono::milliseconds fade, QWidget *parent)
    : QWidget(parent), m_tween(new kit::Tween(fade, this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    connect(m_tween, &kit::Tween::progressed, this, &CrossFadeStack::step);
    connect(m_tween, &kit::Tween::finished, this, &CrossFadeStack::settle);
}

int CrossFadeStack::addPage(QWidget *page)
{
    page->setParent(this);
    static_cast<QGridLayout *>(layout())->addWidget(page, 0, 0);
    auto *opacity = new QGraphicsOpacityEffect(page);
    opacity->setEnabled(false);
    page->setGraphicsEffect(opacity);
    // A hidden page keeps its room in the layout, so the stack does not change size when pages of
    // different sizes are switched.
    QSizePolicy policy = page->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    page->setSizePolicy(policy);
    page->hide();
    m_pages.append({page, opacity});
    // The first page added becomes the current one; later pages stay hidden until chosen.
    if (m_current < 0)
        setCurrentIndex(0);
    return int(m_pages.size()) - 1;
}

QWidget *CrossFadeStack::currentPage() const
{
    return m_current >= 0 ? m_pages[m_current].widget : nullptr;
}

void CrossFadeStack::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_pages.size() || index == m_current)
        return;
    // A fade still running ends where it was going before the next one starts.
    m_tween->finish();
    m_previous = m_current;
    m_current = index;
    QWidget *incoming = m_pages[m_current].widget;
    // Undoes the flag set on this page when it last faded out; without this a page shown again
    // would ignore the mouse.
    incoming->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    incoming->show();
    incoming->raise();
    if (m_previous < 0) {
        settle();
        return;
    }
    m_pages[m_previous].widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    for (const Page &page : {m_pages[m_previous], m_pages[m_current]})
        page.opacity->setEnabled(true);
    m_tween->start();
}

bool CrossFadeStack::isFading() const
{
    return m_tween->isRunning();
}

void CrossFadeStack::step(double value)
{
    if (m_previous >= 0)
        m_pages[m_previous].opacity->setOpacity(1.0 - value);
    m_pages[m_current].opacity->setOpacity(value);
}

void CrossFadeStack::settle()
{
    for (int i = 0; i < m_pages.size(); ++i) {
        m_pages[i].opacity->setEnabled(false);
        if (i != m_current)
            m_pages[i].widget->hide();
    }
    m_previous = -1;
}
