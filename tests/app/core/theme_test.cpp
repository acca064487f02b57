#include "core/theme/app_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Applies the theme for one test and puts the application back as it was.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        AppTheme::apply(*qApp);
    }
    void TearDown() override
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

    // A point on the vertical middle, near the start edge: inside the rounded corner, clear of text.
    static QColor groundPixel(QWidget &widget)
    {
        const QImage image = widget.grab().toImage();
        return image.pixelColor(10, image.height() / 2);
    }

private:
    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
};

TEST_F(ThemeTest, CairoLoadsFromTheAssetsFolder)
{
    ASSERT_TRUE(AppTheme::loadFonts()) << AppTheme::fontsDir().toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Cairo")));
    QLabel label(QStringLiteral("مرحبا"));
    label.setFont(AppTheme::titleLarge().font());
    EXPECT_EQ(QFontInfo(label.font()).family(), QStringLiteral("Cairo"));
    EXPECT_EQ(QFontInfo(label.font()).pixelSize(), 22);
    EXPECT_EQ(QFontInfo(label.font()).weight(), QFont::Bold);
    // Semi-bold is a face of its own, not bold standing in for it.
    QList<int> weights;
    for (const QString &style : QFontDatabase::styles(AppTheme::fontFamily()))
        weights.append(QFontDatabase::weight(AppTheme::fontFamily(), style));
    EXPECT_TRUE(weights.contains(QFont::DemiBold)) << weights.size();
    EXPECT_EQ(QFontInfo(AppTheme::bodyLarge().font()).weight(), QFont::Normal);
    EXPECT_TRUE(QFontDatabase::families().contains(AppTheme::iconFontFamily()));
}

TEST_F(ThemeTest, ColourRolesAndTextStyles)
{
    struct Role
    {
        QColor colour;
        QRgb expected;
    };
    const Role roles[] = {{AppTheme::accent(), 0xFF98FB98},    {AppTheme::accentStrong(), 0xFF6BD96B},
                          {AppTheme::ink(), 0xFF1A1A1A},       {AppTheme::inkMuted(), 0xFF555555},
                          {AppTheme::inkFaint(), 0xFF888888},  {AppTheme::surface(), 0xFFF5F5F5},
                          {AppTheme::fieldFill(), 0xFFF0F0F0}, {AppTheme::outline(), 0xFFE0E0E0},
                          {AppTheme::error(), 0xFFD61F1C},     {AppTheme::success(), 0xFF347C37},
                          {AppTheme::warning(), 0xFFA45A00},   {AppTheme::white(), 0xFFFFFFFF}};
    for (const auto &r : roles)
        EXPECT_EQ(r.colour.rgba(), r.expected);
    EXPECT_EQ(AppTheme::titleLarge().font().weight(), QFont::Bold);
    EXPECT_EQ(AppTheme::labelLarge().font().weight(), QFont::DemiBold);
    EXPECT_EQ(AppTheme::bodyMedium().color, AppTheme::inkMuted());
    EXPECT_EQ(AppTheme::light().palette.color(QPalette::Window), AppTheme::white());
    EXPECT_EQ(AppTheme::light().palette.color(QPalette::Text), AppTheme::ink());
    EXPECT_EQ(AppTheme::light().font.family(), QStringLiteral("Cairo"));
}

TEST_F(ThemeTest, EveryTextReadsOnItsBackgroundAndTheBrandShadesKeepTheirHue)
{
    for (const AppTheme::TextPair &pair : AppTheme::textPairs()) {
        const double needed = pair.large ? 3.0 : 4.5;
        EXPECT_GE(AppTheme::contrast(pair.text, pair.background), needed)
            << pair.name << " " << pair.text.name().toStdString() << " on "
            << pair.background.name().toStdString();
    }
    // The mint figure on a light grey box read at 1.1:1, white on the strong green at 1.8:1.
    EXPECT_LT(AppTheme::contrast(AppTheme::accent(), AppTheme::fieldFill()), 3.0);
    EXPECT_LT(AppTheme::contrast(AppTheme::white(), AppTheme::accentStrong()), 4.5);
    const QList<std::pair<QColor, QColor>> shades{{AppTheme::accentText(), AppTheme::accent()},
                                                  {AppTheme::accentFigure(), AppTheme::accent()},
                                                  {AppTheme::accentButton(), AppTheme::accentStrong()}};
    for (const auto &[shade, brand] : shades) {
        EXPECT_EQ(shade.toHsl().hslHue(), brand.toHsl().hslHue()) << shade.name().toStdString();
        EXPECT_LT(shade.toHsl().lightness(), brand.toHsl().lightness()) << shade.name().toStdString();
    }
    // A shade is the lightest that reaches the ratio: one step lighter would not.
    const QColor figure = AppTheme::accentFigure().toHsl();
    EXPECT_LT(AppTheme::contrast(QColor::fromHsl(figure.hslHue(), figure.hslSaturation(), figure.lightness() + 1),
                                 AppTheme::fieldFill()),
              3.0);
    EXPECT_NEAR(AppTheme::contrast(AppTheme::white(), AppTheme::ink()), 17.4, 0.1);
    // A text on a tint of its own tone keeps the tone's hue and is darker than the tone.
    for (const QColor &tone : {AppTheme::error(), AppTheme::success(), AppTheme::warning(), AppTheme::accentStrong()}) {
        const QColor onTint = AppTheme::textOnTint(tone, 0.15).toHsl();
        EXPECT_EQ(onTint.hslHue(), tone.toHsl().hslHue()) << onTint.name().toStdString();
        EXPECT_LT(onTint.lightness(), tone.toHsl().lightness()) << onTint.name().toStdString();
        EXPECT_EQ(AppTheme::tintOverWhite(tone, 0.15).rgb(), qRgb(qRound(tone.red() * 0.15 + 255 * 0.85),
                                                                   qRound(tone.green() * 0.15 + 255 * 0.85),
                                                                   qRound(tone.blue() * 0.15 + 255 * 0.85)));
    }
    // A field's hint was the faint grey on the field's grey, 3.1:1; it stays a neutral grey.
    const QColor hint = AppTheme::light().palette.color(QPalette::PlaceholderText);
    EXPECT_GE(AppTheme::contrast(hint, AppTheme::fieldFill()), 4.5) << hint.name().toStdString();
    EXPECT_EQ(hint.red(), hint.green());
    EXPECT_EQ(hint.green(), hint.blue());
    EXPECT_LT(AppTheme::contrast(AppTheme::inkFaint(), AppTheme::fieldFill()), 4.5);
}

// The status colours are their original tones darkened to read on the field's grey: the red read
// at 3.7:1 there, the green at 2.9:1, the orange at 2.1:1.
TEST_F(ThemeTest, StatusColoursAreTheirTonesShadedToReadOnTheField)
{
    struct Status
    {
        const char *name;
        QColor colour;
        QRgb original;
    };
    const Status statuses[] = {{"error", AppTheme::error(), 0xFFE53935},
                               {"success", AppTheme::success(), 0xFF43A047},
                               {"warning", AppTheme::warning(), 0xFFFB8C00}};
    for (const Status &status : statuses) {
        const QColor original = QColor::fromRgba(status.original);
        EXPECT_LT(AppTheme::contrast(original, AppTheme::fieldFill()), 4.5) << status.name;
        EXPECT_EQ(status.colour.rgba(), AppTheme::shadeFor(original, AppTheme::fieldFill(), 4.5).rgba())
            << status.name << " " << status.colour.name().toStdString();
        // Hue and saturation kept, to the rounding of 8-bit channels.
        EXPECT_NEAR(status.colour.toHsl().hslHue(), original.toHsl().hslHue(), 1) << status.name;
        EXPECT_NEAR(status.colour.toHsl().hslSaturation(), original.toHsl().hslSaturation(), 1) << status.name;
        EXPECT_LT(status.colour.toHsl().lightness(), original.toHsl().lightness()) << status.name;
        EXPECT_GE(AppTheme::contrast(status.colour, AppTheme::fieldFill()), 4.5) << status.name;
        // White on a badge or snackbar of the colour reads too.
        EXPECT_GE(AppTheme::contrast(AppTheme::white(), status.colour), 4.5) << status.name;
    }
}

TEST_F(ThemeTest, StyleSheetPaintsButtonsCardsAndFields)
{
    const QString sheet = AppTheme::light().styleSheet;
    EXPECT_EQ(sheet.count(u'{'), sheet.count(u'}'));
    EXPECT_FALSE(sheet.contains(QStringLiteral("%1"))); // every placeholder filled

    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *filled = new QPushButton(QStringLiteral("Valider"));
    auto *text = new QPushButton(QStringLiteral("Annuler"));
    text->setProperty("variant", QStringLiteral("text"));
    auto *card = new QFrame;
    card->setProperty("variant", QStringLiteral("card"));
    card->setMinimumSize(100, 60);
    auto *field = new QLineEdit;
    layout->addWidget(filled);
    layout->addWidget(text);
    layout->addWidget(card);
    layout->addWidget(field);
    page.resize(480, 400);
    page.show();

    EXPECT_EQ(groundPixel(*filled).rgb(), AppTheme::accent().rgb());
    EXPECT_GE(filled->height(), AppTheme::buttonHeight);
    EXPECT_NE(groundPixel(*text).rgb(), AppTheme::accent().rgb());
    EXPECT_EQ(groundPixel(*card).rgb(), AppTheme::white().rgb());
    // The card's outline is drawn on its edge.
    const QImage cardImage = card->grab().toImage();
    EXPECT_EQ(cardImage.pixelColor(cardImage.width() / 2, 0).rgb(), AppTheme::outline().rgb());
    const QImage fieldImage = field->grab().toImage();
    EXPECT_EQ(fieldImage.pixelColor(fieldImage.width() / 2, fieldImage.height() - 4).rgb(),
              AppTheme::fieldFill().rgb());
}

} // namespace
