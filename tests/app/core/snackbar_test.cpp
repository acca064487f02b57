#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

TEST(AppSnackbar, KindsGoToThePresenterWithTheirColours)
{
    std::vector<std::pair<AppSnackbar::Kind, QString>> shown;
    AppSnackbar::setPresenter([&](AppSnackbar::Kind kind, const QString &message) {
        shown.emplace_back(kind, message);
    });
    AppSnackbar::error(QStringLiteral("e"));
    AppSnackbar::success(QStringLiteral("s"));
    AppSnackbar::info(QStringLiteral("i"));
    AppSnackbar::setPresenter({});
    AppSnackbar::info(QStringLiteral("after reset"));  // the default presenter must not crash

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(AppSnackbar::Kind::Error, QStringLiteral("e")));
    EXPECT_EQ(shown[1], std::make_pair(AppSnackbar::Kind::Success, QStringLiteral("s")));
    EXPECT_EQ(shown[2], std::make_pair(AppSnackbar::Kind::Info, QStringLiteral("i")));
    EXPECT_EQ(AppSnackbar::background(AppSnackbar::Kind::Error).rgba(), 0xFFE53935);
    EXPECT_EQ(AppSnackbar::background(AppSnackbar::Kind::Success).rgba(), 0xFF1A1A1A);
    EXPECT_EQ(AppSnackbar::background(AppSnackbar::Kind::Info).rgba(), 0xFF1A1A1A);
}

TEST(AppSnackbar, ContentRowIsIconGapAndMessage)
{
    AppTheme::loadFonts();
    std::unique_ptr<QWidget> row(AppSnackbar::createContent(AppSnackbar::Kind::Success, QStringLiteral("Enregistré")));
    const auto *icon = row->findChild<QLabel *>(QStringLiteral("snackbarIcon"));
    const auto *text = row->findChild<QLabel *>(QStringLiteral("snackbarText"));
    ASSERT_TRUE(icon && text);
    EXPECT_EQ(icon->text(), QString(AppSnackbar::icon(AppSnackbar::Kind::Success)));
    EXPECT_EQ(icon->size(), QSize(20, 20));
    EXPECT_EQ(text->text(), QStringLiteral("Enregistré"));
    row->resize(400, 40);
    row->show();
    EXPECT_EQ(text->x() - (icon->x() + icon->width()), 10);
    EXPECT_EQ(text->palette().color(QPalette::WindowText).rgb(), QColor(Qt::white).rgb());
}

} // namespace
