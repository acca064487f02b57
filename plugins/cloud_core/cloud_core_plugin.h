// The desktop core of the cloud messaging client: named apps with their options, kept in
// memory. It makes no network calls.
#pragma once

#include "korvani/platform.h"

#include <QMap>

namespace plugins {

class DesktopCloudCore final : public platform::CloudCore
{
public:
    explicit DesktopCloudCore(QString assetsPath = {});
    void initializeApp(const QString &name, const platform::CloudOptions &options) override;
    std::optional<platform::CloudOptions> app(const QString &name) const override;
    QStringList appNames() const override;
    // From "cloud_core.json" in the assets: apiKey, appId, projectId, messagingSenderId,
    // storageBucket.
    std::optional<platform::CloudOptions> optionsFromResources() const override;
    void setDataCollectionEnabled(const QString &name, bool enabled) override;
    void setAutomaticResourceManagementEnabled(const QString &name, bool enabled) override;
    void deleteApp(const QString &name) override;

    bool dataCollectionEnabled(const QString &name) const;
    bool automaticResourceManagementEnabled(const QString &name) const;

private:
    struct App
    {
        platform::CloudOptions options;
        bool dataCollection = true;
        bool resourceManagement = false;
    };
    App &existing(const QString &name);

    QString m_assets;
    QMap<QString, App> m_apps;
};

} // namespace plugins
