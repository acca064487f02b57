#include "print_dialog_plugin.h"

#include "dialog_result.h"
#include "korvani/plugins.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

namespace plugins {

void DesktopPrintDialog::printDocument(QPdfDocument &document, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::PlatformException(QStringLiteral("print_failed"),
                                          QStringLiteral("the printer cannot be opened"));
    const QRect area = painter.viewport();
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            printer.newPage();
        const QSize page = document.pagePointSize(i).toSize().scaled(area.size(), Qt::KeepAspectRatio);
        if (page.isEmpty())
            continue;
        const QImage image = document.render(i, page);
        painter.drawImage(QRect(area.topLeft(), page), image);
    }
    painter.end();
}

QCoro::Task<bool> DesktopPrintDialog::printPdf(QByteArray pdf, QString jobName)
{
    // Qt PDF reads from a file; the bytes are checked before any dialog opens.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        throw platform::PlatformException(QStringLiteral("print_failed"),
                                          QStringLiteral("cannot stage the document"));
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        throw platform::PlatformException(QStringLiteral("invalid_pdf"),
                                          QStringLiteral("the document is not a readable PDF"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    auto shell = platform::find<platform::Shell>();
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, shell ? shell->rootView() : nullptr);
    dialog->open();
    const std::optional<int> result = co_await dialogResult(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return false;
    printDocument(document, printer);
    co_return true;
}

} // namespace plugins

extern "C" void UI_CALL PrintDialogPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::PrintDialog>(std::make_shared<plugins::DesktopPrintDialog>());
}
