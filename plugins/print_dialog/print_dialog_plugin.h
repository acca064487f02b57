// Printing PDF documents: the Qt print dialog, pages drawn as vector through poppler's Qt binding.
#pragma once

#include "korvani/platform.h"

class QPrinter;

namespace Poppler {
class Document;
}

namespace plugins {

class DesktopPrintDialog final : public platform::PrintDialog
{
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;

    // Draws every page of the document on the printer as vector, each on a sheet of the page's
    // own size (an 80 mm receipt stays 80 mm wide whatever paper the printer was set to).
    // Throws PlatformException "print_failed" when the printer or a page cannot be drawn.
    static void printDocument(Poppler::Document &document, QPrinter &printer);
};

} // namespace plugins
