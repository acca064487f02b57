#pragma once

#include <QObject>

class QAbstractScrollArea;

// Gives every scroll area of the application thin bars that show only while scrolling: each area,
// when it is first shown, has its own bars switched off and a FadingScrollBar laid over each side
// that may scroll. A side the area switched off itself stays without a bar; an area whose
// "plainScrollBars" property is true keeps Qt's bars.
class FadingScrollBars : public QObject
{
    Q_OBJECT
public:
    // Installs the watcher on the application once.
    static void install();
    // Fits the bars to one area now (an area built and shown before the watcher is installed).
    static void fit(QAbstractScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
