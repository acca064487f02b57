/*
 * Reads the remote settings into reactive fields and judges from them whether the running version
 * is too old. Start-up is one coroutine: the package version, then a first reload, then the two
 * live channels. An event on the settings channel runs reload() again, one on the user channel
 * asks AuthController to refresh the ban state. The coroutines hold a guard on the controller and
 * stop after a wait if it has gone in the meantime.
 */
#include "presentation/controllers/gate/app_gate_controller.h"

#include "data/repositories/accounts_repository.h"
#include "data/repositories/live_channel.h"

#include "core/services/package_info.h"
#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "presentation/controllers/auth/auth_controller.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QJsonObject>

#include <limits>
#include <utility>

namespace {

// These keys name the rows asked for in reload() and select the parser in _applySetting(), so a
// new setting has to be added in both places.
const QString kForceUpdate = QStringLiteral("force_update");
const QString kWhatsNew = QStringLiteral("whats_new");
const QString kWelcome = QStringLiteral("welcome");

} // namespace

AppGateController::AppGateController(QObject *parent) : kit::Controller(parent) {}

AppGateController::~AppGateController() = default;

AppGateController *AppGateController::to()
{
    return kit::Registry::instance().find<AppGateController>();
}

bool AppGateController::mustUpdate() const
{
    const ForceUpdateConfig &config = forceUpdate();
    // An enabled setting without a minimum forces nothing: the minimum is then "0.0.0", and no
    // version is below it since pieces are not negative.
    return config.enabled && isOlder(appVersion, config.minVersion);
}

void AppGateController::onInit()
{
    if (!SupabaseService::instance().hasClient())
        return;
    kit::spawn(_bootstrap(), "remote settings");
    // Every authentication event (signed in, out, refreshed...) re-points the user channel.
    connect(&SupabaseService::instance().client().auth(), &supabase::Auth::authStateChanged, this,
            [this] { _subscribeUser(); });
}

void AppGateController::onClose()
{
    closeChannel(m_settingsChannel);
    closeChannel(m_userChannel);
}

QCoro::Task<> AppGateController::_bootstrap()
{
    const kit::Guard self(this);
    const std::optional<PackageInfo> package = co_await PackageInfo::load();
    if (!self)
        co_return;
    // Set before the reload, so that whoever reacts to a new forceUpdate compares the real version
    // and not the default.
    if (package && !package->version.isEmpty())
        appVersion = package->version;
    co_await reload();
    if (!self)
        co_return;
    _subscribe();
    // Needed besides the authentication events: a session that already exists may bring no further
    // event.
    _subscribeUser();
}

QCoro::Task<> AppGateController::reload()
{
    const kit::Guard self(this);
    if (!SupabaseService::instance().hasClient())
        co_return;
    QList<std::pair<QString, QJsonValue>> settings;
    try {
        settings = co_await AccountsRepository(SupabaseService::instance().client())
                       .appSettings({kForceUpdate, kWhatsNew, kWelcome});
    } catch (...) {
        // Read at start-up and on each change of the settings: until the next reading the gate
        // keeps those it has, and nothing waits on them.
        co_return;
    }
    if (!self)
        co_return;
    try {
        for (const auto &[key, value] : std::as_const(settings))
            _applySetting(key, value);
    } catch (...) {
        // A value of the wrong type ends the reload; what was applied before it stays.
    }
}

void AppGateController::_applySetting(const QString &key, const QJsonValue &value)
{
    if (!value.isObject())
        return;
    // The config is parsed in full before it is assigned, so a throwing fromMap() leaves the
    // previous one whole. Unknown keys are ignored.
    const QJsonObject map = value.toObject();
    if (key == kForceUpdate)
        forceUpdate = ForceUpdateConfig::fromMap(map);
    else if (key == kWhatsNew)
        whatsNew = OnboardConfig::fromMap(map);
    else if (key == kWelcome)
        welcome = OnboardConfig::fromMap(map);
}

void AppGateController::closeChannel(QPointer<supabase::RealtimeChannel> &channel)
{
    // Emptied before the removal starts, so a second close finds nothing to remove.
    supabase::RealtimeChannel *open = std::exchange(channel, nullptr);
    if (!open || !SupabaseService::instance().hasClient())
        return;
    kit::spawn(SupabaseService::instance().client().removeChannel(open), "closing a gate channel");
}

void AppGateController::_subscribe()
{
    closeChannel(m_settingsChannel);
    m_settingsChannel =
        openLiveChannel(SupabaseService::instance().client(), AccountsRepository::appSettingsFeed(),
                        [this] { kit::spawn(reload(), "remote settings"); });
}

void AppGateController::_subscribeUser()
{
    // Closing first keeps a single user channel however many authentication events arrive, and
    // leaves none after a sign-out.
    closeChannel(m_userChannel);
    if (!SupabaseService::instance().hasClient())
        return;
    const std::optional<QString> userId = AuthService(SupabaseService::instance()).currentUserId();
    if (!userId)
        return;
    m_userChannel =
        openLiveChannel(SupabaseService::instance().client(), AccountsRepository::userRowFeed(*userId), [] {
            if (auto *auth = kit::Registry::instance().find<AuthController>())
                kit::spawn(auth->refreshBanState(), "ban refresh");
        });
}

QList<qint64> AppGateController::parts(const QString &version)
{
    QList<qint64> result;
    for (const QString &piece : version.split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : piece) {
            // Compared with 0 to 9 because QChar::isDigit() also accepts the digits of other
            // scripts. "v2.10.0-beta3" gives 2, 10 and 3, the last from "03".
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        result.append(ok ? value : 0);
    }
    return result;
}

bool AppGateController::isOlder(const QString &current, const QString &minimum)
{
    const QList<qint64> a = parts(current);
    const QList<qint64> b = parts(minimum);
    // The shorter version is filled up with zeros, so "1.2" and "1.2.0" are equal and neither is
    // older.
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < a.size() ? a.at(i) : 0;
        const qint64 y = i < b.size() ? b.at(i) : 0;
        // The first differing piece decides, compared as a number: "1.9" is older than "1.10.0"
        // because 9 < 10, where a text comparison would say the opposite.
        if (x != y)
            return x < y;
    }
    return false;
}
