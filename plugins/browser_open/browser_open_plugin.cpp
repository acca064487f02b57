/*
 * Hands an address to the desktop only when it is one of a few kinds: web, phone, mail or an
 * existing local folder.
 */
#include "browser_open_plugin.h"

#include "korvani/plugins.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace plugins {

bool DesktopBrowserOpen::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // These carry their target in the path: "tel:123" passes, a bare "tel:" does not.
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    // A folder is shown, never run; a file could be a program.
    if (url.isLocalFile() && url.query().isEmpty() && url.fragment().isEmpty())
        return QFileInfo(url.toLocalFile()).isDir();
    return false;
}

// Refusal and a failed launch both answer false.
QCoro::Task<bool> DesktopBrowserOpen::openUrl(QUrl url)
{
    if (!isAllowed(url))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

} // namespace plugins

extern "C" void UI_CALL BrowserOpenPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::BrowserOpen>(std::make_shared<plugins::DesktopBrowserOpen>());
}
