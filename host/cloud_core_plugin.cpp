/*
 * Keeps one core per engine in a process-wide map, and in each core the options of its named apps.
 * Registration creates the core, and ForEngine finds it again by the same engine handle.
 */
#include "cloud_core_plugin.h"

#include <memory>

namespace {

std::map<UiEngineRef, std::unique_ptr<CloudCorePlugin>> &Instances()
{
    static std::map<UiEngineRef, std::unique_ptr<CloudCorePlugin>> instances;
    return instances;
}

} // namespace

// Registering an engine again destroys its earlier core, so a pointer from ForEngine must not be
// kept across it.
void CloudCorePlugin::RegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar == nullptr) {
        return;
    }
    UiEngineRef engine = UiPluginRegistrarGetEngine(registrar);
    if (engine == nullptr) {
        return;
    }
    // A new engine may reuse a released one's address: start from a clean core then.
    Instances()[engine] = std::make_unique<CloudCorePlugin>(engine);
}

CloudCorePlugin *CloudCorePlugin::ForEngine(UiEngineRef engine)
{
    const auto found = Instances().find(engine);
    return found == Instances().end() ? nullptr : found->second.get();
}

const CloudCorePlugin::AppOptions &CloudCorePlugin::InitializeApp(const std::string &name,
                                                                  const AppOptions &options)
{
    // The first options win: a second call with the same name ignores its argument and returns
    // what is stored. To change them all, delete the app first.
    return m_apps.try_emplace(name, options).first->second;
}

const CloudCorePlugin::AppOptions *CloudCorePlugin::App(const std::string &name) const
{
    // The result points into the stored entry, so it dies with DeleteApp; an unknown name gives
    // null.
    const auto found = m_apps.find(name);
    return found == m_apps.end() ? nullptr : &found->second;
}

bool CloudCorePlugin::DeleteApp(const std::string &name)
{
    return m_apps.erase(name) > 0;
}

bool CloudCorePlugin::SetDataCollectionEnabled(const std::string &name, bool enabled)
{
    const auto found = m_apps.find(name);
    if (found == m_apps.end()) {
        return false;
    }
    // Changes the stored entry in place, so App() shows it at once.
    found->second.dataCollectionEnabled = enabled;
    return true;
}

bool CloudCorePlugin::SetResourcesAutoManaged(const std::string &name, bool autoManaged)
{
    const auto found = m_apps.find(name);
    if (found == m_apps.end()) {
        return false;
    }
    found->second.resourcesAutoManaged = autoManaged;
    return true;
}

extern "C" KORVANI_CLOUD_CORE_API void UI_CALL
CloudCorePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    CloudCorePlugin::RegisterWithRegistrar(registrar);
}
