// Navigation badges (last-seen times per tab, kept in the preferences) and the what's-new slide
// show: once per revision, one at a time, carousel moves, its buttons and the refused back.
#include "services_test_support.h"
#include "wait.h"
#include "test_environment.h"

#include "core/services/nav_badge_service.h"
#include "presentation/controllers/gate/whats_new_service.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/shared/onboard_screen.h"
#include "presentation/screens/shared/update_page_dots.h"
#include "presentation/widgets/common/app_button.h"

#include "kit/clock.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The class's private parts these tests reach, through its one seam for tests.
struct OnboardScreen::ForTests
{
    // A nested struct may use the private members of its enclosing class, which is how _goTo can
    // be called here. The arguments are forwarded and the return type passed through unchanged, so
    // the helper need not change when the signature of _goTo does.
    template<typename... A> static decltype(auto) goTo(OnboardScreen *self, A &&...a)
    {
        return self->_goTo(std::forward<A>(a)...);
    }
};

using servicetest::await;

namespace {

// Local time with no zone given; the expected stored texts and the second-by-second steps below
// are counted from this moment.
const QDateTime kStart(QDate(2026, 3, 10), QTime(9, 0));

// Member order matters. scopedClock holds a pointer to clock, so clock must be declared before it.
// The service comes last and is therefore destroyed first, while the clock and the preferences are
// still in place.
class BadgesTest : public ::testing::Test
{
protected:
    // The times as a session of `account` finds them (none: a service without an account).
    NavBadgeService *loaded(const QString &account = {})
    {
        // The previous service is destroyed by this assignment, so a pointer from an earlier
        // loaded() call dangles afterwards. Tests that switch accounts have to take the new
        // pointer.
        service = std::make_unique<NavBadgeService>(account);
        return service.get();
    }

    kit::ManualClock clock{kStart};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    std::unique_ptr<NavBadgeService> service;
};

const QString kBadgeUser = QStringLiteral("00000000-0000-4000-8000-0000000000a1");
const QString kOtherBadgeUser = QStringLiteral("00000000-0000-4000-8000-0000000000b2");

// Reads the preferences directly, past the service, so a test sees what was really written and not
// what the service holds in memory. A missing key gives an empty string.
QString stored(const QString &user, const QString &key)
{
    return QSettings().value(NavBadgeService::preferenceKey(user, key)).toString();
}

// Marks less than a second after the stored time are not written again. The first is at
// 09:00:00.000, the one 999 ms later changes nothing, and the one at exactly 1000 ms moves the
// time to 09:00:01.
TEST_F(BadgesTest, TwoMarksInOneSecondWriteOnce)
{
    NavBadgeService *badges = loaded(kBadgeUser);
    badges->markSeen(QStringLiteral("shop_orders"));
    const QString first = stored(kBadgeUser, QStringLiteral("shop_orders"));
    EXPECT_EQ(first, kStart.toString(Qt::ISODateWithMs));
    // Qt ends the ISO text with Z only for UTC, so this pins that the time is stored as local
    // time.
    EXPECT_FALSE(first.endsWith(QLatin1Char('Z')));
    clock.advance(std::chrono::milliseconds(999));
    badges->markSeen(QStringLiteral("shop_orders"));
    EXPECT_EQ(stored(kBadgeUser, QStringLiteral("shop_orders")), first);
    EXPECT_EQ(badges->_seenAt(QStringLiteral("shop_orders")), kStart);
    clock.advance(std::chrono::milliseconds(1));
    badges->markSeen(QStringLiteral("shop_orders"));
    EXPECT_EQ(badges->_seenAt(QStringLiteral("shop_orders")), kStart.addSecs(1));

    // A stored time ahead of now (clock turned back) is kept as well.
    clock.setNow(kStart.addSecs(-3600));
    // It is 08:00:00 now and the stored time is 09:00:01. Writing the earlier time would make
    // entries from the hour between count as new again.
    badges->markSeen(QStringLiteral("shop_orders"));
    EXPECT_EQ(badges->_seenAt(QStringLiteral("shop_orders")), kStart.addSecs(1));

    // Survives a restart, as the account's.
    EXPECT_EQ(loaded()->_seenAt(QStringLiteral("shop_orders")), QDateTime::fromSecsSinceEpoch(0, Qt::UTC))
        << "no account";
    NavBadgeService *restarted = loaded(kBadgeUser);
    EXPECT_EQ(restarted->_seenAt(QStringLiteral("shop_orders")), kStart.addSecs(1));
}

TEST_F(BadgesTest, CountsStrictlyNewerAndGarbageCountsAll)
{
    // Both texts are put in the preferences before the service is built, as if left by an earlier
    // run: one unreadable, the other a valid time without milliseconds, which must still be
    // understood.
    QSettings().setValue(NavBadgeService::preferenceKey(kBadgeUser, QStringLiteral("customer_orders")),
                         QStringLiteral("not a time"));
    QSettings().setValue(NavBadgeService::preferenceKey(kBadgeUser, QStringLiteral("customer_debts")),
                         kStart.toString(Qt::ISODate));
    NavBadgeService *badges = loaded(kBadgeUser);
    // The 1999 entry shows where counting starts when there is no usable time: at the epoch, 1970,
    // so even very old entries count as new.
    const QList<QDateTime> times{kStart.addSecs(-60), kStart, kStart.addSecs(60),
                                 QDateTime(QDate(1999, 1, 1), {})};
    // An unreadable time is treated like a missing one, so all four count. For "customer_debts",
    // seen at kStart, just the entry at +60 s is later; the one at kStart itself is not.
    EXPECT_EQ(badges->countNewer(QStringLiteral("customer_orders"), times), 4);
    EXPECT_EQ(badges->countNewer(QStringLiteral("shop_debts"), times), 4) << "never seen";
    EXPECT_EQ(badges->countNewer(QStringLiteral("customer_debts"), times), 1) << "equal is not newer";
    EXPECT_EQ(badges->_seenAt(QStringLiteral("shop_debts")), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

// Each account its own times: one user's visit never clears another's badge, an account signing
// in again finds its own, and while none is signed in nothing is counted as seen or stored.
TEST_F(BadgesTest, EachAccountKeepsItsOwnTimes)
{
    NavBadgeService *badges = loaded(kBadgeUser);
    badges->markSeen(QStringLiteral("shop_orders"));
    // One entry lies before the first user's visit at 09:00:00 and one 30 seconds after it, so the
    // count tells whose time was used: 2 for an account that never looked, 1 for the first user
    // and 0 for the other after its own visit at 09:01:00.
    const QList<QDateTime> times{kStart.addSecs(-60), kStart.addSecs(30)};

    clock.advance(std::chrono::minutes(1));
    badges = loaded(kOtherBadgeUser);
    EXPECT_EQ(badges->countNewer(QStringLiteral("shop_orders"), times), 2)
        << "the other's visit is not its own";
    badges->markSeen(QStringLiteral("shop_orders"));
    EXPECT_EQ(badges->countNewer(QStringLiteral("shop_orders"), times), 0);

    badges = loaded(kBadgeUser);
    EXPECT_EQ(badges->_seenAt(QStringLiteral("shop_orders")), kStart);
    EXPECT_EQ(badges->countNewer(QStringLiteral("shop_orders"), times), 1);

    badges = loaded();
    EXPECT_TRUE(badges->_seen().isEmpty());
    badges->markSeen(QStringLiteral("shop_debts"));
    // The keys are joined and searched as one text, so a stray entry is found whatever prefix it
    // was stored under.
    EXPECT_FALSE(QSettings().allKeys().join(u' ').contains(QStringLiteral("shop_debts")))
        << "nothing stored without an account";
    EXPECT_EQ(stored(kBadgeUser, QStringLiteral("shop_orders")), kStart.toString(Qt::ISODateWithMs));
    EXPECT_EQ(stored(kOtherBadgeUser, QStringLiteral("shop_orders")),
              kStart.addSecs(60).toString(Qt::ISODateWithMs));
}

// The times kept once per device before they had an owner are dropped at start-up, not handed to
// whoever signs in first: an account then counts everything as new until it opens the tab.
TEST_F(BadgesTest, TimesKeptWithoutAnOwnerAreDropped)
{
    // Writes the old form of key, which has no account in it, for each badge. It must be there
    // before dropUnownedTimes() runs, or the test would pass with nothing to drop.
    for (const QString &key : NavBadgeService::keys)
        QSettings().setValue(QStringLiteral("navseen_") + key, kStart.toString(Qt::ISODateWithMs));
    NavBadgeService::dropUnownedTimes();
    NavBadgeService *badges = loaded(kBadgeUser);
    // This entry is a minute older than the unowned times. If one of those were still honoured,
    // the count would be 0; a count of 1 shows that the account starts from nothing.
    const QList<QDateTime> times{kStart.addSecs(-60)};
    for (const QString &key : NavBadgeService::keys) {
        EXPECT_EQ(badges->countNewer(key, times), 1) << key.toStdString();
        EXPECT_FALSE(QSettings().contains(QStringLiteral("navseen_") + key)) << key.toStdString();
    }
}

// The service takes no arguments, so a test hands it a configuration through gate->whatsNew and
// the last seen revision through the preferences, then looks for the screen inside window, which
// hosts the overlays.
class WhatsNewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static is initialised once, so the theme is applied for the first test
        // of the process and not again for the later ones. The comma expression just gives the
        // initialiser a value.
        static const bool themed = (AppTheme::apply(*qApp), true);
        Q_UNUSED(themed);
        window.resize(480, 800);
        window.show();
        kit::Overlay::instance().setHost(&window);
        gate = kit::Registry::instance().put(new AppGateController, true);
    }

    // Overlays left by a failed or unfinished test are closed while their host window still
    // exists. The short wait lets the event loop handle deferred deletions and other queued work
    // before the environment is restored.
    void TearDown() override
    {
        while (kit::Overlay::instance().closeTop()) {
        }
        QTest::qWait(10);
        environment.restore();
    }

    // Builds an enabled configuration. The same title serves both languages, captions count from 1
    // while image names count from 0, and the second slide's French caption is just blanks. The
    // images point at the local machine, so no outside network is needed.
    static OnboardConfig config(const QString &rev, int slides,
                                const QString &title = QStringLiteral("Titre"))
    {
        OnboardConfig c;
        c.enabled = true;
        c.rev = rev;
        c.titleAr = title;
        c.titleFr = title;
        for (int i = 0; i < slides; ++i)
            c.slides.append(
                OnboardSlide{QStringLiteral("http://127.0.0.1:1/slide%1.png").arg(i),
                             QStringLiteral("وصف الشريحة %1").arg(i + 1),
                             i == 1 ? QStringLiteral("  ") : QStringLiteral("Légende %1").arg(i + 1)});
        return c;
    }

    // Null when no screen is open in the window, so it doubles as the test for "is it showing".
    // Screens that a test builds itself have no parent and are not found.
    OnboardScreen *shown() const { return window.findChild<OnboardScreen *>(); }

    // Does nothing unless the environment variable names a directory, so normal runs write no
    // files. The directory is created when needed.
    void shot(QWidget *screen, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KORVANI_WIDGET_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        screen->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    kit::ManualClock clock{kStart};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    QWidget window;
    AppGateController *gate = nullptr;
};

TEST_F(WhatsNewTest, ShownOncePerUnseenRevisionWithContent)
{
    // Each row changes what decides: the revision against the stored one, a missing revision,
    // missing content, or the enabled flag. A title of blanks with no slides counts as no content,
    // while a real title alone is enough to show the screen.
    const struct
    {
        const char *what;
        OnboardConfig config;
        const char *seen;
        bool shows;
    } cases[] = {
        {"revision seen", config("3", 2), "3", false},
        {"new revision", config("4", 2), "3", true},
        {"empty revision", config("", 2), "", false},
        {"no content", config("5", 0, QStringLiteral("  ")), "", false},
        {"disabled",
         [] {
             OnboardConfig c = config("6", 2);
             c.enabled = false;
             return c;
         }(),
         "", false},
        {"title only", config("7", 0), "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, because the previous row that showed the screen has stored its
        // own revision.
        QSettings().setValue(QLatin1String(WhatsNewService::seenPreference), QString::fromLatin1(c.seen));
        gate->whatsNew = c.config;
        kit::spawn(WhatsNewService::maybeShowWhatsNew(), "whats new");
        // A fixed wait, because rows that show nothing give no event to wait for.
        QTest::qWait(10);
        // Must be an ASSERT: the steps below dereference shown(), which is null if the screen did
        // not open.
        ASSERT_EQ(shown() != nullptr, c.shows);
        if (!c.shows)
            continue;
        EXPECT_TRUE(WhatsNewService::_showing);
        // A second opening while it shows opens nothing more.
        kit::spawn(WhatsNewService::maybeShowWhatsNew(), "whats new");
        QTest::qWait(10);
        EXPECT_EQ(window.findChildren<OnboardScreen *>().size(), 1);
        EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
        // Back is refused.
        QTest::keyClick(shown(), Qt::Key_Escape);
        QTest::qWait(10);
        ASSERT_TRUE(shown());
        QTest::mouseClick(shown()->confirmButton(), Qt::LeftButton);
        // Waiting for the widget to go is not enough. While _showing is still set, the next
        // opening would be stopped by that flag, and the last check would no longer prove that the
        // stored revision is what stops it.
        ASSERT_TRUE(testsupport::waitFor([&] { return !shown() && !WhatsNewService::_showing; }, 3000));
        EXPECT_EQ(QSettings().value(QLatin1String(WhatsNewService::seenPreference)).toString(), c.config.rev);
        // Seen now: the next opening shows nothing.
        kit::spawn(WhatsNewService::maybeShowWhatsNew(), "whats new");
        QTest::qWait(10);
        EXPECT_FALSE(shown());
    }
}

// Skipping has the same lasting effect as confirming: the revision is stored, so the show does not
// come back for it.
TEST_F(WhatsNewTest, SkipWritesTheRevisionAndNothingElseCloses)
{
    gate->whatsNew = config("9", 1);
    kit::spawn(WhatsNewService::maybeShowWhatsNew(), "whats new");
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() != nullptr; }, 2000));
    // Outside taps and time change nothing.
    clock.advance(std::chrono::seconds(30));
    // A click near the window's corner, away from the buttons. With the 30 seconds passed just
    // before, it shows that neither a tap outside nor elapsed time dismisses the screen.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(10);
    ASSERT_TRUE(shown());
    EXPECT_FALSE(shown()->nextArrow()) << "one slide: no arrows";
    EXPECT_FALSE(shown()->dots()) << "one slide: no dots";
    EXPECT_EQ(shown()->currentPage(), 0);
    QTest::mouseClick(shown()->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return !shown(); }, 3000));
    EXPECT_EQ(QSettings().value(QLatin1String(WhatsNewService::seenPreference)).toString(),
              QStringLiteral("9"));
}

TEST_F(WhatsNewTest, ArrowsDotsAndTheTimerThatWraps)
{
    int done = 0;
    // The screen is built directly, without the service or an overlay, so nothing closes it when
    // the callback runs. That is why both buttons can be clicked at the end and done reaches 2.
    OnboardScreen screen(config("1", 3), [&] { ++done; });
    screen.resize(480, 800);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_FALSE(screen.previousArrow()->isEnabled());
    EXPECT_TRUE(screen.nextArrow()->isEnabled());
    EXPECT_EQ(screen.captionText(), QStringLiteral("وصف الشريحة 1"));
    QTest::mouseClick(screen.nextArrow(), Qt::LeftButton);
    EXPECT_EQ(screen.currentPage(), 1);
    EXPECT_EQ(screen.dots()->current(), 1);
    QTest::mouseClick(screen.nextArrow(), Qt::LeftButton);
    EXPECT_EQ(screen.currentPage(), 2);
    EXPECT_FALSE(screen.nextArrow()->isEnabled());
    QTest::mouseClick(screen.nextArrow(), Qt::LeftButton);
    EXPECT_EQ(screen.currentPage(), 2) << "a disabled arrow does nothing";
    EXPECT_TRUE(screen.previousArrow()->isEnabled());
    // Targets outside 0 to 2 are ignored, not clamped: clamping -1 would have moved the show to
    // slide 0, but it stays on slide 2.
    OnboardScreen::ForTests::goTo(&screen, 3);
    OnboardScreen::ForTests::goTo(&screen, -1);
    EXPECT_EQ(screen.currentPage(), 2);

    // Every 5 seconds, wrapping from the last slide; the arrows never reset the rhythm.
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(screen.currentPage(), 2);
    clock.advance(std::chrono::milliseconds(1));
    // The timer runs on the manual clock, so advancing it moves the slide at once. The last slide
    // is followed by slide 0, then slide 1 five seconds later.
    EXPECT_EQ(screen.currentPage(), 0);
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(screen.currentPage(), 1);
    // Wrapping round must not count as finishing; just the two buttons call the callback.
    EXPECT_EQ(done, 0);
    QTest::mouseClick(screen.confirmButton(), Qt::LeftButton);
    QTest::mouseClick(screen.skipButton(), Qt::LeftButton);
    EXPECT_EQ(done, 2);
}

TEST_F(WhatsNewTest, Screenshots)
{
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        kit::Locale::instance().setLanguage(language);
        OnboardConfig c = config("1", 2, {});
        c.titleAr = QStringLiteral("ما الجديد في كورفاني");
        c.titleFr = QStringLiteral("Nouveautés de Korvani");
        OnboardScreen screen(c, [] {});
        // These screens stand alone, so the direction is set by hand to match the language chosen
        // just above.
        screen.setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        screen.resize(480, 800);
        screen.show();
        QTest::qWait(450);
        shot(&screen, QStringLiteral("whats_new_") + language);
        // With a blank title and no slides, the screen falls back to a built-in title in the
        // current language. That check runs even when no pictures are being saved.
        OnboardScreen blank(config("1", 0, QStringLiteral(" ")), [] {});
        blank.setLayoutDirection(screen.layoutDirection());
        blank.resize(480, 800);
        blank.show();
        QTest::qWait(450);
        EXPECT_EQ(blank.titleText(), language == QLatin1String("ar") ? QStringLiteral("ما الجديد")
                                                                     : QStringLiteral("Nouveautés"));
        shot(&blank, QStringLiteral("whats_new_blank_") + language);
    }
}

} // namespace
