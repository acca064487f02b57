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
    AppSnackbar::setPresenter(
        [&](AppSnackbar::Kind kind, const QString &message) { shown.emplace_back(kind, message); });
    AppSnackbar::error(QStringLiteral("e"));
    AppSnackbar::success(QStringLiteral("s"));
    AppSnackbar::info(QStringLiteral("i"));
    AppSnackbar::setPresenter({});
    AppSnackbar::info(QStringLiteral("after reset")); // the default presenter must not crash

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(AppSnackbar::Kind::Error, QStringLiteral("e")));
    EXPECT_EQ(shown[1], std::make_pair(AppSnackbar::Kind::Success, QStringLiteral("s")));
    EXPECT_EQ(shown[2], std::make_pair(AppSnackbar::Kind::Info, QStringLiteral("i")));
    EXPECT_EQ(AppSnackbar::background(AppSnackbar::Kind::Error), AppTheme::error());
    EXPECT_EQ(AppSnackbar::background(AppSnackbar::Kind::Success).rgba(), 0xFF1A1A1A);
    EXPECT_EQ(AppSnackbar::background(AppSnackbar::Kind::Info).rgba(), 0xFF1A1A1A);
}

TEST(AppSnackbar, ContentRowIsIconGapAndMessage)
{
    AppTheme::loadFonts();
    std::unique_ptr<QWidget> row(
        AppSnackbar::createContent(AppSnackbar::Kind::Success, QStringLiteral("Enregistré")));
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

#if __has_include(<kit/overlay.h>)
#include <kit/overlay.h>
#include <kit/ui_locale.h>

#include "l10n/interface_language.h"

namespace {

// Without a presenter of its own, AppSnackbar uses the kit's bar: a new message replaces the one
// showing at once, and nothing stays waiting.
TEST(AppSnackbar, NewMessageReplacesTheBarOnScreen)
{
    QWidget column;
    column.resize(480, 800);
    column.show();
    kit::Overlay &overlay = kit::Overlay::instance();
    overlay.setHost(&column);

    AppSnackbar::error(QStringLiteral("échec"));
    QPointer<kit::MessageBar> first = overlay.currentMessageBar();
    ASSERT_TRUE(first);
    AppSnackbar::success(QStringLiteral("enregistré"));
    kit::MessageBar *second = overlay.currentMessageBar();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second);
    EXPECT_EQ(overlay.waitingMessageBars(), 0);
    EXPECT_TRUE(!first || !first->isShowing());
    const auto *text = second->findChild<QLabel *>(QStringLiteral("snackbarText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("enregistré"));
    EXPECT_EQ(second->options().duration, std::chrono::milliseconds(2000));
    EXPECT_EQ(second->options().position, kit::MessageBarPosition::Top);
    EXPECT_EQ(second->options().margin, 12);

    overlay.cancelMessageBars();
    overlay.setHost(nullptr);
}

TEST(InterfaceLanguage, FollowsTheKitLocaleByDefault)
{
    InterfaceLanguage::setLocaleSource({});
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    EXPECT_TRUE(InterfaceLanguage::isFrench());
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    EXPECT_TRUE(InterfaceLanguage::isArabic());
}

} // namespace
#endif

#include "l10n/app_localizations.h"
#include "language_guard.h"

namespace {

TEST(AppLocalizations, OfViewFollowsTheNearestSetLocaleElseTheInterfaceLanguage)
{
    LanguageGuard fr(QStringLiteral("fr"));
    QWidget root;
    QWidget child(&root);
    EXPECT_TRUE(AppLocalizations::of(&child).isFrench());
    {
        LanguageGuard ar(QStringLiteral("ar"));
        EXPECT_FALSE(AppLocalizations::of(&child).isFrench()); // a switch reaches existing views
    }
    root.setLocale(QLocale(QLocale::Arabic, QLocale::Mauritania));
    EXPECT_FALSE(AppLocalizations::of(&child).isFrench());
    child.setLocale(QLocale(QLocale::German));
    EXPECT_TRUE(AppLocalizations::of(&child).isFrench()); // unsupported: interface language
    EXPECT_TRUE(AppLocalizations::of(nullptr).isFrench());
}

} // namespace
