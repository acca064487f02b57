#pragma once

#include <QAbstractButton>

// A switch that shows what it is told: a click asks for the other position, the owner moves it.
// The knob sits inside its track, at the end of the reading direction when on.
class ToggleSwitch : public QAbstractButton
{
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QRectF trackRect() const;
    QRectF knobRect() const;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
};
