// The notification service exists only with a default push app; build-time settings and their
// environment overrides.
#include "services_test_support.h"

#include "core/config/app_config.h"
#include "core/config/build_settings.h"
#include "core/services/notification_service.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using servicetest::await;

namespace {

// Keeps what would have been displayed instead of displaying it, in the order of the calls.
class RecordingNotifier : public LocalNotifier
{
public:
    struct Shown
    {
        int id;
        QString title, body, payload;
    };
    void show(int id, const QString &title, const QString &body, const QString &payload) override
    {
        shown->push_back({id, title, body, payload});
    }
    // Shared because the service takes ownership of the notifier: a test copies this pointer first
    // and can go on reading the list after the notifier has been moved away.
    std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
};

// A cloud core that knows only the apps a test registers. It finds no options in resources, so no
// default app turns up by itself.
class FakeCloudCore : public platform::CloudCore
{
public:
    void initializeApp(const QString &name, const platform::CloudOptions &options) override
    {
        apps.insert(name, options);
    }
    std::optional<platform::CloudOptions> app(const QString &name) const override
    {
        // nullopt means the name was never registered. An app registered with empty options, as
        // the test does, still counts as present.
        if (!apps.contains(name))
            return std::nullopt;
        return apps.value(name);
    }
    QStringList appNames() const override { return apps.keys(); }
    std::optional<platform::CloudOptions> optionsFromResources() const override { return std::nullopt; }
    void setDataCollectionEnabled(const QString &, bool) override {}
    void setAutomaticResourceManagementEnabled(const QString &, bool) override {}
    void deleteApp(const QString &name) override { apps.remove(name); }
    QHash<QString, platform::CloudOptions> apps;
};

// The order of the steps matters: instance() belongs to the whole process and gives the same
// object again once it has been created, so the refusals have to be tried before the first
// success.
TEST(NotificationService, CreatingItNeedsADefaultApp)
{
    platform::install<platform::CloudCore>(nullptr);
    try {
        NotificationService::instance();
        // A try block in place of EXPECT_THROW, because the code and the message of the exception
        // are checked too; reaching this line means nothing was thrown.
        ADD_FAILURE() << "created without a push platform";
    } catch (const platform::PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("no-app"));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("no app")));
    }
    auto cloud = std::make_shared<FakeCloudCore>();
    platform::install<platform::CloudCore>(cloud);
    EXPECT_THROW(NotificationService::instance(), platform::PlatformException);
    // An app under another name is not enough; only the default name lets the service be created.
    cloud->initializeApp(QStringLiteral("other"), {});
    EXPECT_THROW(NotificationService::instance(), platform::PlatformException);

    cloud->initializeApp(QString::fromLatin1(platform::CloudCore::defaultAppName), {});
    NotificationService &service = NotificationService::instance();
    EXPECT_EQ(&service, &NotificationService::instance());
    EXPECT_NO_THROW(await(service.registerDevice()));
    // The installed platform is shared by the process, so the fake is taken out again and later
    // tests do not find it.
    platform::install<platform::CloudCore>(nullptr);
}

TEST(NotificationService, ShowsOnlyMessagesWithANotificationPart)
{
    auto notifier = std::make_unique<RecordingNotifier>();
    // Copied before the move below, after which the notifier pointer is empty.
    const auto shown = notifier->shown;
    NotificationService service(std::move(notifier));

    // A message with data only, and no notification part, shows nothing, even though its data
    // names a route.
    await(service._showLocalNotification(
        PushMessage{std::nullopt, {{QStringLiteral("route"), QStringLiteral("/x")}}}));
    EXPECT_TRUE(shown->empty());

    // The title is Arabic and the body French, so the comparisons below also show that text
    // outside ASCII arrives unchanged.
    const PushMessage::Notification part{QStringLiteral("طلب جديد"), QStringLiteral("Commande #12")};
    const QJsonObject data{{QStringLiteral("route"), QStringLiteral("/shop/orders")},
                           {QStringLiteral("orderId"), QStringLiteral("o1")}};
    await(service._showLocalNotification(PushMessage{part, data}));
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->at(0).id, NotificationService::notificationId(part));
    EXPECT_EQ(shown->at(0).title, part.title);
    EXPECT_EQ(shown->at(0).body, part.body);
    // The payload is parsed before comparing, so the order of keys and the spacing of the JSON
    // text do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(shown->at(0).payload.toUtf8()).object(), data);
}

TEST(AppConfig, EnvironmentOverridesTheFirstThree)
{
    // Cleared first, so that variables set in the shell running the tests cannot stand in for the
    // build-time values.
    qunsetenv("KORVANI_BACKEND_URL");
    qunsetenv("KORVANI_PUBLISHABLE_KEY");
    qunsetenv("KORVANI_WEB_URL");
    EXPECT_EQ(AppConfig::backendUrl(), QUrl(QString::fromUtf8(buildsettings::backendUrl)));
    EXPECT_EQ(AppConfig::publishableKey(), QString::fromUtf8(buildsettings::publishableKey));
    // Keys with this prefix are Supabase's secret ones, which must not be built into a client
    // application.
    EXPECT_FALSE(AppConfig::publishableKey().startsWith(QStringLiteral("sb_secret_")));
    EXPECT_FALSE(AppConfig::webUrl().isEmpty());
    EXPECT_FALSE(AppConfig::creditText().isEmpty());
    EXPECT_FALSE(AppConfig::supportEmail().isEmpty());

    qputenv("KORVANI_BACKEND_URL", "http://127.0.0.1:9999/");
    qputenv("KORVANI_PUBLISHABLE_KEY", "sb_publishable_other");
    qputenv("KORVANI_WEB_URL", "https://example.test/");
    // Both addresses were set with a trailing slash and come back without it, so paths can be
    // appended with a slash of their own.
    EXPECT_EQ(AppConfig::backendUrl(), QUrl(QStringLiteral("http://127.0.0.1:9999")));
    EXPECT_EQ(AppConfig::publishableKey(), QStringLiteral("sb_publishable_other"));
    EXPECT_EQ(AppConfig::webUrl(), QStringLiteral("https://example.test"));

    // A variable set to an empty string counts as not set: the build-time address is used, not an
    // empty one.
    qputenv("KORVANI_BACKEND_URL", "");
    EXPECT_EQ(AppConfig::backendUrl(), QUrl(QString::fromUtf8(buildsettings::backendUrl)));
    // The environment is shared by the process; without this the overrides would reach tests that
    // run later.
    qunsetenv("KORVANI_BACKEND_URL");
    qunsetenv("KORVANI_PUBLISHABLE_KEY");
    qunsetenv("KORVANI_WEB_URL");
}

} // namespace
