#pragma once

#include <QWidget>

// The point of sale's four ways to a buyer, side by side: scan a client's code, the app clients'
// sheet, the offline customers' sheet and the walk-in buyer. The screen opens what each asks for.
class PosBuyerButtons : public QWidget
{
    Q_OBJECT
public:
    explicit PosBuyerButtons(QWidget *parent = nullptr);

signals:
    void scanAsked();
    void clientsAsked();
    void offlineAsked();
    void walkInChosen();
};
