#pragma once

#include <QFrame>

#include <functional>

// A surface (a row, a card, an avatar) that acts like a button: a left click released over it, or
// Enter or Space while it has the keyboard focus, taps it. Its children are laid out in it as in
// any frame; a focus ring is drawn only when the focus came from the keyboard.
class TapSurface : public QFrame
{
    Q_OBJECT
public:
    explicit TapSurface(QWidget *parent = nullptr);
    explicit TapSurface(std::function<void()> onTap, QWidget *parent = nullptr);

    void tap();
    // A surface that leads nowhere shows no hand, takes no focus and lets clicks and keys pass on.
    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_keyboardFocus = false;
    bool m_tappable = true;
};
