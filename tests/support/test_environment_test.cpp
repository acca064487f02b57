// The test environment puts back what a test changed in the process-wide seams.
#include "app_harness.h"
#include "test_environment.h"

#include "core/services/code_scanner.h"
#include "data/backend/supabase_service.h"
#include "l10n/interface_language.h"

#include "kit/clock.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/ui_locale.h"

#include "supabase/client.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class FakeScanner : public CodeScanner
{
public:
    // Neither test scans; only the identity of the installed object matters.
    QCoro::Task<std::optional<QString>> scan() override { co_return QStringLiteral("code"); }
};

class FakeUrlOpener : public platform::BrowserOpen
{
public:
    QCoro::Task<bool> openUrl(QUrl) override { co_return true; }
};

// A type local to this file, so no other code can have registered it.
class Probe : public kit::Controller
{
};

// Sets a known baseline, changes it inside an inner scope, then checks the baseline once the
// environment's destructor has run.
TEST(TestEnvironmentTest, PutsBackWhatATestChanged)
{
    // Set before the direction is read, so that both belong to the same language.
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    kit::Clock *clockBefore = &kit::Clock::current();
    QWidget host;
    kit::Overlay::instance().setHost(&host);
    // Starting unset makes the environment remove the variable at the end rather than write an old
    // value back.
    qunsetenv("KORVANI_WEB_URL");

    // Declared outside the scope because it stays the current clock until the very end of the
    // environment's destructor.
    kit::ManualClock clock;
    auto scanner = std::make_shared<FakeScanner>();
    auto opener = std::make_shared<FakeUrlOpener>();
    std::unique_ptr<supabase::Client> client;
    testsupport::TestEnvironment::Bars bars;
    {
        // The snapshot is taken here: what precedes is the baseline, what follows must be undone.
        testsupport::TestEnvironment environment;
        kit::Clock::install(&clock);
        platform::install<platform::BrowserOpen>(opener);
        CodeScanner::install(scanner);
        testsupport::TestEnvironment::recordBars(&bars, false);
        InterfaceLanguage::setLocaleSource([] { return std::optional<QString>(QStringLiteral("fr")); });
        kit::Locale::instance().setLanguage(QStringLiteral("fr"));
        kit::Overlay::instance().setHost(nullptr);
        kit::Registry::instance().put(new Probe, true);
        qputenv("KORVANI_WEB_URL", "http://127.0.0.1:1/");
        // Held outside the scope, so the client is still alive afterwards and its absence from the
        // service comes from the restore, not from its deletion.
        client = testsupport::startAppClient(QUrl(QStringLiteral("http://127.0.0.1:1")),
                                             QStringLiteral("sb_publishable_test"));

        AppSnackbar::info(QStringLiteral("while installed"));
        // These checks prove the changes took effect; otherwise the expectations after the scope
        // could pass without anything being restored.
        ASSERT_EQ(bars.size(), 1);
        ASSERT_EQ(&kit::Clock::current(), &clock);
        ASSERT_TRUE(InterfaceLanguage::isFrench());
        ASSERT_TRUE(SupabaseService::instance().hasClient());
    }

    EXPECT_EQ(&kit::Clock::current(), clockBefore);
    // Relies on no opener being installed when the test starts.
    EXPECT_EQ(platform::find<platform::BrowserOpen>(), nullptr);
    EXPECT_NE(&CodeScanner::instance(), scanner.get());
    EXPECT_FALSE(InterfaceLanguage::isFrench());
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("ar"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), direction);
    EXPECT_EQ(kit::Overlay::instance().host(), &host);
    EXPECT_FALSE(kit::Registry::instance().isRegistered<Probe>());
    EXPECT_FALSE(qEnvironmentVariableIsSet("KORVANI_WEB_URL"));
    EXPECT_FALSE(SupabaseService::instance().hasClient());
    // The host is a local widget, so the overlay lets go of it before it is destroyed.
    kit::Overlay::instance().setHost(nullptr);
}

// Covers two explicit restores and the destructor's own, all from one snapshot.
TEST(TestEnvironmentTest, EachRestorePutsBackWhatChangedSinceTheStart)
{
    auto opener = std::make_shared<FakeUrlOpener>();
    {
        testsupport::TestEnvironment environment;
        platform::install<platform::BrowserOpen>(opener);
        environment.restore();
        EXPECT_EQ(platform::find<platform::BrowserOpen>(), nullptr);
        // A second round of the same test.
        platform::install<platform::BrowserOpen>(opener);
        // Changed only in this round, so the second restore has something new to undo.
        InterfaceLanguage::setLocaleSource([] { return std::optional<QString>(QStringLiteral("fr")); });
        environment.restore();
        EXPECT_EQ(platform::find<platform::BrowserOpen>(), nullptr);
        EXPECT_FALSE(InterfaceLanguage::isFrench());
        // Left installed on purpose: only the destructor can remove it before the last check.
        platform::install<platform::BrowserOpen>(opener);
    }
    EXPECT_EQ(platform::find<platform::BrowserOpen>(), nullptr);
}

} // namespace
