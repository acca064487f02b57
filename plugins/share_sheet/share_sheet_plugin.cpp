/*
 * Shares files by opening the folder of the first one in the desktop's file manager, once each
 * path has proved to be an existing file.
 */
#include "share_sheet_plugin.h"

#include "korvani/plugins.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace plugins {

QCoro::Task<> DesktopShareSheet::shareFiles(QStringList paths, QString)
{
    if (paths.isEmpty())
        throw platform::PlatformException(QStringLiteral("file_not_found"), QStringLiteral("nothing to share"));
    // Checked before anything opens, so a single missing file, or a folder among the paths, stops
    // the whole share.
    for (const QString &p : paths) {
        if (!QFileInfo(p).isFile())
            throw platform::PlatformException(QStringLiteral("file_not_found"), p);
    }
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.constFirst()).absolutePath());
    if (!QDesktopServices::openUrl(folder))
        throw platform::PlatformException(QStringLiteral("share_failed"),
                                          QStringLiteral("no file manager could show the file"));
    co_return;
}

} // namespace plugins

extern "C" void UI_CALL ShareSheetPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::ShareSheet>(std::make_shared<plugins::DesktopShareSheet>());
}
