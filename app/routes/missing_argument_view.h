#pragma once

#include <QWidget>

// What a route shows when its screen needs a model record and was given anything else: nothing,
// and the route closes itself after its first frame.
class MissingArgumentView : public QWidget
{
    Q_OBJECT
public:
    explicit MissingArgumentView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_leaving = false;
};
