/*
 * Keeps named apps and their options in an in-memory map and registers itself as the program's
 * CloudCore. An app must be created with initializeApp before its switches can be set or it can be
 * deleted; those calls throw "no-app" for an unknown name, while the const queries answer with
 * none or defaults. Reading options from the assets creates no app.
 */
#include "cloud_core_plugin.h"

#include "korvani/plugins.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace plugins {

namespace {
platform::PlatformException noApp(const QString &name)
{
    return platform::PlatformException(QStringLiteral("no-app"),
                                       QStringLiteral("No app named %1 has been created").arg(name));
}
} // namespace

DesktopCloudCore::DesktopCloudCore(QString assetsPath) : m_assets(std::move(assetsPath)) {}

void DesktopCloudCore::initializeApp(const QString &name, const platform::CloudOptions &options)
{
    auto it = m_apps.find(name);
    if (it != m_apps.end()) {
        // Repeating a name with equal options changes nothing and keeps the app's switches;
        // different options throw and leave the first app as it was.
        if (it->options == options)
            return;
        throw platform::PlatformException(QStringLiteral("duplicate-app"),
                                          QStringLiteral("An app named %1 already exists").arg(name));
    }
    m_apps.insert(name, App{options});
}

std::optional<platform::CloudOptions> DesktopCloudCore::app(const QString &name) const
{
    auto it = m_apps.find(name);
    if (it == m_apps.end())
        return std::nullopt;
    return it->options;
}

QStringList DesktopCloudCore::appNames() const
{
    return m_apps.keys();
}

std::optional<platform::CloudOptions> DesktopCloudCore::optionsFromResources() const
{
    QFile file(m_assets + QStringLiteral("/cloud_core.json"));
    // With an empty folder the path would be "/cloud_core.json", at the root of the disk.
    if (m_assets.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed JSON, or a top level that is not an object, gives an empty object and so ends as
    // none.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    // A missing key or a value that is not a string becomes an empty string, not a failure.
    auto s = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    return platform::CloudOptions{s("apiKey"), s("appId"), s("projectId"), s("messagingSenderId"),
                                  s("storageBucket")};
}

DesktopCloudCore::App &DesktopCloudCore::existing(const QString &name)
{
    auto it = m_apps.find(name);
    if (it == m_apps.end())
        throw noApp(name);
    return *it;
}

void DesktopCloudCore::setDataCollectionEnabled(const QString &name, bool enabled)
{
    existing(name).dataCollection = enabled;
}

void DesktopCloudCore::setAutomaticResourceManagementEnabled(const QString &name, bool enabled)
{
    existing(name).resourceManagement = enabled;
}

bool DesktopCloudCore::dataCollectionEnabled(const QString &name) const
{
    // An unknown name reads as a default App, so this gives true where the setter would throw.
    return m_apps.value(name).dataCollection;
}

bool DesktopCloudCore::automaticResourceManagementEnabled(const QString &name) const
{
    return m_apps.value(name).resourceManagement;
}

void DesktopCloudCore::deleteApp(const QString &name)
{
    if (!m_apps.remove(name))
        throw noApp(name);
}

} // namespace plugins

extern "C" void UI_CALL CloudCorePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
    auto shell = platform::find<platform::Shell>();
    platform::install<platform::CloudCore>(
        std::make_shared<plugins::DesktopCloudCore>(shell ? shell->assetsPath() : QString()));
}
