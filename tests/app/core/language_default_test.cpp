// Run with an English system locale (LANG=en_US.UTF-8, see CMakeLists.txt): until a language is
// chosen the interface is Arabic, right to left, whatever the system says.
#include "kit/ui_locale.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "presentation/errors/friendly_error.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(InterfaceLanguage, ArabicRightToLeftUntilChosenWhateverTheSystemLocale)
{
    ASSERT_EQ(QLocale::system().language(), QLocale::English) << "the test needs an English system";
    ASSERT_EQ(QLocale().language(), QLocale::English);

    EXPECT_EQ(kit::Locale::instance().language(), QString()) << "no language chosen yet";
    EXPECT_EQ(InterfaceLanguage::code(), QStringLiteral("ar"));
    EXPECT_TRUE(InterfaceLanguage::isArabic());
    EXPECT_FALSE(InterfaceLanguage::isFrench());
    EXPECT_EQ(InterfaceLanguage::direction(), Qt::RightToLeft);
    EXPECT_FALSE(AppLocalizations::current().isFrench());
    EXPECT_EQ(friendlyError(Failure::refused(Refusal::OutOfStock)),
              QStringLiteral("الكمية غير متوفرة في المخزون"));

    // A choice is followed both ways, also a choice that matches nothing of the system's.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(InterfaceLanguage::code(), QStringLiteral("fr"));
    EXPECT_EQ(InterfaceLanguage::direction(), Qt::LeftToRight);
    EXPECT_EQ(friendlyError(Failure::refused(Refusal::OutOfStock)), QStringLiteral("Stock insuffisant"));
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(InterfaceLanguage::code(), QStringLiteral("ar"));
    EXPECT_EQ(InterfaceLanguage::direction(), Qt::RightToLeft);
}

} // namespace
