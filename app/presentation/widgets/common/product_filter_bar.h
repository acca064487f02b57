#pragma once

#include "presentation/lists/product_query.h"

#include <QWidget>

#include <functional>

class ChipRow;
class QLineEdit;
class QPushButton;

// The search field and chips over a product list. It edits the screen's ProductQuery in place
// and calls `onChanged` after every change; the chips are drawn from the query. The field is not
// refreshed from the query: a text changed elsewhere does not show here.
class ProductFilterBar : public QWidget
{
    Q_OBJECT
public:
    enum Chip { allUnits, byPiece, byWeight, onCredit, notOnCredit, priceUp, priceDown, chipCount };

    ProductFilterBar(ProductQuery &query, std::function<void()> onChanged, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QPushButton *chip(Chip chip) const { return m_chips[chip]; }

    // Draws the chips from the query again (after the screen changed it).
    void redraw();

protected:
    void changeEvent(QEvent *event) override;

private:
    void tap(Chip chip);
    void retranslate();

    ProductQuery &m_query;
    std::function<void()> m_onChanged;
    QLineEdit *m_search;
    ChipRow *m_row;
    QPushButton *m_chips[chipCount] = {};
};
