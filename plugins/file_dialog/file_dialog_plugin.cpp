#include "file_dialog_plugin.h"

#include "dialog_result.h"
#include "korvani/picture.h"
#include "korvani/plugins.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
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

// The names as the dialog's views show them, each an isolated run: in a right-to-left window
// "01_start.png" would otherwise read "start.png_01". The run takes the direction of its first
// letter, so an Arabic name still reads right to left.
class IsolatedNames final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() != 0 || value.typeId() != QMetaType::QString)
            return value;
        return QString(QChar(0x2068) + value.toString() + QChar(0x2069));
    }
};

// Runs a dialog without a nested event loop; none when it was cancelled or went away.
QCoro::Task<std::optional<QString>> runDialog(QFileDialog *raw)
{
    QPointer<QFileDialog> dialog(raw);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt's own dialog (no native one on this desktop): names isolated, and never narrower than its
    // controls, whatever the width of the app's window it opens over.
    dialog->setProxyModel(new IsolatedNames(dialog));
    dialog->setMinimumWidth(dialog->minimumSizeHint().width());
    dialog->resize(dialog->sizeHint().expandedTo(dialog->minimumSize()));
    dialog->open();
    const std::optional<int> result = co_await dialogResult(dialog.data());
    std::optional<QString> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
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
    QStringList filters;
    filters << QString::fromLatin1("Images (*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)");
    const auto picked = co_await openFile(QString(), filters);
    if (!picked)
        co_return std::nullopt;
    co_return prepareImage(*picked, options);
}

QString DesktopFileDialog::prepareImage(const QString &path, const platform::ImagePickOptions &options)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || (size.width() <= options.maxWidth && size.height() <= options.maxHeight))
        return path;
    QImage image = picture::read(path);
    if (image.isNull())
        return path;
    image = picture::scaled(image, QSize(options.maxWidth, options.maxHeight), Qt::KeepAspectRatio);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString out =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
            .filePath(QStringLiteral("picked_%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
    QImageWriter writer(out, reader.format());
    writer.setQuality(options.quality);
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
