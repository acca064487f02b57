/*
 * The nine platform plug-ins. Each exports one registration function that takes the engine's
 * registrar for the plug-in's registration name (the plug-in's name below) and installs the
 * plug-in's platform service. Hosts register them in this order, through the one table below.
 * Plain C and C++: the Windows host includes it without Qt.
 */
#ifndef KORVANI_PLUGINS_H
#define KORVANI_PLUGINS_H

#include "korvani/engine.h"

#if defined(_WIN32)
#if defined(KORVANI_PLUGIN_BUILD)
#define KORVANI_PLUGIN_API __declspec(dllexport)
#else
#define KORVANI_PLUGIN_API __declspec(dllimport)
#endif
/* The cloud core lives in the host program itself, which exports it. */
#define KORVANI_CLOUD_CORE_API __declspec(dllexport)
#else
#define KORVANI_PLUGIN_API __attribute__((visibility("default")))
#define KORVANI_CLOUD_CORE_API __attribute__((visibility("default")))
#endif

/* Registration names, equal to the plug-in names. */
#define UI_PLUGIN_APP_LINK "AppLinkPlugin"
#define UI_PLUGIN_FILE_DIALOG "FileDialogPlugin"
#define UI_PLUGIN_CLOUD_CORE "CloudCorePlugin"
#define UI_PLUGIN_SECURE_STORAGE "SecureStoragePlugin"
#define UI_PLUGIN_USER_VERIFICATION "UserVerificationPlugin"
#define UI_PLUGIN_PRINT_DIALOG "PrintDialogPlugin"
#define UI_PLUGIN_SHARE_SHEET "ShareSheetPlugin"
#define UI_PLUGIN_SMS_CODE "SmsCodePlugin"
#define UI_PLUGIN_BROWSER_OPEN "BrowserOpenPlugin"

#ifdef __cplusplus
extern "C" {
#endif

KORVANI_PLUGIN_API void UI_CALL AppLinkPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL FileDialogPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_CLOUD_CORE_API void UI_CALL CloudCorePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL
SecureStoragePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL
UserVerificationPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL PrintDialogPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL ShareSheetPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL SmsCodePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);
KORVANI_PLUGIN_API void UI_CALL BrowserOpenPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar);

#ifdef __cplusplus
}

/* One plug-in: its registration name and its registration function. */
struct UiPlatformPlugin
{
    const char *name;
    void(UI_CALL *register_with_registrar)(UiPluginRegistrarRef registrar);
};

/* The nine plug-ins in the order hosts register them. Every host registers from this table. */
inline const UiPlatformPlugin kUiPlatformPlugins[] = {
    {UI_PLUGIN_APP_LINK, AppLinkPluginRegisterWithRegistrar},
    {UI_PLUGIN_FILE_DIALOG, FileDialogPluginRegisterWithRegistrar},
    {UI_PLUGIN_CLOUD_CORE, CloudCorePluginRegisterWithRegistrar},
    {UI_PLUGIN_SECURE_STORAGE, SecureStoragePluginRegisterWithRegistrar},
    {UI_PLUGIN_USER_VERIFICATION, UserVerificationPluginRegisterWithRegistrar},
    {UI_PLUGIN_PRINT_DIALOG, PrintDialogPluginRegisterWithRegistrar},
    {UI_PLUGIN_SHARE_SHEET, ShareSheetPluginRegisterWithRegistrar},
    {UI_PLUGIN_SMS_CODE, SmsCodePluginRegisterWithRegistrar},
    {UI_PLUGIN_BROWSER_OPEN, BrowserOpenPluginRegisterWithRegistrar},
};

/* Registers every plug-in of the table with the engine's registry, in order. Each plug-in is
 * called even when its registrar is refused (NULL), and then installs nothing. */
inline void UiRegisterPlatformPlugins(UiPluginRegistryRef registry)
{
    for (const UiPlatformPlugin &plugin : kUiPlatformPlugins)
        plugin.register_with_registrar(UiPluginRegistryGetRegistrarForPlugin(registry, plugin.name));
}
#endif

#endif /* KORVANI_PLUGINS_H */
