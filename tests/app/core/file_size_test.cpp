#include "core/utils/file_size.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace {

// The file dialog's sizes in the app's own words and digits, not the toolkit's "2.93 KiB".
TEST(FileSize, ReadsInTheInterfaceLanguagesUnits)
{
    struct Case
    {
        qint64 bytes;
        QString ar, fr;
    };
    const Case cases[] = {
        {0, QStringLiteral("0 بايت"), QStringLiteral("0 o")},
        {126, QStringLiteral("126 بايت"), QStringLiteral("126 o")},
        {1023, QStringLiteral("1023 بايت"), QStringLiteral("1023 o")},
        {1024, QStringLiteral("1 كيلوبايت"), QStringLiteral("1 Ko")},
        {3000, QStringLiteral("2.9 كيلوبايت"), QStringLiteral("2.9 Ko")},
        // Rounded to the tenth: 9.99 Ko is 10, with no decimal from ten on.
        {10230, QStringLiteral("10 كيلوبايت"), QStringLiteral("10 Ko")},
        {524288, QStringLiteral("512 كيلوبايت"), QStringLiteral("512 Ko")},
        // Never "1024 Ko": the next unit.
        {1048575, QStringLiteral("1 ميغابايت"), QStringLiteral("1 Mo")},
        {5 * 1048576 + 300000, QStringLiteral("5.3 ميغابايت"), QStringLiteral("5.3 Mo")},
        {qint64(3) * 1073741824, QStringLiteral("3 غيغابايت"), QStringLiteral("3 Go")},
        {qint64(5000) * 1073741824, QStringLiteral("5000 غيغابايت"), QStringLiteral("5000 Go")},
        {-5, QStringLiteral("0 بايت"), QStringLiteral("0 o")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fileSizeText(c.bytes, AppLocalizationsAr::instance()), c.ar) << c.bytes;
        EXPECT_EQ(fileSizeText(c.bytes, AppLocalizationsFr::instance()), c.fr) << c.bytes;
    }
}

} // namespace
