// The platform's picture and print dialogs as the gallery shows them: each opened over the app's
// window by the app's own call, its picture taken once it has settled, then closed.
#pragma once

#include <QCoroTask>
#include <QImage>

class QWidget;

namespace gallery {

// The picture dialog opened again into the folder the last picture came from: a few pictures, some
// with names longer than the dialog has room for on one line, in the interface language's words.
// Throws when it does not open.
QCoro::Task<QImage> fileDialogPicture(QWidget *window);

// The print dialog for a product label, printing to a file whose path is longer than its field.
// Throws when it does not open.
QCoro::Task<QImage> printDialogPicture(QWidget *window);

// The file chooser the print dialog's "…" opens, in the detail view of a folder of a few reports,
// one with a name longer than the dialog has room for on one line. Throws when it does not open.
QCoro::Task<QImage> printChooserPicture(QWidget *window);

} // namespace gallery
