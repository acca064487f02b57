// Printing PDF documents: the Qt print dialog, pages drawn with Qt PDF.
#pragma once

#include "korvani/platform.h"

class QPdfDocument;
class QPrinter;

namespace plugins {

class DesktopPrintDialog final : public platform::PrintDialog
{
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;

    // Draws every page of the document on the printer, each fitted to the printable area.
    // Throws PlatformException "print_failed" when the printer cannot be drawn on.
    static void printDocument(QPdfDocument &document, QPrinter &printer);
};

} // namespace plugins
