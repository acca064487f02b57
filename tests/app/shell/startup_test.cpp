// The entry point as the engine runs it: the first route from the kept session, the saved
// language, the text scale, the column, and a secure store that fails.
#include "shell_test_support.h"
#include "wait.h"

#include "services_test_support.h"
#include "test_environment.h"

#include "desktop_frame.h"
#include "korvani_app.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"

#include "data/backend/supabase_service.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/ui_locale.h"

#include "supabase/auth.h"
#include "supabase/client.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

extern "C" int korvani_app_main(int argc, const char *const *argv);

namespace {

// One backend for the program: answers every read with nothing.
testsupport::ScriptedServer &backend()
{
    // Made on first use, when the application object already exists to be its parent. The address
    // then stays the same for all tests, and with it the key from sessionKey().
    static testsupport::ScriptedServer *server = [] {
        auto *s = new testsupport::ScriptedServer(QCoreApplication::instance());
        s->handler = [](const testsupport::RecordedRequest &request) {
            if (request.path().contains("/rpc/"))
                return testsupport::ScriptedResponse::json(200, "null");
            return testsupport::ScriptedResponse::json(200, "[]");
        };
        return s;
    }();
    return *server;
}

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("KORVANI_BACKEND_URL", backend().url().toString().toUtf8());
        platform::install<platform::SecureStore>(secure);
        AppPages::setStandIns(shelltest::standIns());
        root = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The column test reads exact coordinates, which depend on this size and on the zero
        // margins above.
        root->resize(1000, 700);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        platform::install<platform::Shell>(std::make_shared<shelltest::FakeShell>(root.get()));
    }

    void TearDown() override
    {
        // A test may end before the entry has made a client. Otherwise the order matters: the
        // registry is cleared while the client still exists, and the service lets go of the client
        // before it is deleted, so it never points to a freed object.
        if (SupabaseService::instance().hasClient()) {
            supabase::Client *client = &SupabaseService::instance().client();
            servicetest::settle(client);
            kit::Registry::instance().clear();
            SupabaseService::instance().setClient(nullptr);
            delete client;
        }
        // The installed FakeShell holds the window through a QPointer, so its rootView() gives
        // null from here on, not a dangling pointer.
        root.reset();
        environment.restore();
    }

    // Runs the entry and waits for its first route.
    void start(const QString &expectedRoute)
    {
        ASSERT_EQ(korvani_app_main(0, nullptr), 0);
        // The wait is bounded by waitFor()'s default of 5000 ms; on a timeout the message tells
        // which route was reached instead.
        ASSERT_TRUE(shelltest::waitFor([&] {
            return kit::Router::instance().currentRoute() == expectedRoute;
        })) << "now on "
            << kit::Router::instance().currentRoute().toStdString();
    }

    // Derived from the same address the app is given, so a session stored under this key is the
    // one the launch looks for.
    QString sessionKey() const { return supabase::Client::defaultStorageKey(backend().url()); }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    servicetest::ScopedPreferences preferences;
    // Shared with the platform, so a test can still fill the store or make it fail after SetUp()
    // has installed it.
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::unique_ptr<QWidget> root;
};

TEST_F(StartupTest, WithoutASessionTheFirstScreenIsTheUsernameScreen)
{
    start(QStringLiteral("/auth/username"));
    // The stack holds this one route, so there is no screen beneath it to go back to.
    EXPECT_EQ(kit::Router::instance().stack(), QStringList{QStringLiteral("/auth/username")});
    // The initial binding: both controllers, for the whole process.
    EXPECT_NE(kit::Registry::instance().find<AuthController>(), nullptr);
    EXPECT_NE(AppGateController::to(), nullptr);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Korvani"));
}

TEST_F(StartupTest, AKeptSessionEvenExpiredOpensTheLockScreen)
{
    // Seconds since 1970: the first value lies far ahead, the second is long past, and both must
    // lead to the lock screen.
    for (const double expiresAt : {4102444800.0, 1000000000.0}) {
        QJsonObject session =
            QJsonDocument::fromJson(servicetest::sessionJson(QStringLiteral("u-1")).toUtf8()).object();
        session.insert(QStringLiteral("expires_at"), expiresAt);
        secure->items.insert(sessionKey(),
                             QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
        start(QStringLiteral("/auth/lock"));
        // Ends this launch by hand. `secure` outlives it, and the next insert replaces the session
        // under the same key. After the last round no client exists, which the check in TearDown()
        // allows for.
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, TheSavedLanguageOrArabicRightToLeft)
{
    start(QStringLiteral("/auth/username"));
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("ar"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(kit::Router::instance().currentScreen()->layoutDirection(), Qt::RightToLeft);
    TearDown();
    SetUp();

    // Has to be stored before start(), as the language is chosen during the launch.
    QSettings().setValue(QStringLiteral("lang"), QStringLiteral("fr"));
    start(QStringLiteral("/auth/username"));
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("fr"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(kit::Router::instance().currentScreen()->layoutDirection(), Qt::LeftToRight);
}

TEST_F(StartupTest, TheSystemTextScaleIsClamped)
{
    struct Case
    {
        double system, shown;
        int baseFont, bodyLarge;
    };
    // The scale is held between 0.85 and 1.3, and the sizes are rounded from 14 and 16 pixels: 14
    // × 1.3 = 18.2 gives 18, 16 × 1.3 = 20.8 gives 21, 14 × 0.85 = 11.9 gives 12 and 16 × 0.85 =
    // 13.6 gives 14.
    for (const Case c : {Case{2.0, 1.3, 18, 21}, Case{0.5, 0.85, 12, 14}, Case{1.0, 1.0, 14, 16}}) {
        // The lambda copies `c`, since the source can be called after this iteration has ended.
        KorvaniApp::setTextScaleSource([c] { return c.system; });
        start(QStringLiteral("/auth/username"));
        EXPECT_DOUBLE_EQ(KorvaniApp::textScale(), c.shown);
        EXPECT_EQ(QApplication::font().pixelSize(), c.baseFont) << c.system;
        // A label of the theme's body style inside the screen (deleted with it).
        auto *probe = new QLabel(QStringLiteral("نص"), kit::Router::instance().currentScreen());
        probe->setProperty("textStyle", QStringLiteral("bodyLarge"));
        // Applies the style now instead of at the first show. The property must be set before
        // this, or the style would not see it.
        probe->ensurePolished();
        EXPECT_EQ(probe->font().pixelSize(), c.bodyLarge) << c.system;
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, AWideWindowShowsThe480ColumnOnGrey)
{
    start(QStringLiteral("/auth/username"));
    auto *frame = root->findChild<DesktopFrame *>();
    ASSERT_NE(frame, nullptr);
    // Lets pending layout events run before the geometry is read.
    QTest::qWait(20);
    // The column is centred: (1000 − 480) / 2 = 260, so it covers x from 260 to 739, and the
    // pixels at 100 and 900 lie in the margins on either side.
    EXPECT_EQ(frame->column()->geometry(), QRect(260, 0, 480, 700));
    const QImage picture = root->grab().toImage();
    EXPECT_EQ(picture.pixel(100, 350), 0xFFF5F5F5u);
    EXPECT_EQ(picture.pixel(900, 350), 0xFFF5F5F5u);
    // Message bars and dialogs are drawn over the column.
    EXPECT_EQ(kit::Overlay::instance().host(), frame->column());
}

QStringList g_logged;

// qInstallMessageHandler() takes a plain function without captures, hence the global list. While
// installed, it swallows messages of other categories.
void recordLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "korvani.app.startup")
        g_logged.append(message);
}

TEST_F(StartupTest, AFailingSecureStoreStartsSignedOutWithALogLine)
{
    // With a working store this session would open the lock screen, so the username screen below
    // can only come from the failure.
    secure->items.insert(sessionKey(), servicetest::sessionJson(QStringLiteral("u-1")));
    secure->failing = true;
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordLog);
    start(QStringLiteral("/auth/username"));
    // Put back before the assertions, so that an ASSERT leaving the test early cannot keep
    // recordLog() installed.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(SupabaseService::instance().client().auth().currentSession().has_value());
    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_TRUE(g_logged.first().contains(QStringLiteral("session store cannot be read")));
    EXPECT_FALSE(g_logged.first().contains(QStringLiteral("access-u-1"))) << "never the session";
}

} // namespace
