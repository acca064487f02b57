// The PDF side of printing: reading the document and drawing its pages on the chosen printer. A
// library of its own (poppler and Qt Print Support with everything they link), loaded by the
// print dialog plug-in on the first print rather than with the application.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QPrinter;

namespace Poppler {
class Document;
}

#if defined(KORVANI_PDF_PRINTER_BUILD)
#define KORVANI_PDF_PRINTER_API Q_DECL_EXPORT
#else
#define KORVANI_PDF_PRINTER_API Q_DECL_IMPORT
#endif

namespace plugins::pdf_printer {

// The document is checked before any dialog opens: "invalid_pdf" when it is not a readable PDF.
// Then the Qt print dialog; false when it is closed without printing. Throws "print_failed"
// when the printer or a page cannot be drawn.
KORVANI_PDF_PRINTER_API QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName);

// Draws every page of the document on the printer as vector, each on a sheet of the page's own
// size (an 80 mm receipt stays 80 mm wide whatever paper the printer was set to). Throws
// PlatformException "print_failed" when the printer or a page cannot be drawn.
KORVANI_PDF_PRINTER_API void printDocument(Poppler::Document &document, QPrinter &printer);

// What the plug-in resolves once the library is loaded.
struct Entry
{
    QCoro::Task<bool> (*printPdf)(QByteArray pdf, QString jobName);
};

} // namespace plugins::pdf_printer

// The library's entry point, resolved by name: a pointer to its `Entry`.
extern "C" KORVANI_PDF_PRINTER_API const void *korvani_pdf_printer_entry();
