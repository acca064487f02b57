#pragma once

#include <korvani/plugins.h>

#include <map>
#include <string>

// The core of the cloud messaging client for the desktop: the apps initialised by name with
// their options, and the data-collection and resource settings. One instance per engine.
class CloudCorePlugin
{
public:
    struct AppOptions
    {
        std::string apiKey;
        std::string appId;
        std::string projectId;
        std::string messagingSenderId;
        std::string storageBucket;
        bool dataCollectionEnabled = true;
        bool resourcesAutoManaged = true;
    };

    static void RegisterWithRegistrar(UiPluginRegistrarRef registrar);
    // The instance registered for an engine, or none.
    static CloudCorePlugin *ForEngine(UiEngineRef engine);

    explicit CloudCorePlugin(UiEngineRef engine) : m_engine(engine) {}

    // Initialising an app that exists keeps the first options, as the client library does.
    const AppOptions &InitializeApp(const std::string &name, const AppOptions &options);
    const AppOptions *App(const std::string &name) const;
    bool DeleteApp(const std::string &name);
    bool SetDataCollectionEnabled(const std::string &name, bool enabled);
    bool SetResourcesAutoManaged(const std::string &name, bool autoManaged);

    UiEngineRef engine() const { return m_engine; }

private:
    UiEngineRef m_engine;
    std::map<std::string, AppOptions> m_apps;
};
