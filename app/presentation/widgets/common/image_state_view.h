#pragma once

#include <QSize>
#include <QWidget>

class QLabel;
class ProgressSpinner;

// What a network picture shows while it has no picture: a filled rounded box holding a spinner
// while it loads, or a broken-picture sign and a short line when it could not be had. The box
// fills its parent up to an optional largest size (a full-screen viewer keeps a card, not a wall).
class ImageStateView : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Loading, Broken };

    ImageStateView(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setCornerRadius(qreal radius);
    // The box's largest size; an empty size lets it fill the parent.
    void setMaximumBox(QSize size);
    // Places the box over `area`, centred, and sizes the spinner or sign to it.
    void place(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void arrange();

    Kind m_kind;
    qreal m_radius = 0;
    QSize m_maximumBox;
    ProgressSpinner *m_spinner = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    int m_iconSize = 0;
};
