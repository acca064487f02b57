// Qt Charts and Qt Multimedia (with ZXing) are mapped into the process by their first user only.
#include "widget_test_support.h"

#include "extensions/chart_plots.h"
#include "extensions/extension_library.h"
#include "extensions/media_players.h"
#include "presentation/screens/auth/ban_activity_chart.h"
#include "presentation/screens/customer/code_detector.h"
#include "presentation/screens/shared/update_screen.h"
#include "presentation/widgets/common/bar_chart_card.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Whether a library whose file name starts with `prefix` is mapped into this process.
bool mapped(const QByteArray &prefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
        if (file.startsWith(prefix))
            return true;
    }
    return false;
}

TEST(Extensions, ChartsAndMediaLoadOnTheirFirstUseOnly)
{
    applyTheme();
    ASSERT_TRUE(mapped("libapp")) << "the application library is linked";
    // A screen without charts or video: nothing of either is loaded.
    {
        UpdateScreen screen;
        screen.resize(480, 800);
        screen.show();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(mapped("libQt6Charts"));
    EXPECT_FALSE(mapped("libQt6Multimedia"));
    EXPECT_FALSE(mapped("libZXing"));
    EXPECT_FALSE(extension_library::isLoaded(ChartPlots::libraryName()));

    // The first chart loads the charts library, and only it.
    BarChartCard card(QStringLiteral("Commandes"), AppTheme::accent());
    card.setBars({QStringLiteral("1"), QStringLiteral("2")}, {3, 4});
    EXPECT_TRUE(extension_library::isLoaded(ChartPlots::libraryName()));
    EXPECT_TRUE(mapped("libQt6Charts"));
    QWidget *view = card.findChild<QWidget *>(QStringLiteral("barChartView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->inherits("QChartView"));
    BanActivityChart ban({{QStringLiteral("1"), 2}, {QStringLiteral("2"), 0}}, Qt::RightToLeft);
    EXPECT_NE(ban.findChild<QWidget *>(), nullptr);
    EXPECT_EQ(ban.barValues(), (QList<qreal>{0, 2}));
    EXPECT_FALSE(mapped("libQt6Multimedia"));
    EXPECT_FALSE(mapped("libZXing"));

    // The first code read loads the media library.
    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(CameraCodeDetector::decode(blank).isEmpty());
    EXPECT_TRUE(extension_library::isLoaded(MediaPlayers::libraryName()));
    EXPECT_TRUE(mapped("libQt6Multimedia"));
    EXPECT_TRUE(mapped("libZXing"));
}

} // namespace
