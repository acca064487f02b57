// Qt's file dialog as every file chooser of the program shows it (the picture dialog's, the print
// dialog's "…"): within the app's window, in the app's words or Qt's own without shortcut marks
// right to left, names, sizes and paths that read in order, names whole.
#pragma once

#include "korvani/platform.h"

#include <QString>

class QFileDialog;

namespace plugins::file_chooser {

// Fits the dialog and shows it with QDialog::open (no nested event loop). Labels the caller
// leaves empty keep Qt's words.
void open(QFileDialog *dialog, const platform::FileDialogTexts &texts = {});

// The words without their keyboard-shortcut marks ("&&" stays one "&"): a mark splits an Arabic
// word's joined letters, so right to left the program's dialogs show none.
QString withoutMarks(QString text);

} // namespace plugins::file_chooser
