#pragma once

#include <QList>
#include <QWidget>

#include <chrono>

class QGraphicsOpacityEffect;

namespace kit {
class Tween;
}

// Pages that share one place; changing the current page cross-fades from the old one to the new
// one. Only the current page takes input, also while the fade runs. Sized by the largest page.
class CrossFadeStack : public QWidget
{
    Q_OBJECT
public:
    explicit CrossFadeStack(std::chrono::milliseconds fade, QWidget *parent = nullptr);

    int addPage(QWidget *page);
    int currentIndex() const { return m_current; }
    QWidget *currentPage() const;
    // Shows `index` at once when nothing is shown yet, else fades to it.
    void setCurrentIndex(int index);
    bool isFading() const;

private:
    struct Page
    {
        QWidget *widget;
        QGraphicsOpacityEffect *opacity;
    };
    void step(double value);
    void settle();

    QList<Page> m_pages;
    int m_current = -1;
    int m_previous = -1;
    kit::Tween *m_tween;
};
