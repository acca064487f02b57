#pragma once

// The values compiled in from the CMake cache (UTF-8). Read them through AppConfig, which also
// applies the environment overrides.
namespace buildsettings {

extern const char *const backendUrl;
extern const char *const publishableKey;
extern const char *const webUrl;
extern const char *const creditText;
extern const char *const creditUrl;
extern const char *const supportPhone;
extern const char *const supportEmail;

} // namespace buildsettings
