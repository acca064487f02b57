/*
 * Takes pictures of the desktop picture and print dialogs by driving the app's real calls. Each of
 * the three functions goes through withDialog, which installs a shell and a dialog plugin, and
 * runs a lambda that starts the app's call without awaiting it. The lambda polls the window's
 * children until the dialog appears, sets up its widgets, waits, grabs the image and rejects the
 * dialog so that the started call can end. withDialog sets and then clears the same installed
 * services every time, so the pictures must be taken one after another.
 */
#include "platform_dialogs.h"

#include "data/backend/supabase_service.h"
#include "data/services/storage_service.h"
#include "kit/clock.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"
#include "presentation/printing/receipt_service.h"

#include "file_dialog_plugin.h"
#include "korvani/platform.h"
#include "print_dialog_plugin.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace gallery {

namespace {

// The engine's side for the dialogs: the gallery's column is the app's window.
class ColumnShell final : public platform::Shell
{
public:
    // The widget is borrowed, not owned: it must outlive the time this shell stays installed.
    explicit ColumnShell(QWidget *root) : m_root(root) {}
    QWidget *rootView() const override { return m_root; }
    QString assetsPath() const override { return {}; }
    QStringList arguments() const override { return {}; }

private:
    QWidget *m_root;
};

// Runs detached from the code that takes the picture, so the exception of a cancelled pick ends
// here.
QCoro::Task<> picturePicker()
{
    try {
        StorageService storage(SupabaseService::instance());
        co_await storage.pickImage();
    } catch (const std::exception &) {
        // Closed without a picture.
    }
}

// The price is given in millionths: 12'500'000 is 12.5.
QCoro::Task<> labelPrint()
{
    try {
        co_await ReceiptService::instance().printProductBarcode(QStringLiteral("6111245590127"),
                                                                Decimal::fromMillionths(12'500'000));
    } catch (const std::exception &e) {
        // Closed without printing, or the print could not start: said, the picture then fails.
        qWarning("gallery print: %s", e.what());
    }
}

// The dialog the app's call opened over the window (at most 3 s).
template<class Dialog> QCoro::Task<Dialog *> opened(QWidget *window)
{
    // Sleeps before each look, 60 looks of 50 ms at most, so the event loop gets to run the
    // spawned call that creates the dialog.
    for (int waited = 0; waited < 3000; waited += 50) {
        co_await kit::delay(std::chrono::milliseconds(50));
        // The search is recursive but goes by type, so the dialog must sit somewhere below the
        // window, and looking for a QFileDialog passes over an open QPrintDialog.
        if (auto *dialog = window->findChild<Dialog *>())
            co_return dialog;
    }
    throw std::runtime_error("the dialog did not open");
}

// Runs `take` with the dialogs installed over the window, then takes them away again once the
// dialog it opened has closed, whatever happened.
template<class Service, class Plugin, class Take> QCoro::Task<QImage> withDialog(QWidget *window, Take take)
{
    platform::install<platform::Shell>(std::make_shared<ColumnShell>(window));
    platform::install<Service>(std::make_shared<Plugin>());
    // A handler cannot contain co_await, so the exception is stored here, the cleanup below waits
    // outside the catch, and the failure is rethrown last.
    std::exception_ptr failure;
    QImage picture;
    try {
        // `take` is a by-value parameter and so lives in this coroutine's frame: the lambda's
        // captures stay valid while its own coroutine is suspended.
        picture = co_await take();
    } catch (...) {
        failure = std::current_exception();
    }
    // Gives the app's call time to resume from the rejected dialog while the services are still
    // installed. Afterwards both are null; whatever was installed earlier is not restored.
    co_await kit::delay(std::chrono::milliseconds(100));
    platform::install<Service>(nullptr);
    platform::install<platform::Shell>(nullptr);
    if (failure)
        std::rethrow_exception(failure);
    co_return picture;
}

// A dialog's sample folder: files of the given sizes (their bytes do not matter, only their names and
// sizes are shown) and one subfolder.
template<std::size_t N>
void writeSamples(const QString &folder, const std::pair<QString, int> (&files)[N], const QString &subfolder)
{
    for (const auto &[name, bytes] : files) {
        QFile file(QDir(folder).filePath(name));
        // A short write counts as a failure too, since the returned count must equal the requested
        // size.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'x')) != bytes)
            throw std::runtime_error("cannot write a dialog's sample files");
    }
    QDir(folder).mkdir(subfolder);
}

} // namespace

QCoro::Task<QImage> fileDialogPicture(QWidget *window)
{
    // Held in the coroutine's frame, so the folder is deleted only after the dialog has been
    // pictured and closed.
    QTemporaryDir pictures;
    // Any language other than Arabic gets the French names.
    const bool arabic = kit::Locale::instance().language() == QLatin1String("ar");
    const std::pair<QString, int> files[] = {
        {QStringLiteral("receipt.png"), 126},
        {QStringLiteral("shop_front.jpg"), 3000},
        {QStringLiteral("products_2026.webp"), 2400000},
        {arabic ? QStringLiteral("صورة رف التوابل في واجهة المتجر.png")
                : QStringLiteral("photo du rayon des épices de la boutique.png"),
         5200},
        {arabic ? QStringLiteral("إيصال تحويل بنكي لشهر ديسمبر 2026.png")
                : QStringLiteral("reçu virement bancaire décembre 2026.png"),
         48000},
    };
    writeSamples(pictures.path(), files, QStringLiteral("photos"));
    // The folder the last picture came from: the dialog opens straight into it.
    QSettings().setValue(QStringLiteral("file_dialog/picture_folder"), pictures.path());
    co_return co_await withDialog<platform::FileDialog, plugins::DesktopFileDialog>(
        window, [window]() -> QCoro::Task<QImage> {
            // Spawned, not awaited: the call waits for the dialog to close, and only the code
            // below closes it.
            kit::spawn(picturePicker(), "gallery file dialog");
            QFileDialog *dialog = co_await opened<QFileDialog>(window);
            co_await kit::delay(std::chrono::milliseconds(600));
            const QImage picture = dialog->grab().toImage();
            dialog->reject();
            co_return picture;
        });
}

QCoro::Task<QImage> printDialogPicture(QWidget *window)
{
    co_return co_await withDialog<platform::PrintDialog, plugins::DesktopPrintDialog>(
        window, [window]() -> QCoro::Task<QImage> {
            kit::spawn(labelPrint(), "gallery print dialog");
            QPrintDialog *dialog = co_await opened<QPrintDialog>(window);
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            // Matches part of an entry's text. Without the list or a match the index is -1 and the
            // current printer stays; 0 is a valid entry, hence the test for >= 0.
            if (const int toFile =
                    printers ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
                toFile >= 0)
                printers->setCurrentIndex(toFile);
            // Only text for the picture: the dialog is rejected, so nothing is printed to this
            // path.
            if (auto *output = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
                output->setText(QStringLiteral("/home/amina/Documents/KV-F-cust/receipt_63E36C4D.pdf"));
            co_await kit::delay(std::chrono::milliseconds(400));
            const QImage picture = dialog->grab().toImage();
            dialog->reject();
            co_return picture;
        });
}

QCoro::Task<QImage> printChooserPicture(QWidget *window)
{
    QTemporaryDir reports;
    const bool arabic = kit::Locale::instance().language() == QLatin1String("ar");
    const std::pair<QString, int> files[] = {
        {QStringLiteral("receipt_63E36C4D.pdf"), 4200},
        {QStringLiteral("stock_report.pdf"), 92950},
        {arabic ? QStringLiteral("كشف حساب الزبون لشهر ديسمبر 2026.pdf")
                : QStringLiteral("relevé du compte client décembre 2026.pdf"),
         38000},
    };
    writeSamples(reports.path(), files, QStringLiteral("archive"));
    // Names a file that is not among the samples, inside their folder.
    const QString output = QDir(reports.path()).filePath(QStringLiteral("label_6111245590127.pdf"));
    co_return co_await withDialog<platform::PrintDialog, plugins::DesktopPrintDialog>(
        window, [window, output]() -> QCoro::Task<QImage> {
            kit::spawn(labelPrint(), "gallery print dialog");
            QPrintDialog *dialog = co_await opened<QPrintDialog>(window);
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            if (const int toFile =
                    printers ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
                toFile >= 0)
                printers->setCurrentIndex(toFile);
            if (auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
                path->setText(output);
            auto *browse = dialog->findChild<QToolButton *>(QStringLiteral("fileBrowser"));
            // The widgets above are optional, but without this button there is no chooser to
            // picture, so its absence fails the picture.
            if (!browse)
                throw std::runtime_error("the print dialog has no file button");
            co_await kit::delay(std::chrono::milliseconds(200));
            browse->click();
            // A second wait of up to 3 s, this time for the chooser that the click opens.
            QFileDialog *chooser = co_await opened<QFileDialog>(window);
            if (auto *detail = chooser->findChild<QToolButton *>(QStringLiteral("detailModeButton")))
                detail->click();
            co_await kit::delay(std::chrono::milliseconds(600));
            const QImage picture = chooser->grab().toImage();
            // The inner dialog closes first, then the print dialog, whose rejection ends the
            // spawned print call.
            chooser->reject();
            dialog->reject();
            co_return picture;
        });
}

} // namespace gallery
