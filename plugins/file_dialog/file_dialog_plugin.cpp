/*
 * Shows Qt's file dialog to open, save or pick a picture, and gives back the chosen path or none.
 * The three requests differ only in how they set up the dialog; runDialog then shows it, suspends
 * until it ends, reads the choice and disposes of it. Picking a picture also remembers its folder
 * in the settings and passes the file through prepareImage, which may hand back a smaller
 * temporary copy.
 */
#include "file_dialog_plugin.h"

#include "dialog_result.h"
#include "file_chooser.h"
#include "korvani/picture.h"
#include "korvani/plugins.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

namespace plugins {

namespace {

QWidget *dialogParent()
{
    auto shell = platform::find<platform::Shell>();
    return shell ? shell->rootView() : nullptr;
}

// Runs a dialog without a nested event loop; none when it was cancelled or went away.
QCoro::Task<std::optional<QString>> runDialog(QFileDialog *raw, const platform::FileDialogTexts &texts = {})
{
    // The dialog belongs to the shell's view and can be destroyed with it during the wait; the
    // guarded pointer then turns null.
    QPointer<QFileDialog> dialog(raw);
    // The dialog has to outlive its closing, because the selected files are read from it
    // afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    file_chooser::open(dialog, texts);
    const std::optional<int> result = co_await dialogResult(dialog.data());
    std::optional<QString> chosen;
    // A destroyed dialog yields no result, which never equals Accepted, so it ends like a
    // cancelled one.
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    // The coroutine may be resuming from inside the dialog's own finished signal, so an immediate
    // delete would destroy the sender while it is still emitting.
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

// Where the last picture was taken from, kept between runs.
const QString kPictureFolderKey = QStringLiteral("file_dialog/picture_folder");

// The folder a picture is first looked for in: where the last one came from, else the user's
// pictures, else home (never the program's working folder).
QString pictureFolder()
{
    const QString last = QSettings().value(kPictureFolderKey).toString();
    // The remembered folder may have been removed or renamed since the last run.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace

QCoro::Task<std::optional<QString>> DesktopFileDialog::openFile(QString title, QStringList nameFilters)
{
    auto *dialog = new QFileDialog(dialogParent(), title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> DesktopFileDialog::saveFile(QString title, QString suggestedName)
{
    auto *dialog = new QFileDialog(dialogParent(), title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(suggestedName);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> DesktopFileDialog::pickImage(platform::ImageSource,
                                                                 platform::ImagePickOptions options)
{
    const QString name =
        options.texts.filterName.isEmpty() ? QStringLiteral("Images") : options.texts.filterName;
    auto *dialog =
        new QFileDialog(dialogParent(), options.texts.title, pictureFolder(),
                        name + QStringLiteral(" (*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setViewMode(QFileDialog::Detail);
    // The filter by its name alone: Latin patterns inside an Arabic name read out of order.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const auto picked = co_await runDialog(dialog, options.texts);
    if (!picked)
        co_return std::nullopt;
    // Stored only after a choice, so cancelling keeps the earlier folder.
    QSettings().setValue(kPictureFolderKey, QFileInfo(*picked).absolutePath());
    co_return prepareImage(*picked, options);
}

QString DesktopFileDialog::prepareImage(const QString &path, const platform::ImagePickOptions &options)
{
    // Asking the reader for the size does not decode the pixels, so a picture that already fits
    // costs little.
    QImageReader reader(path);
    const QSize size = reader.size();
    // Either side over its limit is enough to scale: with limits of 1000 by 1000, 800x600 comes
    // back as it is, while 4000x300 goes on. An unknown size returns the original path.
    if (!size.isValid() || (size.width() <= options.maxWidth && size.height() <= options.maxHeight))
        return path;
    QImage image = picture::read(path);
    if (image.isNull())
        return path;
    image = picture::scaled(image, QSize(options.maxWidth, options.maxHeight), Qt::KeepAspectRatio);
    // A fresh identifier in each name keeps one pick from overwriting another's copy: "Photo.JPG"
    // becomes "picked_", 32 hex digits and ".jpg".
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString out =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
            .filePath(QStringLiteral("picked_%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
    // The format comes from the reader, not from the new file's suffix, so a file with a
    // misleading suffix keeps its real encoding.
    QImageWriter writer(out, reader.format());
    writer.setQuality(options.quality);
    // When the copy cannot be written the caller still gets a path, that of the unscaled original.
    if (!writer.write(image))
        return path;
    return out;
}

} // namespace plugins

extern "C" void UI_CALL FileDialogPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::FileDialog>(std::make_shared<plugins::DesktopFileDialog>());
}
