#pragma once

#include <QPixmap>
#include <QWidget>

// The application logo at the top of the sign-in screens: size x size, fitted inside with its
// aspect kept, in a rectangle with corners of radius 24.
class LogoHeader : public QWidget
{
    Q_OBJECT
public:
    explicit LogoHeader(int size = 96, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    static constexpr int cornerRadius = 24;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    // The logo scaled for the last paint: the start screen paints it more than once.
    QPixmap m_scaled;
};
