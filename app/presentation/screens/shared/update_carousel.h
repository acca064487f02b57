#pragma once

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

// The update screen's image pages, 220 high: swiped by hand or moved by the screen's timer. Each
// page shows its image from the network (disk cached) with rounded corners, a grey box with a
// progress indicator while it loads and one with a broken-image mark when it cannot be had.
class UpdateCarousel : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateCarousel(const QStringList &images, QWidget *parent = nullptr);

    int page() const { return m_page; }
    int pageCount() const { return m_pages.size(); }
    // Slides to `page` over `duration`; the page counts as reached at once.
    void animateTo(int page, std::chrono::milliseconds duration);

    static constexpr int pageHeight = 220;
    static constexpr int cornerRadius = 18;

signals:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setPage(int page);
    void placePages();
    // Pixels of a horizontal drag turned into pages (positive = towards later pages).
    qreal dragToPages(int dx) const;

    QList<QWidget *> m_pages;
    int m_page = 0;
    qreal m_offset = 0; // the page shown at the left edge of the view, fractional while moving
    QVariantAnimation *m_animation;
    bool m_dragging = false;
    int m_pressX = 0;
    qreal m_pressOffset = 0;
};
