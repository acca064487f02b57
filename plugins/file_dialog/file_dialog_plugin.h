// File selection dialogs and image picking on the desktop: the Qt file dialog.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopFileDialog final : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) override;
    // The desktop has no camera capture here: both sources choose a file from the disk.
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource source,
                                                  platform::ImagePickOptions options) override;

    // The picked file as the app receives it: scaled down to fit the limits and re-encoded at
    // the quality asked, in a new temporary file; the file itself when it fits or cannot be
    // decoded (the app judges those).
    static QString prepareImage(const QString &path, const platform::ImagePickOptions &options);
};

} // namespace plugins
