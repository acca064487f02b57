/*
 * Snapshots process-wide state when a TestEnvironment is built and writes it back on restore(),
 * which the destructor also runs. Most of the snapshot is taken by the member initialisers of
 * Saved; the constructor body adds the language reader and the environment variables. restore()
 * only reads the snapshot, so it can run several times, and it gives seams without a saved value
 * an empty or null one. The clock is reinstalled by the destructor alone, after restore().
 */
#include "test_environment.h"

#include "core/help/help_seen_store.h"
#include "core/services/app_content_service.h"
#include "core/services/code_scanner.h"
#include "core/services/network_image_cache.h"
#include "core/services/package_info.h"
#include "data/backend/supabase_service.h"
#include "korvani_app.h"
#include "l10n/interface_language.h"
#include "presentation/screens/customer/code_detector.h"
#include "routes/app_pages.h"

#include "kit/clock.h"
#include "kit/lifecycle.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/ui_locale.h"

#include "supabase/client.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include <optional>
#include <tuple>

namespace testsupport {
namespace {

// Variables the tests point the app at (backend, content site) or move (temporary folder).
const char *const kVariables[] = {"KORVANI_BACKEND_URL", "KORVANI_PUBLISHABLE_KEY", "KORVANI_WEB_URL",
                                  "TMPDIR"};

// The type list drives both the lookup and the reinstall, so a service added to PlatformServices
// is covered in both directions.
template<class... T> struct Services
{
    // Runs find once per type when the object is created; a service with nothing installed is kept
    // as null and put back as null.
    std::tuple<std::shared_ptr<T>...> saved{platform::find<T>()...};
    // std::get by type compiles only while each service appears once in the list.
    void restore() const { (platform::install<T>(std::get<std::shared_ptr<T>>(saved)), ...); }
};

using PlatformServices =
    Services<platform::Shell, platform::AppLinks, platform::FileDialog, platform::CloudCore,
             platform::SecureStore, platform::UserVerification, platform::PrintDialog,
             platform::ShareSheet, platform::SmsCode, platform::BrowserOpen>;

} // namespace

struct TestEnvironment::Saved
{
    // Not owned: the clock current at the start must outlive this environment.
    kit::Clock *clock = &kit::Clock::current();
    PlatformServices services;
    InterfaceLanguage::LocaleSource localeSource;
    QString language = kit::Locale::instance().language();
    // A default-constructed QLocale copies the current default locale, so this is a snapshot too.
    QLocale defaultLocale;
    Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // Turns null if the widget is destroyed during the test, so restore() never hands the overlay
    // a dangling host.
    QPointer<QWidget> overlayHost = kit::Overlay::instance().host();
    kit::Lifecycle::State lifecycle = kit::Lifecycle::instance().state();
    // Not owned either; a client deleted meanwhile is restored as no client.
    QPointer<supabase::Client> client =
        SupabaseService::instance().hasClient() ? &SupabaseService::instance().client() : nullptr;
    // One entry per name in kVariables, in the same order; nullopt means unset, which differs from
    // set but empty.
    QList<std::optional<QByteArray>> variables;
};

TestEnvironment::TestEnvironment()
    : m_saved(std::make_unique<Saved>())
{
    // The reader can only be had by replacing it: put straight back.
    m_saved->localeSource = InterfaceLanguage::setLocaleSource({});
    InterfaceLanguage::setLocaleSource(m_saved->localeSource);
    // qgetenv returns an empty array for both an unset and an empty variable, hence the separate
    // check.
    for (const char *name : kVariables)
        m_saved->variables.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                  : std::nullopt);
}

TestEnvironment::~TestEnvironment()
{
    restore();
    // Last: a fixture's manual clock keeps running its tear-down.
    kit::Clock::install(m_saved->clock);
}

void TestEnvironment::restore()
{
    const Saved &s = *m_saved;
    kit::Overlay &overlay = kit::Overlay::instance();
    overlay.cancelMessageBars();
    overlay.setHost(s.overlayHost);
    // The screens go with their test: a language put back below must not build them again.
    kit::Router::instance().clear();
    kit::Router::instance().setPages({});
    // Controllers belong to the test that registered them.
    if (kit::Registry::instance().size() > 0)
        kit::Registry::instance().clear();
    SupabaseService::instance().setClient(s.client);

    AppSnackbar::setPresenter({});
    CodeScanner::install(nullptr);
    CodeDetector::setFactory({});
    PackageInfo::setQueryForTests({});
    KorvaniApp::setTextScaleSource({});
    AppPages::setStandIns({});
    HelpSeenStore::setStorage(nullptr);
    HelpSeenStore::reset();
    AppContentService::instance().reset();
    NetworkImageCache::instance().clearMemory();
    NetworkImageCache::instance().setDirectory({});
    NetworkImageCache::instance().setOwnStorage({});
    s.services.restore();

    InterfaceLanguage::setLocaleSource(s.localeSource);
    kit::Locale &locale = kit::Locale::instance();
    // A language never set cannot be unset: Arabic then, the app's own fallback.
    const QString language = s.language.isEmpty() ? QStringLiteral("ar") : s.language;
    // With nothing saved and "fr" current, both tests hold and "ar" is set; with nothing saved and
    // nothing current, the first test fails and the language stays unset.
    if (locale.language() != s.language && locale.language() != language)
        locale.setLanguage(language);
    // Locale and direction follow the language, so the saved values win over anything the language
    // change applied.
    QLocale::setDefault(s.defaultLocale);
    QGuiApplication::setLayoutDirection(s.direction);

    kit::Lifecycle &lifecycle = kit::Lifecycle::instance();
    // Works one way only: a test that began in the background is not sent back there.
    if (s.lifecycle == kit::Lifecycle::State::Foreground && lifecycle.inBackground()) {
        lifecycle.setApplicationState(Qt::ApplicationActive);
        lifecycle.setHostState(Qt::ApplicationActive);
    }
    for (qsizetype i = 0; i < s.variables.size(); ++i) {
        if (s.variables[i])
            qputenv(kVariables[i], *s.variables[i]);
        else
            qunsetenv(kVariables[i]);
    }
}

// The presenter keeps the raw pointer, so `bars` must live until restore() or another presenter
// replaces it.
void TestEnvironment::recordBars(Bars *bars, bool show)
{
    AppSnackbar::setPresenter([bars, show](AppSnackbar::Kind kind, const QString &message) {
        bars->append({kind, message});
        if (show)
            kit::Overlay::instance().showMessageBar(AppSnackbar::createBar(kind, message), {});
    });
}

} // namespace testsupport
