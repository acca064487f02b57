#pragma once

#include <QAbstractButton>

// A switch that shows what it is told: a click asks for the other position, the owner moves it
// (unless it is told to move on a click itself). The knob sits inside its track, at the end of the
// reading direction when on. Enter or Space clicks it when it has the focus.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look {
        // A setting's switch: the accent when on, the outline's grey when off.
        setting,
        // A state's switch (open or closed): green when on, the faint grey when off.
        status,
    };

    explicit ToggleSwitch(QWidget *parent = nullptr);
    explicit ToggleSwitch(Look look, QWidget *parent = nullptr);

    // On: a click moves the knob at once, before the owner hears of it.
    void setMovesOnClick(bool moves) { m_movesOnClick = moves; }

    QRectF trackRect() const;
    QRectF knobRect() const;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    bool m_movesOnClick = false;
    bool m_keyboardFocus = false;
};
