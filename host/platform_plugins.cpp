/*
 * Gives each platform plug-in a registrar of its own, looked up in the engine's registry under the
 * plug-in's UI_PLUGIN_ constant, and passes it straight to that plug-in's register function. The
 * calls run one after another and no outcome is returned to the caller. Adding a plug-in means
 * adding another such pair, with the constant and the function naming the same plug-in.
 */
#include "platform_plugins.h"

#include <korvani/plugins.h>

void RegisterPlatformPlugins(UiPluginRegistryRef registry)
{
    AppLinkPluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_APP_LINK));
    FileDialogPluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_FILE_DIALOG));
    CloudCorePluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_CLOUD_CORE));
    SecureStoragePluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_SECURE_STORAGE));
    UserVerificationPluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_USER_VERIFICATION));
    PrintDialogPluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_PRINT_DIALOG));
    ShareSheetPluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_SHARE_SHEET));
    SmsCodePluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_SMS_CODE));
    BrowserOpenPluginRegisterWithRegistrar(
        UiPluginRegistryGetRegistrarForPlugin(registry, UI_PLUGIN_BROWSER_OPEN));
}
