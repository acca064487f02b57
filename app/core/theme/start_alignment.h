#pragma once

#include <QObject>
#include <Qt>

class QWidget;

// Labels and line edits align to the start of their layout direction, whatever the script of
// their text. Qt resolves a leading or trailing alignment of plain text by the text's own
// direction, so a Latin name sat at the left of an Arabic list. This filter, installed once on
// the application, turns a leading/trailing alignment into the absolute side of the widget's
// direction and turns it again when the direction changes; centred texts and alignments a
// screen made absolute itself are left as they are.
class StartAlignment : public QObject
{
    Q_OBJECT
public:
    // Installs the one filter on the application (again: nothing).
    static void install();

    // Resolves one widget now (a QLabel or QLineEdit; others are ignored).
    static void apply(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
