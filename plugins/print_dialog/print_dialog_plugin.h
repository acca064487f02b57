// Printing PDF documents: the Qt print dialog, pages drawn as vector through poppler's Qt binding,
// both in the PDF printer library, loaded on the first print.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopPrintDialog final : public platform::PrintDialog
{
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
};

} // namespace plugins
