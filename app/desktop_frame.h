#pragma once

#include <QWidget>

// Fills the window with the light grey 0xFFF5F5F5 and lays its child out in a column at the top
// centre, at most 480 pixels wide (a narrower window gives it the full width), as tall as the
// window. Dialogs, sheets and message bars are drawn over that column.
class DesktopFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 480;

    // Takes ownership of `child`.
    explicit DesktopFrame(QWidget *child, QWidget *parent = nullptr);

    QWidget *column() const { return m_column; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_column;
    QWidget *m_child;
};
