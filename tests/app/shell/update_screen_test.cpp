// The forced-update screen and the gate view that puts it in place of the navigator: pages and
// dots, the 4-second advance on the manual clock, swipes, the update address, the video, back.
#include "shell_test_support.h"
#include "test_environment.h"

#include "../core/language_guard.h"

#include "gate_view.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/shared/update_carousel.h"
#include "presentation/screens/shared/update_page_dots.h"
#include "presentation/screens/shared/update_screen.h"
#include "presentation/widgets/common/app_button.h"

#include "data/backend/supabase_service.h"

#include "kit/clock.h"
#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QTest>
#include <QVideoWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Numbers the addresses from 0, so images(2) gives slide-0.png and slide-1.png. They point at the
// loopback, so no picture is fetched from outside the machine. A count of 0 skips the loop and
// gives the empty list that stands for a setting without pictures.
QStringList images(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("http://127.0.0.1:1/slide-%1.png").arg(i));
    return list;
}

// Builds a setting that demands an update: 99.0 is above the 1.0.0 that SetUp gives the gate.
// Called without arguments it carries no picture, address or video, and a test adds just the part
// it looks at.
ForceUpdateConfig required(QStringList pictures = {}, QString address = {}, QString video = {})
{
    ForceUpdateConfig config;
    config.enabled = true;
    config.minVersion = QStringLiteral("99.0");
    config.images = std::move(pictures);
    config.androidUrl = std::move(address);
    config.videoUrl = std::move(video);
    return config;
}

// Turns a task with a result into one without, so that kit::spawn can run it. The route is taken
// by value, so the coroutine's own frame holds it until the await ends; the result is dropped.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

// Builds the screen directly, without a GateView around it. The settings reach it through the
// registered gate, and slide time passes only when a test calls clock.advance, so the timings
// don't depend on how fast the machine is.
class UpdateScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No backend: the gate starts nothing and takes the settings the test gives it.
        SupabaseService::instance().setClient(nullptr);
        gate = kit::Registry::instance().put(new AppGateController, true);
        // The version that required minimums are compared with: 99.0 and 98.0 lie above it, while
        // 1.0.0 equals it and demands nothing.
        gate->appVersion = QStringLiteral("1.0.0");
        platform::install<platform::BrowserOpen>(browser);
    }

    void TearDown() override
    {
        // The screen goes while the gate is still registered. Left to the member destructors it
        // would outlive the gate, because those run after TearDown.
        screen.reset();
        kit::Registry::instance().remove<AppGateController>(true);
        environment.restore();
    }

    // Stores the setting before the screen is built, so the constructor already finds it in the
    // gate. The fixture keeps ownership of the returned pointer. The new screen is constructed
    // before the assignment deletes an old one, which is why tests that call this repeatedly reset
    // `screen` first.
    UpdateScreen *open(const ForceUpdateConfig &config, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        gate->forceUpdate = config;
        screen = std::make_unique<UpdateScreen>();
        screen->setLayoutDirection(direction);
        screen->resize(480, 1000);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen.get();
    }

    // Looked up afresh on each call because tests rebuild the screen. findChild answers null when
    // there is no such child, and the tests read that as the part being absent.
    UpdateCarousel *carousel() const { return screen->findChild<UpdateCarousel *>(); }
    UpdatePageDots *dots() const { return screen->findChild<UpdatePageDots *>(); }

    void press()
    {
        QTest::mouseClick(screen->findChild<AppButton *>(QStringLiteral("updateButton")), Qt::LeftButton);
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    kit::ManualClock clock;
    // Holds the address of `clock`, so it must be declared after it: members are destroyed in
    // reverse order, and the scope ends before the clock does.
    kit::ScopedClock scopedClock{&clock};
    AppGateController *gate = nullptr;
    std::shared_ptr<shelltest::FakeBrowser> browser = std::make_shared<shelltest::FakeBrowser>();
    std::unique_ptr<UpdateScreen> screen;
};

TEST_F(UpdateScreenTest, PagesAndDotsFollowTheImageCount)
{
    struct Case
    {
        int images;
        bool carousel, dots;
    };
    // The carousel needs one image, the dots need two or more pages to tell apart.
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{3, true, true}}) {
        open(required(images(c.images)));
        EXPECT_EQ(carousel() != nullptr, c.carousel) << c.images;
        EXPECT_EQ(dots() != nullptr, c.dots) << c.images;
        if (carousel())
            EXPECT_EQ(carousel()->pageCount(), c.images);
        // Nine seconds hold the steps at 4 s and 8 s but not the one at 12 s, so three images go
        // 0, 1, 2 and stop there.
        clock.advance(9s);
        // One image or none never moves; three have moved twice.
        EXPECT_EQ(screen->currentPage(), c.images < 2 ? 0 : 2) << c.images;
        screen.reset();
    }
}

TEST_F(UpdateScreenTest, ThreeImagesAdvanceEveryFourSecondsAndWrap)
{
    open(required(images(3)));
    QList<int> pages;
    // Each round stops 1 ms short of the step, then completes it. The page before the step is i %
    // 3, that is 0, 1, 2, 0, and the page after it is 1, 2, 0, 1; the third round shows the wrap
    // from the last page to the first.
    for (int i = 0; i < 4; ++i) {
        clock.advance(3999ms);
        EXPECT_EQ(screen->currentPage(), i % 3) << "not before 4 s";
        clock.advance(1ms);
        pages.append(screen->currentPage());
        EXPECT_EQ(dots()->current(), screen->currentPage());
    }
    EXPECT_EQ(pages, (QList<int>{1, 2, 0, 1}));
}

TEST_F(UpdateScreenTest, AnAdvanceContinuesFromTheSwipedPage)
{
    // Left to right a drag to the left shows the next page; right to left, a drag to the right.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        open(required(images(3)), direction);
        UpdateCarousel *view = carousel();
        const int y = view->height() / 2;
        // The drag runs between points 40 pixels from either edge, so it covers the width less 80
        // pixels, far more than the 20-pixel drag below. The two ends swap with the layout
        // direction.
        const QPoint start(direction == Qt::LeftToRight ? view->width() - 40 : 40, y);
        const QPoint end(direction == Qt::LeftToRight ? 40 : view->width() - 40, y);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        QTest::mouseMove(view, (start + end) / 2);
        QTest::mouseMove(view, end);
        QTest::mouseRelease(view, Qt::LeftButton, {}, end);
        EXPECT_EQ(screen->currentPage(), 1) << direction;
        EXPECT_EQ(dots()->current(), 1);
        // Page 2 shows that the step starts from the swiped page; a timer counting for itself from
        // page 0 would bring the view to page 1.
        clock.advance(4s);
        EXPECT_EQ(screen->currentPage(), 2) << direction;
        // A short drag settles back on its page.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, y));
        QTest::mouseMove(view, QPoint(220, y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(220, y));
        EXPECT_EQ(screen->currentPage(), 2);
        screen.reset();
    }
}

TEST_F(UpdateScreenTest, TheButtonOpensOnlyASecureAddress)
{
    struct Case
    {
        const char *language;
        const char *address;
        // What the fake browser reports back when asked to open an address. It is true in the rows
        // that must not reach the browser, so their error message can't stem from a refusal by it.
        bool browserAnswer;
        QString message; // empty: none
        bool asked;
    };
    const QString missingAr = QStringLiteral("رابط التحديث غير متوفر");
    const QString missingFr = QStringLiteral("Lien de mise à jour indisponible");
    const QString failedAr = QStringLiteral("تعذّر فتح الرابط");
    const QString failedFr = QStringLiteral("Impossible d'ouvrir le lien");
    const Case cases[] = {
        {"ar", "", true, missingAr, false},
        {"fr", "", true, missingFr, false},
        {"ar", "http://store.example/korvani", true, failedAr, false},
        {"fr", "javascript:alert(1)", true, failedFr, false},
        {"fr", "https://", true, failedFr, false},
        {"ar", "https://store.example/korvani", true, QString(), true},
        {"fr", "https://store.example/korvani", false, failedFr, true},
    };
    for (const Case &c : cases) {
        LanguageGuard language(QString::fromUtf8(c.language));
        shelltest::RecordedBars recorded;
        browser->answer = c.browserAnswer;
        // The fake is shared by all cases, so addresses from an earlier case would otherwise count
        // as asked here.
        browser->opened.clear();
        open(required({}, QString::fromUtf8(c.address)));
        press();
        QCoreApplication::processEvents();
        EXPECT_EQ(!browser->opened.isEmpty(), c.asked) << c.address;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(recorded.bars.isEmpty()) << c.address;
        } else {
            // Stops the test on any other count, because first() below needs an entry.
            ASSERT_EQ(recorded.bars.size(), 1) << c.address;
            EXPECT_EQ(recorded.bars.first().first, AppSnackbar::Kind::Error);
            EXPECT_EQ(recorded.bars.first().second, c.message) << c.address;
        }
        screen.reset();
    }
}

TEST_F(UpdateScreenTest, TextsFollowTheLanguage)
{
    {
        LanguageGuard language(QStringLiteral("fr"));
        open(required());
        EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(),
                  QStringLiteral("Nouveautés"));
        EXPECT_EQ(screen->findChild<AppButton *>(QStringLiteral("updateButton"))->label(),
                  QStringLiteral("Mettre à jour"));
        screen.reset();
    }
    // Without a chosen language the texts are Arabic. The French guard above has its own block so
    // that it ends before this one begins.
    LanguageGuard language(std::nullopt);
    open(required());
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(),
              QStringLiteral("ما الجديد"));
    EXPECT_EQ(screen->findChild<AppButton *>(QStringLiteral("updateButton"))->label(),
              QStringLiteral("تحديث الآن"));
}

TEST_F(UpdateScreenTest, AVideoThatFailsIsLeftOut)
{
    open(required({}, {}, QStringLiteral("http://127.0.0.1:1/clip.mp4")));
    auto *player = qobject_cast<QMediaPlayer *>(screen->videoPlayer());
    ASSERT_NE(player, nullptr);
    // The failure comes from the real player through the event loop, not from the manual clock, so
    // this has to wait in real time. A failure may show as an error or as invalid media, and
    // either one ends the wait.
    ASSERT_TRUE(shelltest::waitFor(
        [player] {
            return player->error() != QMediaPlayer::NoError ||
                   player->mediaStatus() == QMediaPlayer::InvalidMedia;
        },
        15000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isVideoReady());
    EXPECT_FALSE(screen->findChild<QVideoWidget *>(QStringLiteral("updateVideo"))->isVisible());
    // Without an address no player is made.
    screen.reset();
    open(required());
    EXPECT_EQ(screen->videoPlayer(), nullptr);
}

// Puts a GateView over the real router. The tests assign gate->forceUpdate and read
// view->updateScreen() straight afterwards without running events, so the view has to follow the
// setting within the assignment itself.
class GateViewTest : public UpdateScreenTest
{
protected:
    void SetUp() override
    {
        UpdateScreenTest::SetUp();
        // Plain stand-ins: the table's binding of "/auth/username" would register a controller.
        router.setPages({{QStringLiteral("/auth/username"), &shelltest::standInScreenFor, {}, {}},
                         {QStringLiteral("/auth/login/pin"), &shelltest::standInScreenFor, {}, {}}});
        // Two routes are stacked so that a back press would have something to pop; with a single
        // route the back test could pass for the wrong reason.
        kit::spawn(leave(router.offAllNamed(QStringLiteral("/auth/username"))));
        kit::spawn(leave(router.toNamed(QStringLiteral("/auth/login/pin"))));
        window = std::make_unique<QWidget>();
        // The window is the parent and deletes the view. No layout is set on the window, so the
        // view gets its size by hand below.
        view = new GateView(router.view(), window.get());
        window->resize(480, 900);
        view->resize(480, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // Takes the GateView down while the gate is still registered; the base TearDown removes
        // the gate.
        window.reset();
        UpdateScreenTest::TearDown();
    }

    kit::Router &router = kit::Router::instance();
    std::unique_ptr<QWidget> window;
    GateView *view = nullptr;
};

TEST_F(GateViewTest, TheUpdateScreenTakesThePlaceOfTheNavigatorWhileRequired)
{
    EXPECT_EQ(view->updateScreen(), nullptr);
    EXPECT_TRUE(router.view()->isVisible());

    ForceUpdateConfig config = required(images(2), QStringLiteral("https://a.example"));
    gate->forceUpdate = config;
    UpdateScreen *first = view->updateScreen();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(router.view()->isVisible());

    // Another address keeps the screen; another minimum, image count or video makes a fresh one.
    config.androidUrl = QStringLiteral("https://b.example");
    gate->forceUpdate = config;
    EXPECT_EQ(view->updateScreen(), first);
    config.images = images(3);
    gate->forceUpdate = config;
    UpdateScreen *second = view->updateScreen();
    EXPECT_NE(second, first);
    config.videoUrl = QStringLiteral("http://127.0.0.1:1/v.mp4");
    gate->forceUpdate = config;
    EXPECT_NE(view->updateScreen(), second);
    config.minVersion = QStringLiteral("98.0");
    // Read before the assignment, so this is still the screen made for the video, and the next
    // check compares it with the one made for minimum 98.0.
    UpdateScreen *third = view->updateScreen();
    gate->forceUpdate = config;
    EXPECT_NE(view->updateScreen(), third);

    // A minimum at or below this version, or the setting off, gives the navigator back.
    config.minVersion = QStringLiteral("1.0.0");
    gate->forceUpdate = config;
    EXPECT_EQ(view->updateScreen(), nullptr);
    EXPECT_TRUE(router.view()->isVisible());
    // Brings the update screen back first, so that its absence below is due to the switch. The
    // minimum stays at 99.0 there and only `enabled` differs.
    gate->forceUpdate = required();
    ASSERT_NE(view->updateScreen(), nullptr);
    ForceUpdateConfig off = required();
    off.enabled = false;
    gate->forceUpdate = off;
    EXPECT_EQ(view->updateScreen(), nullptr);
}

TEST_F(GateViewTest, TakingOverClosesTheOpenDialogsAndSheets)
{
    kit::Overlay &overlay = kit::Overlay::instance();
    std::optional<QVariant> dialogAnswer, sheetAnswer;
    // The lambda captures nothing: its task and pointer are parameters, which the coroutine frame
    // keeps, whereas captures would die with the lambda object. The outer optional tells whether
    // the wait ended at all, even if the answer is an empty QVariant.
    auto answer = [](QCoro::Task<QVariant> shown, std::optional<QVariant> *out) -> QCoro::Task<> {
        *out = co_await std::move(shown);
    };
    auto *dialogText = new QLabel(QStringLiteral("dialog"));
    auto *sheetText = new QLabel(QStringLiteral("sheet"));
    kit::spawn(answer(overlay.dialog(dialogText), &dialogAnswer));
    kit::spawn(answer(overlay.bottomSheet(sheetText), &sheetAnswer));
    QCoreApplication::processEvents();
    ASSERT_EQ(overlay.openCount(), 2);

    gate->forceUpdate = required();
    ASSERT_NE(view->updateScreen(), nullptr);
    EXPECT_EQ(overlay.openCount(), 0);
    // Whoever awaits a dialog or sheet must get an answer when the update screen closes it, or
    // that coroutine would stay suspended.
    EXPECT_TRUE(dialogAnswer.has_value());
    EXPECT_TRUE(sheetAnswer.has_value());
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions pending here, so they are sent explicitly. The
    // update screen must still be there once the closed widgets are really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->updateScreen()->isVisible());
}

TEST_F(GateViewTest, BackDoesNothingOnTheUpdateScreen)
{
    gate->forceUpdate = required();
    UpdateScreen *update = view->updateScreen();
    ASSERT_NE(update, nullptr);
    update->setFocus();
    // Tries three ways to go back: Escape, the Back key and the mouse's back button. None may pop
    // the route stack hidden behind the update screen.
    QTest::keyClick(update, Qt::Key_Escape);
    QTest::keyClick(update, Qt::Key_Back);
    QTest::mouseClick(update, Qt::BackButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(router.stack(),
              (QStringList{QStringLiteral("/auth/username"), QStringLiteral("/auth/login/pin")}));
    EXPECT_EQ(view->updateScreen(), update);
    EXPECT_TRUE(update->isVisible());
    EXPECT_FALSE(static_cast<kit::BackGuard *>(update)->allowBack());
}

} // namespace
