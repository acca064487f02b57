// Qt's print dialog fitted to the app's window and language: as wide as its output path needs, up
// to the window it opens over; the path read left to right and, when even that is too narrow,
// cut in its middle while it is not being edited; right to left, no shortcut marks in its words;
// its "…" opens the program's own file chooser.
#pragma once

#include <QObject>

class QDialog;
class QLineEdit;

namespace plugins::pdf_printer {

class PrintDialogFit final : public QObject
{
public:
    // Fits a dialog that is shown; lives as long as it.
    static void apply(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PrintDialogFit(QDialog *dialog, QLineEdit *path);

    // Wider, about the same centre, until the path fits or the window's room is used.
    void holdWholePath();
    // What of the path field's width its text may take.
    int pathRoom() const;
    bool paintPath();
    void withoutMarks();
    // The output file chosen in the chooser every file dialog of the program is, opened over this
    // one without a nested event loop, in place of the one Qt runs in its own.
    void chooseFile();

    // Both outlive this filter, a child of the dialog made after them.
    QDialog *m_dialog;
    QLineEdit *m_path;
};

} // namespace plugins::pdf_printer
