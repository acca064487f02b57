// One probe plug-in library; built once per plug-in with PROBE_PLUGIN naming it (the cloud core
// as a static library linked into the program, the others as DLLs).
#define KORVANI_PLUGIN_BUILD
#include <korvani/plugins.h>

#include "probe_log.h"

#define PROBE_CONCAT2(a, b) a##b
#define PROBE_CONCAT(a, b) PROBE_CONCAT2(a, b)
#define PROBE_STRING2(a) #a
#define PROBE_STRING(a) PROBE_STRING2(a)

extern "C" KORVANI_PLUGIN_API void UI_CALL
PROBE_CONCAT(PROBE_PLUGIN, RegisterWithRegistrar)(UiPluginRegistrarRef registrar)
{
    const char *registrarName = registrar ? UiPluginRegistrarGetName(registrar) : "none";
    const bool hasView = registrar && UiPluginRegistrarGetView(registrar) != nullptr;
    probe::Log(probe::Format("plugin %s registrar=%s view=%d", PROBE_STRING(PROBE_PLUGIN),
                             registrarName, hasView ? 1 : 0));
}
