/*
 * Lays the pages side by side and moves them as one strip. The strip's position is m_offset,
 * counted in pages: the animation and the mouse drag both write it, then call placePages to turn
 * it into widget positions. m_page is kept apart from it and names the page being headed for, so
 * it changes before the slide is over.
 */
#include "presentation/screens/shared/update_carousel.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/network_image.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// A drag past this share of the width moves one page.
constexpr qreal kSwipeShare = 0.2;

// A light grey box holding the page's image.
QWidget *makePage(const QString &url, QWidget *parent)
{
    auto *page = new QFrame(parent);
    page->setObjectName(QStringLiteral("updateCarouselPage"));
    page->setStyleSheet(QStringLiteral("#updateCarouselPage { background: %1; border-radius: %2px; }")
                            .arg(AppTheme::fieldFill().name())
                            .arg(UpdateCarousel::cornerRadius));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *image = new NetworkImage(page);
    image->setCornerRadius(UpdateCarousel::cornerRadius);
    image->setSource(NetworkImageCache::Source::App);
    image->setUrl(url);
    layout->addWidget(image);
    return page;
}

} // namespace

UpdateCarousel::UpdateCarousel(const QStringList &images, QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("updateCarousel"));
    setFixedHeight(pageHeight);
    for (const QString &url : images)
        m_pages.append(makePage(url, this));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toReal();
        placePages();
    });
}

void UpdateCarousel::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged(page);
}

void UpdateCarousel::animateTo(int page, std::chrono::milliseconds duration)
{
    if (m_pages.isEmpty())
        return;
    // A swipe past either end arrives here as -1 or the page count; clamping turns it into a slide
    // back to the end page.
    page = std::clamp(page, 0, int(m_pages.size()) - 1);
    // Announced before the slide begins, so listeners such as the page dots move along with it.
    setPage(page);
    m_animation->stop();
    // Starting from m_offset rather than from a whole page lets an interrupted slide or a released
    // drag go on from where it stands.
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(qreal(page));
    m_animation->setDuration(int(duration.count()));
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    m_animation->start();
}

void UpdateCarousel::placePages()
{
    const int w = width();
    // Right to left, the first page sits on the right and later ones come in from the left.
    const int direction = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    for (int i = 0; i < m_pages.size(); ++i) {
        // With a width of 400 and an offset of 0.5, page 0 sits at -200 and page 1 at 200; right
        // to left the signs swap.
        const int x = int(std::lround(direction * (i - m_offset) * w));
        m_pages[i]->setGeometry(x, 0, w, pageHeight);
    }
}

void UpdateCarousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePages();
}

qreal UpdateCarousel::dragToPages(int dx) const
{
    if (width() <= 0)
        return 0;
    const int direction = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    // On a width of 400, a drag of 100 pixels to the left (dx -100) gives 0.25 left to right and
    // -0.25 right to left.
    return -direction * qreal(dx) / width();
}

void UpdateCarousel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pages.size() < 2) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A slide still running would go on writing m_offset against the drag.
    m_animation->stop();
    m_dragging = true;
    m_pressX = event->position().toPoint().x();
    m_pressOffset = m_offset;
}

void UpdateCarousel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const qreal last = qreal(m_pages.size() - 1);
    // Measured from the press, not from the last move, so rounding does not add up. The clamp
    // keeps the strip from being pulled beyond its first or last page.
    m_offset = std::clamp(m_pressOffset + dragToPages(event->position().toPoint().x() - m_pressX), 0.0, last);
    placePages();
}

void UpdateCarousel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const qreal moved = dragToPages(event->position().toPoint().x() - m_pressX);
    int target = m_page;
    if (moved > kSwipeShare)
        target = m_page + 1;
    else if (moved < -kSwipeShare)
        target = m_page - 1;
    // Runs for a short drag too: the target is then m_page itself, which brings the strip back or
    // finishes a slide that the press had stopped.
    animateTo(target, std::chrono::milliseconds(300));
}
