// Registration of the nine plug-ins with a running engine.
#include "korvani/engine.h"
#include "korvani/platform.h"
#include "korvani/plugins.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

// A row pairs what the hosts' table must hold (name and registerWith) with a probe that the test
// runs at three moments: before registration, after it, and once the engine is gone.
struct PluginCase
{
    const char *name;
    void(UI_CALL *registerWith)(UiPluginRegistrarRef);
    std::function<bool()> installed;
};

// T is fixed when the row is built, but the lookup runs anew on each call, so one probe can answer
// false, then true, then false again.
template<class T>
std::function<bool()> has()
{
    return [] { return platform::find<T>() != nullptr; };
}

} // namespace

TEST(Plugins, EachRegistersAndInstallsItsService)
{
    const QByteArray app = qgetenv("KORVANI_TEST_APP");
    ASSERT_FALSE(app.isEmpty());
    UiEngineProperties props{};
    props.struct_size = sizeof(props);
    // The properties hold a pointer into app's bytes, so app must stay alive and unchanged while
    // they are in use.
    props.app_library_path = app.constData();
    UiEngineRef engine = UiEngineCreate(&props);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(UiEngineRun(engine));
    UiPluginRegistryRef registry = UiEngineGetPluginRegistry(engine);

    const PluginCase cases[] = {
        {UI_PLUGIN_APP_LINK, AppLinkPluginRegisterWithRegistrar, has<platform::AppLinks>()},
        {UI_PLUGIN_FILE_DIALOG, FileDialogPluginRegisterWithRegistrar, has<platform::FileDialog>()},
        {UI_PLUGIN_CLOUD_CORE, CloudCorePluginRegisterWithRegistrar, has<platform::CloudCore>()},
        {UI_PLUGIN_SECURE_STORAGE, SecureStoragePluginRegisterWithRegistrar, has<platform::SecureStore>()},
        {UI_PLUGIN_USER_VERIFICATION, UserVerificationPluginRegisterWithRegistrar,
         has<platform::UserVerification>()},
        {UI_PLUGIN_PRINT_DIALOG, PrintDialogPluginRegisterWithRegistrar, has<platform::PrintDialog>()},
        {UI_PLUGIN_SHARE_SHEET, ShareSheetPluginRegisterWithRegistrar, has<platform::ShareSheet>()},
        {UI_PLUGIN_SMS_CODE, SmsCodePluginRegisterWithRegistrar, has<platform::SmsCode>()},
        {UI_PLUGIN_BROWSER_OPEN, BrowserOpenPluginRegisterWithRegistrar, has<platform::BrowserOpen>()},
    };
    // The hosts' one table: these nine, in this order.
    ASSERT_EQ(std::size(kUiPlatformPlugins), std::size(cases));
    // The size check above must stop the test on a mismatch: with a shorter table this loop would
    // read past its end.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Names are compared by their characters, since equal literals may have different
        // addresses; the register functions are compared by address.
        EXPECT_STREQ(kUiPlatformPlugins[i].name, cases[i].name);
        EXPECT_EQ(kUiPlatformPlugins[i].register_with_registrar, cases[i].registerWith) << cases[i].name;
    }
    for (const PluginCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused registrar (none) installs nothing.
        c.registerWith(nullptr);
        // Services from earlier rows are still installed here, so this also fails if another row's
        // plug-in had already installed this one.
        EXPECT_FALSE(c.installed());
        UiPluginRegistrarRef registrar = UiPluginRegistryGetRegistrarForPlugin(registry, c.name);
        ASSERT_NE(registrar, nullptr);
        c.registerWith(registrar);
        EXPECT_TRUE(c.installed());
    }
    // The cloud core reads its options beside the app's assets.
    EXPECT_FALSE(platform::find<platform::CloudCore>()->optionsFromResources());

    EXPECT_TRUE(UiEngineDestroy(engine));
    // The probes look services up by type and need no engine, so they can still be called after it
    // is destroyed.
    for (const PluginCase &c : cases)
        EXPECT_FALSE(c.installed()) << c.name << " outlived the engine";
}
