// A language switch over the real screens: every route of the table opened with the demo data,
// switched from Arabic to French and back, shows nothing of the other language and runs in the
// new direction; a whole stack is rebuilt with its arguments and typed text; the profile's language
// dialog marks the current language; the help bubbles of a screen keep clear of its titles, tab
// labels and of each other.
#include "demo_app_fixture.h"
#include "shown_texts.h"

#include "core/utils/fmt.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shop/shop_sell_screen.h"
#include "presentation/widgets/common/bottom_nav_bar.h"
#include "presentation/widgets/common/help_bubble_placement.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/language_dialog.h"
#include "routes/app_pages.h"

#include "kit/clock.h"
#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The class's private parts these tests reach, through its one seam for tests.
struct ShopSellScreen::ForTests
{
    // A nested struct may use the private members of the class around it, which is what makes this
    // call possible. The arguments are forwarded and decltype(auto) passes the result on
    // unchanged, so the helper keeps working if the method's signature changes.
    template<typename... A> static decltype(auto) addProduct(ShopSellScreen *self, A &&...a)
    {
        return self->_addProduct(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) chooseAnonymous(ShopSellScreen *self, A &&...a)
    {
        return self->_chooseAnonymous(std::forward<A>(a)...);
    }
};

using namespace std::chrono_literals;

namespace {

using namespace shelltest;

class LanguageSwitchTest : public DemoAppTest
{
protected:
    // What the window shows of the other language, and a wrong direction, as readable lines.
    QStringList strays(const QString &language) const
    {
        // An empty list means the window is right. Findings are returned as text so that a failed
        // comparison prints what was wrong and not just that something was.
        QStringList found = check.strays(shelltest::shownTexts(window.get()), language);
        const Qt::LayoutDirection expected = kit::Locale::directionOf(language);
        if (QWidget *screen = router.currentScreen(); screen && screen->layoutDirection() != expected)
            found << QStringLiteral("the screen runs in the other direction");
        // Searched for in the whole window and not just in the current screen. Bars that are not
        // visible, such as those of covered screens, are left out.
        for (const auto *bar : window->findChildren<BottomNavBar *>())
            if (bar->isVisible() && bar->layoutDirection() != expected)
                found << QStringLiteral("the bottom bar runs in the other direction");
        return found;
    }

    const LanguageCheck check{kSourceDir};
};

TEST_F(LanguageSwitchTest, EveryRouteIsShownWhollyInTheNewLanguageBothWays)
{
    // Guards the checks below: with an empty catalogue there would be little to recognise as the
    // other language, and they could pass without having compared anything.
    ASSERT_GT(check.catalogueSize(), 300) << "the catalogue was read";
    int routes = 0;
    for (const AppRoute &route : AppPages::routes()) {
        // An entry without a builder has no screen to open.
        if (!route.builder)
            continue;
        SCOPED_TRACE(route.name.toStdString());
        ++routes;
        signInAs(demoAccountFor(route));
        switchTo(QStringLiteral("ar"));
        // The sample argument is fetched with the session, so the sign-in has to come first.
        const QVariant argument = route.sample ? servicetest::await(route.sample(auth->session())) : QVariant();
        open(route.name, argument);
        ASSERT_EQ(router.currentRoute(), route.name);
        testsupport::dismissOverlays();
        EXPECT_EQ(strays(QStringLiteral("ar")), QStringList()) << "before any switch";

        // The screen is open in Arabic, so French comes first and Arabic is the way back. The
        // other order would begin with a switch to the language already in use.
        for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            SCOPED_TRACE(language.toStdString());
            // Turns null when the screen is destroyed, which is how the test tells a rebuilt
            // screen from one that was only retranslated.
            QPointer<QWidget> before = router.currentScreen();
            // Copied before the switch, because the old screen may no longer be asked for its
            // class afterwards.
            const QByteArray kind = before->metaObject()->className();
            switchTo(language);
            EXPECT_EQ(router.stack(), QStringList{route.name});
            QWidget *after = router.currentScreen();
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(before.isNull()) << "the screen was built again";
            EXPECT_EQ(QByteArray(after->metaObject()->className()), kind) << "with its argument";
            // A home may open its what's-new slides again: they are checked with the rest.
            EXPECT_EQ(strays(language), QStringList());
        }
    }
    // Keeps the test from passing on a route table that is empty or nearly so.
    EXPECT_GE(routes, 40);
}

TEST_F(LanguageSwitchTest, TheWholeStackIsRebuiltWithItsArgumentsAndWhatWasTyped)
{
    signInAs(QStringLiteral("shop"));
    const AppRoute *detail = AppPages::route(QStringLiteral("/shop/clients/detail"));
    ASSERT_TRUE(detail && detail->sample);
    const QVariant client = servicetest::await(detail->sample(auth->session()));
    // Keeps the what's-new slides from opening over the dashboard while the stack is built up.
    markWhatsNewSeen();
    open(QStringLiteral("/shop/dashboard"));
    push(QStringLiteral("/shop/clients/detail"), client);
    const QByteArray detailKind = router.currentScreen()->metaObject()->className();
    ASSERT_EQ(detailKind, "ShopClientDetailScreen");
    push(QStringLiteral("/shop/stock/add"));
    auto *name = router.currentScreen()->findChild<QLineEdit *>();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    typeText(name, QStringLiteral("حليب"));
    // Read back from the field, so the comparison after the switch is with what the field really
    // held.
    const QString typed = name->text();
    ASSERT_FALSE(typed.isEmpty());
    QList<QPointer<QWidget>> before;
    // The screens are direct children of the navigator, so this takes in the two covered ones as
    // well as the one on top.
    for (QWidget *screen : router.view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before.append(screen);

    switchTo(QStringLiteral("fr"));
    // Runs deletions that are still deferred. Until then a replaced screen would exist and its
    // pointer would not be null.
    flushDeletes();
    for (const QPointer<QWidget> &screen : before)
        EXPECT_TRUE(screen.isNull()) << "every screen of the stack was built again";
    EXPECT_EQ(router.stack(), (QStringList{"/shop/dashboard", "/shop/clients/detail", "/shop/stock/add"}));
    // The field is looked up again, since `name` belonged to the screen that was replaced.
    EXPECT_EQ(router.currentScreen()->findChild<QLineEdit *>()->text(), typed) << "what was typed stays";
    EXPECT_EQ(strays(QStringLiteral("fr")), QStringList());

    router.back();
    settle();
    EXPECT_EQ(QByteArray(router.currentScreen()->metaObject()->className()), detailKind)
        << "built with its client";
    EXPECT_EQ(strays(QStringLiteral("fr")), QStringList()) << "the client's page, rebuilt below";
    router.back();
    settle();
    testsupport::dismissOverlays();
    EXPECT_EQ(router.currentRoute(), "/shop/dashboard");
    EXPECT_EQ(strays(QStringLiteral("fr")), QStringList()) << "the dashboard and its bottom bar";
    auto *bar = window->findChild<BottomNavBar *>();
    ASSERT_NE(bar, nullptr);
    // At the switch the top route was "/shop/stock/add" and the dashboard lay two levels below. A
    // bar built from the top route at that moment would not have its first entry marked.
    EXPECT_EQ(bar->currentIndex(), 0) << "the bar marks its own route, not the one on top at the switch";
}

// The reported case: the customer switches from the profile; the profile, the home below it and
// the bottom bar all follow, and the dialog marks the language in use.
TEST_F(LanguageSwitchTest, TheProfileDialogMarksTheLanguageAndTheSwitchReachesEveryScreen)
{
    signInAs(QStringLiteral("customer"));
    markWhatsNewSeen();
    open(QStringLiteral("/customer/home"));
    push(QStringLiteral("/customer/profile"));
    // The second pass starts in the language the first one switched to, so the two passes cover
    // both directions. The test has to begin in Arabic for this to hold.
    for (const QString &from : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        SCOPED_TRACE(from.toStdString());
        const QString to = from == QLatin1String("ar") ? QStringLiteral("fr") : QStringLiteral("ar");
        // Looked up in each pass, because the switch builds the profile again and the earlier
        // entry is gone.
        QWidget *entry = window->findChild<QWidget *>(QStringLiteral("profileLanguage"));
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        ASSERT_TRUE(testsupport::waitFor([&] { return window->findChild<LanguageDialog *>() != nullptr; }));
        auto *dialog = window->findChild<LanguageDialog *>();
        // Both the property and the visible check mark are tested, on both lines, so the two signs
        // cannot disagree and exactly one line is marked.
        EXPECT_TRUE(dialog->line(from)->property("current").toBool());
        EXPECT_FALSE(dialog->line(to)->property("current").toBool());
        EXPECT_TRUE(dialog->lineCheck(from)->isVisible());
        EXPECT_FALSE(dialog->lineCheck(to)->isVisible());

        QPushButton *line = dialog->line(to);
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        // The language changes first and the screens follow, so the test waits for the language
        // and then lets the rebuild settle before it looks at the window.
        ASSERT_TRUE(testsupport::waitFor([&] { return kit::Locale::instance().language() == to; }));
        settle();
        EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
        EXPECT_EQ(router.stack(), (QStringList{"/customer/home", "/customer/profile"}));
        EXPECT_EQ(strays(to), QStringList());
        router.back();
        settle();
        testsupport::dismissOverlays();
        EXPECT_EQ(strays(to), QStringList()) << "the home below the profile";
        // Puts the profile back on top of the home, the stack the next pass starts from.
        push(QStringLiteral("/customer/profile"));
    }
}

// The shop's orders: a mark beside the title and one beside each tab, the two tabs' bubbles due
// at the same moment. One bubble at a time, never over a title or a tab, in either language.
TEST_F(LanguageSwitchTest, OneHelpBubbleAtATimeClearOfTitlesAndTabs)
{
    // Installed before the page opens, so that the marks run on this clock from the start. The 42
    // seconds below are then stepped through without real waiting.
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    signInAs(QStringLiteral("shop"));
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        switchTo(language);
        open(QStringLiteral("/shop/orders"));
        testsupport::dismissOverlays();
        int mostAtOnce = 0;
        // The quarter-second steps give 169 looks at the window, the first after 250 ms, so that a
        // short overlap of two bubbles is not easily missed.
        for (auto step = 0ms; step <= 42s; step += 250ms) {
            clock.advance(250ms);
            QList<QRect> bubbles;
            for (QWidget *bubble : window->findChildren<QWidget *>(QStringLiteral("helpMarkBubble")))
                if (bubble->isVisible())
                    bubbles.append(bubble->geometry());
            // Saves a picture only when the number of bubbles passes the highest so far, so a run
            // does not write one for every step.
            if (bubbles.size() > mostAtOnce)
                saveShot(window.get(), QStringLiteral("help_bubbles_") + language);
            mostAtOnce = std::max(mostAtOnce, int(bubbles.size()));
            QList<QRect> keepClear;
            for (QWidget *widget : router.currentScreen()->findChildren<QWidget *>()) {
                const bool title = widget->objectName() == QLatin1String("backHeaderTitle");
                const auto *button = qobject_cast<QPushButton *>(widget);
                // The tabs are recognised by being checkable buttons. Any other checkable button
                // on the screen would be kept clear too.
                if (title || (button && button->isCheckable()))
                    keepClear.append(HelpBubblePlacement::shownTextRect(widget, window.get()));
            }
            // Texts without a visible part come back as an empty rectangle. They are removed so
            // that the count below covers only texts that can be seen.
            keepClear.removeAll(QRect());
            ASSERT_GE(keepClear.size(), 3) << "the title and the two tab labels";
            for (qsizetype i = 0; i < bubbles.size(); ++i) {
                EXPECT_TRUE(window->rect().contains(bubbles[i]));
                // Starts behind i, so each pair is compared once and no bubble is compared with
                // itself.
                for (qsizetype j = i + 1; j < bubbles.size(); ++j)
                    EXPECT_FALSE(bubbles[i].intersects(bubbles[j]))
                        << "two bubbles overlap at " << step.count();
                for (const QRect &text : keepClear)
                    EXPECT_FALSE(bubbles[i].intersects(text))
                        << "a bubble covers a title or tab at " << step.count() << " ms: "
                        << rectText(bubbles[i]) << " over " << rectText(text);
            }
        }
        EXPECT_LE(mostAtOnce, 1) << "one bubble at a time";
    }
}

} // namespace

// A sale under way at the point of sale: the switch rebuilds it in the new language with its
// lines, its buyer and its total.
TEST_F(LanguageSwitchTest, ASaleUnderWayIsShownInTheNewLanguageWithItsTotal)
{
    signInAs(QStringLiteral("shop"));
    markWhatsNewSeen();
    switchTo(QStringLiteral("ar"));
    open(QStringLiteral("/shop/dashboard"));
    ASSERT_NE(auth->session(), nullptr);
    // The session owns its controllers as child objects, so this gives the one the screens work
    // with and not a second one without products.
    ShopController *shop = auth->session()->findChild<ShopController *>();
    ASSERT_NE(shop, nullptr) << "made by the dashboard's binding";
    push(QStringLiteral("/shop/sell"));
    auto *sell = qobject_cast<ShopSellScreen *>(router.currentScreen());
    ASSERT_NE(sell, nullptr);
    // The products are read as the screen opens.
    ASSERT_TRUE(testsupport::waitFor([shop] { return !shop->products.get().isEmpty(); }));
    // Goes through the screen's own method, the first step of a sale with one line; choosing the
    // anonymous buyer completes it.
    ShopSellScreen::ForTests::addProduct(sell, shop->products.get().first());
    ShopSellScreen::ForTests::chooseAnonymous(sell);
    const QString total = sell->findChild<QLabel *>(QStringLiteral("posTotal"))->text();
    // With a zero total the comparison after the switch would also hold for a sale that had lost
    // its lines.
    ASSERT_NE(total, Fmt::exactMoney(Decimal()));
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        switchTo(language);
        flushDeletes();
        // Fetched again after each switch, since the pointer from before refers to a screen that
        // has been replaced.
        sell = qobject_cast<ShopSellScreen *>(router.currentScreen());
        ASSERT_NE(sell, nullptr);
        testsupport::dismissOverlays();
        // The same text is expected in both languages, so the amount must survive the rebuild and
        // its format must not follow the language.
        EXPECT_EQ(sell->findChild<QLabel *>(QStringLiteral("posTotal"))->text(), total);
        // Exactly one line: the sale is carried over, neither lost nor added a second time on the
        // way back to Arabic.
        EXPECT_EQ(sell->findChildren<QWidget *>(QStringLiteral("posLine")).size(), 1);
        EXPECT_EQ(strays(language), QStringList());
    }
}

