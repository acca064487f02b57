#pragma once

#include <QFrame>

class ProductLine;

// One line of the sale at the point of sale: the product's photo, name and sum, and its minus,
// quantity, plus and delete buttons. The sale is the screen's: the tile signals each button.
class PosLineTile : public QFrame
{
    Q_OBJECT
public:
    explicit PosLineTile(const ProductLine &line, QWidget *parent = nullptr);

signals:
    void minusClicked();
    void plusClicked();
    void removeClicked();
};
