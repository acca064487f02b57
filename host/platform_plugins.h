#pragma once

#include <korvani/engine.h>

// Registers the nine platform plug-ins, in their fixed order, with the engine's registry.
void RegisterPlatformPlugins(UiPluginRegistryRef registry);
