#pragma once

#include "presentation/controllers/gate/force_update_config.h"
#include "presentation/controllers/gate/onboard_config.h"

#include "kit/registry.h"
#include "kit/rx.h"

#include "supabase/realtime.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>

// What the maker changes for every installation at once: the forced update and the slide shows,
// read from "app_settings" at start and on every change of that table ("app_gate"). It also
// follows the signed-in user's own "users" row ("user_gate") so that a ban set or lifted by the
// backend reaches the user at once. One instance for the life of the process.
class AppGateController : public kit::Controller
{
    Q_OBJECT
public:
    explicit AppGateController(QObject *parent = nullptr);
    ~AppGateController() override;

    // The registered controller (nullptr before the root application registered it).
    static AppGateController *to();

    kit::Rx<ForceUpdateConfig> forceUpdate;
    kit::Rx<OnboardConfig> whatsNew;
    kit::Rx<OnboardConfig> welcome;
    // The running version as the package information gives it (the project's version); set once,
    // early in the start, before the first read of the settings; "0.0.0" when it cannot be read.
    QString appVersion = QStringLiteral("0.0.0");

    // True while the forced update is on and this version is below its minimum.
    bool mustUpdate() const;
    // Reads the settings again; any failure ends it silently, keeping what was applied.
    QCoro::Task<> reload();

    void onInit() override;
    void onClose() override;

    // Whether `current` is below `minimum`, piece by piece (see parts); equal is not older.
    static bool isOlder(const QString &current, const QString &minimum);
    // The pieces between the dots, each with everything but the digits 0-9 removed; an empty
    // piece or one too large for 64 bits counts 0.
    static QList<qint64> parts(const QString &version);

    // The open channels, for tests and the gallery.
    supabase::RealtimeChannel *settingsChannel() const { return m_settingsChannel; }
    supabase::RealtimeChannel *userChannel() const { return m_userChannel; }

private:
    QCoro::Task<> _bootstrap();
    void _applySetting(const QString &key, const QJsonValue &value);
    void _subscribe();
    void _subscribeUser();
    void closeChannel(QPointer<supabase::RealtimeChannel> &channel);

    QPointer<supabase::RealtimeChannel> m_settingsChannel;
    QPointer<supabase::RealtimeChannel> m_userChannel;
};
