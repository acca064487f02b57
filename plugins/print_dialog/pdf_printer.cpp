/*
 * Prints a PDF held in memory: the bytes are parsed and checked, the system's print dialog is
 * shown, and on acceptance every page that loads is drawn onto the printer at its own size. The
 * dialog and the drawing share one QPrinter, which carries the user's choices from the first to
 * the second. Unreadable documents and printing failures are thrown as exceptions, so a false
 * result means only that the dialog was not accepted.
 */
#include "pdf_printer.h"

#include "dialog_result.h"
#include "korvani/platform.h"
#include "print_dialog_fit.h"

#include <poppler-qt6.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>

namespace plugins::pdf_printer {

namespace {

platform::PlatformException printFailed(const QString &why)
{
    return platform::PlatformException(QStringLiteral("print_failed"), why);
}

// The printer takes the page's own size, upright, turned as the page is shown. Set before the
// page begins: the PDF engine starts each new page with the layout it holds then.
void takePageSize(QPrinter &printer, const Poppler::Page &page)
{
    const QSizeF shown = page.pageSizeF();
    if (shown.isEmpty())
        return;
    // QPageSize is given upright and the orientation does the turning: a page shown as 842x595
    // points is set as 595x842 with Landscape.
    const QSizeF upright(std::min(shown.width(), shown.height()), std::max(shown.width(), shown.height()));
    printer.setPageOrientation(shown.width() > shown.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    printer.setPageSize(QPageSize(upright, QPageSize::Point));
}

} // namespace

void printDocument(Poppler::Document &document, QPrinter &printer)
{
    // Drawn through QPainter the pages reach the printer as paths and text, not as a bitmap.
    document.setRenderBackend(Poppler::Document::QPainterBackend);
    // The PDF page brings its own margins, so drawing starts at the paper's corner with none
    // added.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter;
    for (int i = 0; i < document.numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document.page(i);
        if (!page)
            continue;
        takePageSize(printer, *page);
        // The painter begins only once the first page that loads has set its size, as beginning
        // also starts the first sheet. Pages that fail to load before or after are skipped without
        // leaving a blank one.
        if (!painter.isActive()) {
            if (!painter.begin(&printer))
                throw printFailed(QStringLiteral("the printer cannot be opened"));
        } else if (!printer.newPage()) {
            printer.abort();
            throw printFailed(QStringLiteral("the printer refused a new page"));
        }
        // Page sizes are in points, 72 to the inch, so drawing at the printer's resolution keeps
        // the true size: at 600 dpi a width of 595 points covers about 4958 dots.
        const double dpi = printer.resolution();
        if (!page->renderToPainter(&painter, dpi, dpi)) {
            printer.abort();
            throw printFailed(QStringLiteral("a page cannot be drawn"));
        }
    }
    // The painter was never begun if no page could be loaded.
    if (painter.isActive())
        painter.end();
}

QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName)
{
    // The bytes are checked before any dialog opens.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    // A locked document still needs its password, so it is refused like a broken or empty one.
    if (!document || document->isLocked() || document->numPages() < 1)
        throw platform::PlatformException(QStringLiteral("invalid_pdf"),
                                          QStringLiteral("the document is not a readable PDF"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    auto shell = platform::find<platform::Shell>();
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, shell ? shell->rootView() : nullptr);
    dialog->open();
    PrintDialogFit::apply(dialog);
    const std::optional<int> result = co_await dialogResult(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Covers both a cancelled dialog and one destroyed with its parent, which gives no result.
    if (result != QDialog::Accepted)
        co_return false;
    printDocument(*document, printer);
    co_return true;
}

} // namespace plugins::pdf_printer

const void *korvani_pdf_printer_entry()
{
    // Static, so the returned pointer stays valid after the call; the caller must read it as an
    // Entry.
    static const plugins::pdf_printer::Entry entry{&plugins::pdf_printer::printPdf};
    return &entry;
}
