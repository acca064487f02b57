/*
 * Forwards a print request to a library loaded at run time. The registrar installs a
 * DesktopPrintDialog, whose printPdf() asks pdfPrinter() for the library's Entry and awaits the
 * function it points to. The Entry is kept in a static, so later requests skip the lookup.
 */
#include "print_dialog_plugin.h"

#include "korvani/plugins.h"
#include "pdf_printer.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace plugins {

namespace {

// The folder of this plug-in: the PDF printer library is built and shipped beside it.
QString pluginFolder()
{
#ifdef Q_OS_UNIX
    Dl_info info{};
    // The address of this very function tells dladdr which binary holds it, so the path is the
    // plug-in's own even when the application lies elsewhere.
    if (dladdr(reinterpret_cast<void *>(&pluginFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return {};
}

// Loaded once, never unloaded (a print may be under way); null when it cannot be loaded.
const pdf_printer::Entry *pdfPrinter(QString &failure)
{
    static QLibrary *library = nullptr;
    static const pdf_printer::Entry *entry = nullptr;
    if (entry)
        return entry;
    if (!library) {
        const QString folder = pluginFolder();
        library = new QLibrary(folder.isEmpty() ? QStringLiteral("korvani_pdf_printer")
                                                : QDir(folder).filePath(QStringLiteral("korvani_pdf_printer")));
        // Set before resolve(), which loads the library on demand.
        library->setLoadHints(QLibrary::PreventUnloadHint);
    }
    using EntryPoint = const void *(*)();
    // After a failure the QLibrary is kept and entry stays null, so the next print tries again.
    if (const auto point = reinterpret_cast<EntryPoint>(library->resolve("korvani_pdf_printer_entry")))
        entry = static_cast<const pdf_printer::Entry *>(point());
    else
        failure = library->errorString();
    return entry;
}

} // namespace

QCoro::Task<bool> DesktopPrintDialog::printPdf(QByteArray pdf, QString jobName)
{
    QString failure;
    const pdf_printer::Entry *printer = pdfPrinter(failure);
    if (!printer)
        throw platform::PlatformException(QStringLiteral("print_failed"),
                                          QStringLiteral("the printing library cannot be loaded: ") + failure);
    co_return co_await printer->printPdf(std::move(pdf), std::move(jobName));
}

} // namespace plugins

extern "C" void UI_CALL PrintDialogPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::PrintDialog>(std::make_shared<plugins::DesktopPrintDialog>());
}
