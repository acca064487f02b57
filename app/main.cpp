// The application library's entry point, called once by the UI engine on the UI thread with the
// program's arguments after the root view and the platform services exist. It wires the
// application's lifecycle to the platform shell and starts the start-up steps, which end by
// building the root application into the root view.
#include "core/config/app_config.h"
#include "core/help/help_seen_store.h"
#include "core/navigation/route_names.h"
#include "core/services/nav_badge_service.h"
#include "core/services/network_image_cache.h"
#include "core/theme/app_theme.h"
#include "data/backend/secure_local_storage.h"
#include "data/backend/supabase_service.h"
#include "korvani_app.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/auth/lock_service.h"
#include "presentation/widgets/common/app_logo.h"

#include "kit/lifecycle.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include "korvani/engine.h"
#include "korvani/platform.h"

#include "supabase/auth.h"
#include "supabase/client.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "korvani.app.startup")

// The secure session store, noting in the log (never the contents) when it cannot be read: the
// client then starts signed out.
class StartupSessionStore : public SecureLocalStorage
{
public:
    using SecureLocalStorage::SecureLocalStorage;

    QCoro::Task<std::optional<QString>> accessToken() override
    {
        try {
            co_return co_await SecureLocalStorage::accessToken();
        } catch (const std::exception &e) {
            qCWarning(lcStartup, "the session store cannot be read (%s): starting signed out", e.what());
            throw;
        }
    }
};

std::optional<QString> savedLanguage()
{
    const QSettings preferences;
    if (preferences.status() != QSettings::NoError) {
        qCWarning(lcStartup, "the preferences cannot be read: starting in Arabic");
        return std::nullopt;
    }
    const QString language = preferences.value(QStringLiteral("lang")).toString();
    if (language.isEmpty())
        return std::nullopt;
    return language;
}

// The start-up steps, in order; each finishes before the next begins unless it says otherwise.
QCoro::Task<> startApplication(QPointer<QWidget> root)
{
    // Portrait only: a desktop window has no orientation to fix.
    const QUrl backend = AppConfig::backendUrl();
    NetworkImageCache::instance().setOwnStorage(backend);
    // Pictures cached before each account had a folder of its own: nothing tells whose they were.
    NetworkImageCache::removeUnownedFiles();
    auto sessionStore = std::make_shared<StartupSessionStore>(supabase::Client::defaultStorageKey(backend));
    try {
        // A session kept from an earlier run becomes the client's current session here.
        co_await SupabaseService::instance().initialize(backend, AppConfig::publishableKey(), sessionStore);
    } catch (const std::exception &e) {
        qCWarning(lcStartup, "the backend client did not start cleanly (%s)", e.what());
    }
    co_await HelpSeenStore::init();
    NavBadgeService::dropUnownedTimes();
    const std::optional<QString> language = savedLanguage();
    bool signedIn = false;
    if (SupabaseService::instance().hasClient())
        signedIn = SupabaseService::instance().client().auth().currentSession().has_value();
    LockService::instance().start(SupabaseService::instance().clientOrNull());
    if (!root)
        co_return;
    KorvaniApp(language.value_or(QStringLiteral("ar")), signedIn ? Routes::authLock : Routes::authUsername)
        .build(root);
    // Each signed-in session stamps its user's presence while it lasts.
    if (AuthController *auth = kit::Registry::instance().find<AuthController>())
        auth->stampPresence();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int UI_CALL korvani_app_main(int argc,
                                                                               const char *const *argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    auto shell = platform::find<platform::Shell>();
    QWidget *root = shell ? shell->rootView() : nullptr;
    if (!root)
        return 1;
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("Korvani"));
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("korvani"));
    // Put away is the root view minimised or hidden where it is the window itself, or the host's
    // window minimised or hidden where the view lives inside it.
    auto &lifecycle = kit::Lifecycle::instance();
    lifecycle.watchWindow(root);
    lifecycle.setHostState(shell->hostState());
    QObject::connect(shell.get(), &platform::Shell::hostStateChanged, &lifecycle,
                     &kit::Lifecycle::setHostState);
    // Until the first screen: the frame's grey. The direction is left to the interface language,
    // which sets the application's.
    if (!shell->assetsPath().isEmpty() && QDir(shell->assetsPath()).exists(QStringLiteral("fonts")))
        AppTheme::setAssetsDir(shell->assetsPath());
    // Both first screens (sign-in and lock) show the logo.
    AppLogo::preload();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, AppTheme::surface());
    root->setPalette(palette);
    kit::spawn(startApplication(root), "start-up");
    return 0;
}
