#pragma once

#include <QScrollArea>

// A vertical scroll area that asks for its content's full height and, when the page has less room,
// shrinks and scrolls instead of squeezing the content. For a block of controls above a list that
// must keep some of the page.
class FittedScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit FittedScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
