#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QToolButton;

// The optional screenshot of a feedback note: an "add an image" box, or the picked image filling
// it with a close button at its top right corner. A tap anywhere else asks for a (new) image.
class FeedbackImageBox : public QWidget
{
    Q_OBJECT
public:
    FeedbackImageBox(std::function<void()> onPick, std::function<void()> onRemove, QWidget *parent = nullptr);

    void setImage(const QImage &image);
    bool hasImage() const { return !m_image.isNull(); }
    QToolButton *removeButton() const { return m_remove; }
    QSize sizeHint() const override;

    static constexpr int boxHeight = 100;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::function<void()> m_onPick;
    QImage m_image;
    QToolButton *m_remove;
};
