// Memory that follows navigation: switching tabs from the bottom bar, shop and customer over the
// demo data, leaves nothing behind. After a first round (what is made once and kept: controllers,
// caches filled to their bound), more rounds leave exactly as many objects and widgets alive as
// before them, and draw no icon picture not drawn before: Qt caches each picture's scaled and
// tinted copies under the picture's key, so a new picture for every screen fills its cache.
#include "demo_app_fixture.h"
#include "live_objects.h"

#include "presentation/widgets/common/bottom_nav_bar.h"

#include "kit/clock.h"
#include "kit/router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMap>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define KORVANI_HEAP_BYTES() qint64(__sanitizer_get_current_allocated_bytes())
#endif
#endif
#ifndef KORVANI_HEAP_BYTES
#include <malloc.h>
#define KORVANI_HEAP_BYTES() qint64(mallinfo2().uordblks)
#endif

using namespace std::chrono_literals;

namespace {

class TabSwitchesTest : public shelltest::DemoAppTest
{
protected:
    // Taps each entry of the current screen's bottom bar in turn, `rounds` times round, back to
    // where it started.
    void switchTabs(int rounds)
    {
        for (int round = 0; round < rounds; ++round) {
            const int count = tabCount();
            const int start = bar()->currentIndex();
            for (int step = 1; step <= count; ++step) {
                const int next = (start + step) % count;
                NavIcon *cell = bar()->cell(next);
                const QString from = router.currentRoute();
                QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
                ASSERT_NE(router.currentRoute(), from);
                ASSERT_EQ(bar()->currentIndex(), next);
                settle();
                // What the screens' timers would do in a few seconds of looking.
                clock.advance(3s);
                QCoreApplication::processEvents();
                flushDeletes();
                notePictures();
            }
        }
        testsupport::dismissOverlays();
        settle();
        flushDeletes();
    }

    int tabCount() const
    {
        int count = 0;
        while (bar()->cell(count))
            ++count;
        return count;
    }

    // The keys of the pictures the window's buttons draw their icons from (at the ratio they are
    // drawn at, so the picture itself or its one scaled copy in Qt's cache).
    void notePictures()
    {
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->icon().isNull())
                pictures.insert(button->icon().pixmap(button->iconSize(), 2.0).cacheKey());
    }

    // What is alive and ours: worker threads of Qt's pool and one-shot waits come and go.
    static QMap<QByteArray, int> ours(QMap<QByteArray, int> classes)
    {
        classes.remove("QThreadPoolThread");
        classes.remove("QSingleShotTimer");
        return classes;
    }
    static int total(const QMap<QByteArray, int> &classes)
    {
        int sum = 0;
        for (const int count : classes)
            sum += count;
        return sum;
    }

    BottomNavBar *bar() const
    {
        return router.currentScreen() ? router.currentScreen()->findChild<BottomNavBar *>() : nullptr;
    }

    kit::ManualClock clock;
    kit::ScopedClock scoped{&clock};
    QSet<qint64> pictures;
};

TEST_F(TabSwitchesTest, MoreRoundsOfTabSwitchesLeaveNoObjectBehind)
{
    shelltest::LiveObjects live;
    for (const QString &account : {QStringLiteral("shop"), QStringLiteral("customer")}) {
        SCOPED_TRACE(account.toStdString());
        signInAs(account);
        markWhatsNewSeen();
        open(account == QLatin1String("shop") ? QStringLiteral("/shop/dashboard")
                                              : QStringLiteral("/customer/home"));
        testsupport::dismissOverlays();
        ASSERT_NE(bar(), nullptr);
        const int tabs = tabCount();
        switchTabs(1);
        const auto before = ours(live.byClass());
        const int widgetsBefore = int(QApplication::allWidgets().size());
        const qsizetype picturesBefore = pictures.size();
        const qint64 heapBefore = KORVANI_HEAP_BYTES();
        // At least a hundred switches.
        const int rounds = (100 + tabs - 1) / tabs;
        switchTabs(rounds);
        const auto after = ours(live.byClass());
        std::printf("%s: %d switches, objects %d -> %d, widgets %d -> %d, icon pictures %lld -> %lld, "
                    "heap %+.1f kB\n",
                    qPrintable(account), rounds * tabs, total(before), total(after), widgetsBefore,
                    int(QApplication::allWidgets().size()), qint64(picturesBefore), qint64(pictures.size()),
                    double(KORVANI_HEAP_BYTES() - heapBefore) / 1024);
        EXPECT_EQ(total(after), total(before))
            << shelltest::LiveObjects::grown(before, after).join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
        EXPECT_EQ(pictures.size(), picturesBefore) << "new icon pictures for screens already seen";
    }
}

} // namespace
