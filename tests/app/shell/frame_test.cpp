// The frame around every screen: the 480-px column at the top centre on light grey, and the text
// scale kept between 0.85 and 1.3.
#include "desktop_frame.h"
#include "korvani_app.h"

#include "core/theme/app_theme.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Renders DesktopFrame at three window widths, checking both the column's geometry and the painted
// pixels, and checks separately how the system text scale is clamped.
TEST(DesktopFrame, AWideWindowShowsA480ColumnAtTheTopCentreOnGrey)
{
    struct Case
    {
        int windowWidth, columnX, columnWidth;
    };
    // At 1000 the column starts at (1000 - 480) / 2 = 260; at 480 it fills the window, and at 360
    // it shrinks to fit.
    for (const Case c : {Case{1000, 260, 480}, Case{480, 0, 480}, Case{360, 0, 360}}) {
        auto *child = new QWidget;
        // The child paints itself white so that its pixels differ from the grey around it.
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, Qt::white);
        child->setPalette(palette);
        DesktopFrame frame(child);
        frame.resize(c.windowWidth, 700);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_EQ(frame.column()->geometry(), QRect(c.columnX, 0, c.columnWidth, 700)) << c.windowWidth;
        EXPECT_EQ(child->size(), QSize(c.columnWidth, 700));
        const QImage picture = frame.grab().toImage();
        const QRgb grey = AppTheme::surface().rgb();
        EXPECT_EQ(grey, 0xFFF5F5F5u);
        // Only the 1000 case has margins to sample.
        if (c.columnX > 0) {
            EXPECT_EQ(picture.pixel(5, 690), grey);
            EXPECT_EQ(picture.pixel(c.windowWidth - 5, 5), grey);
        }
        EXPECT_EQ(picture.pixel(c.columnX + 5, 5), QColor(Qt::white).rgb());
        EXPECT_EQ(picture.pixel(c.columnX + c.columnWidth - 5, 690), QColor(Qt::white).rgb());
    }
}

TEST(TextScale, IsKeptBetween085And13)
{
    // Covers values beyond each limit, exactly on each limit, and in between, where the scale
    // passes through unchanged.
    const std::pair<double, double> cases[] = {{2.0, 1.3}, {0.5, 0.85},  {1.0, 1.0},
                                               {1.3, 1.3}, {0.85, 0.85}, {1.1, 1.1}};
    for (const auto &[system, shown] : cases)
        EXPECT_DOUBLE_EQ(KorvaniApp::clampTextScale(system), shown) << system;
}

} // namespace
