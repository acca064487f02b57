/*
 * Takes the first command-line argument that passes isLink() as the initial link and installs the
 * service that answers with it.
 */
#include "app_link_plugin.h"

#include "korvani/plugins.h"

#include <QRegularExpression>

namespace plugins {

DesktopAppLinks::DesktopAppLinks(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (isLink(a)) {
            m_initial = QUrl(a, QUrl::StrictMode);
            break;
        }
    }
}

bool DesktopAppLinks::isLink(const QString &argument)
{
    // A scheme of two letters or more keeps "C:\..." paths out.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://\\S+$"));
    if (!form.match(argument).hasMatch())
        return false;
    const QUrl url(argument, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0;
}

} // namespace plugins

extern "C" void UI_CALL AppLinkPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
    // Read once, here, so a Shell must already be installed; without one there is no initial link.
    auto shell = platform::find<platform::Shell>();
    platform::install<platform::AppLinks>(
        std::make_shared<plugins::DesktopAppLinks>(shell ? shell->arguments() : QStringList()));
}
