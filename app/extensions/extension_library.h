#pragma once

#include <QString>

// Finds and loads, once, a library of the application that only some screens need (the charts,
// the camera and the video), so that starting the application does not load what they link.
// Looked for beside the application library, in the installed folder as in the build.
namespace extension_library {

// The library's entry point `symbol`, or null when the library or the symbol cannot be found.
void *entry(const QString &name, const char *symbol);

// Whether the library `name` was loaded by this process (tests check the loading on first use).
bool isLoaded(const QString &name);

} // namespace extension_library
