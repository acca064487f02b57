/*
 * Builds the application's look from a set of colour roles, sizes and text styles, and puts it on
 * the QApplication as fonts, palette, base font and style sheet. apply() runs the sequence:
 * loadFonts() registers the font files, then light() gathers the results of buildPalette() and
 * buildStyleSheet(). Text and fill colours that must stay readable are derived by shadeFor(),
 * which darkens a colour until contrast() reports the wanted ratio, and textPairs() lists the
 * resulting text and ground combinations. Two static values are shared between calls: the assets
 * folder, which has to be set before fonts are loaded to have an effect, and the flag that Cairo
 * is loaded.
 */
#include "core/theme/app_theme.h"

#include <algorithm>
#include <cmath>

#include "core/theme/app_style.h"
#include "core/theme/fading_scroll_bars.h"
#include "core/theme/start_alignment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace {

// Returned by reference, so setAssetsDir() assigns through it and fontsDir() reads the same
// string. As a function-local static it is constructed on first use, whatever the order in which
// other statics start up. Empty means that no folder has been set.
QString &assetsDirSetting()
{
    static QString dir;
    return dir;
}

// Gives "#rrggbb" and drops the alpha, so a translucent colour would come out solid. That is why
// the scroll bar thumb does not pass through here but is spelled out as rgba(26, 26, 26, 102).
QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// The regular weight stands for the whole folder: no other weight and no icon font is checked. An
// empty path is refused first because QDir would take it for the working directory.
bool hasCairo(const QString &fontsDir)
{
    return !fontsDir.isEmpty() &&
           QFileInfo::exists(QDir(fontsDir).filePath(QStringLiteral("Cairo_400Regular.ttf")));
}

// Looks for a fonts folder in the starting directory and then in its parents, so a program run
// from deep inside a build tree still finds the checkout's assets. The nearest match wins; an
// empty string means none was found.
QString searchUpwards(QDir dir)
{
    // Level 0 is the starting directory itself, so at most seven parents are examined. For a
    // program in /p/build/bin, /p/assets/fonts is found at level 2.
    for (int level = 0; level < 8; ++level) {
        // The checkout's assets, and the assets folder the engine's project uses beside the program.
        for (const char *sub : {"assets/fonts", "data/ui_assets/fonts"}) {
            const QString candidate = dir.filePath(QLatin1String(sub));
            if (hasCairo(candidate))
                return QDir::cleanPath(candidate);
        }
        // cdUp() changes `dir` in place and returns false at the root, which ends the search
        // early.
        if (!dir.cdUp())
            break;
    }
    return {};
}

// Turns a text style into a rule for labels whose "textStyle" property equals `name`. For
// bodyLarge it gives QLabel[textStyle="bodyLarge"] { font-size: 16px; font-weight: 400; color:
// #1a1a1a; }. A name that no rule mentions leaves the label with the base text look.
QString textStyleRule(const char *name, const TextStyle &style)
{
    return QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; color: %4; }\n")
        .arg(QLatin1String(name))
        .arg(style.pixelSize)
        .arg(style.weight)
        .arg(css(style.color));
}

// The order of the rules matters: a property selector and a state such as :focus weigh the same,
// so between equally specific rules the later one wins, property by property. Chained arg() calls
// fill the lowest numbered placeholder still left, so arguments must be passed in the order of
// their numbers. A placeholder used twice, like %3 in the field rule, is filled in both places at
// once.
QString buildStyleSheet()
{
    QString s;
    // Base text, pages and the centred column sit on white.
    s += QStringLiteral("QWidget { font-family: \"%1\"; font-size: 14px; color: %2; }\n")
             .arg(AppTheme::fontFamily(), css(AppTheme::ink()));
    s += QStringLiteral("QDialog, QMainWindow { background: %1; }\n").arg(css(AppTheme::white()));

    // Filled fields: the outline is invisible until focus or error. The 2 px transparent
    // border keeps the text from jumping when the outline appears.
    s +=
        QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background: %1; border: 2px solid transparent;"
                       " border-radius: %2px; padding: 12px 14px; color: %3;"
                       " selection-background-color: %4; selection-color: %3; }\n")
            .arg(css(AppTheme::fieldFill()))
            .arg(AppTheme::fieldRadius)
            .arg(css(AppTheme::ink()), css(AppTheme::accent()));
    s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %1; }\n")
             .arg(css(AppTheme::accent()));
    // Must follow the focus rule, which is equally specific. The thinner border is made up for by
    // padding, so the text does not move when an error appears: 1 + 13 equals 2 + 12 vertically,
    // and 1 + 15 equals 2 + 14 horizontally.
    s += QStringLiteral("QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"]"
                        " { border: 1px solid %1; padding: 13px 15px; }\n")
             .arg(css(AppTheme::error()));
    // With both the property and the state in its selector, this outranks the two rules above. A
    // focused field in error therefore gets the thick outline in the error colour instead of the
    // accent, and the padding shrinks back to match.
    s += QStringLiteral(
             "QLineEdit[error=\"true\"]:focus, QTextEdit[error=\"true\"]:focus,"
             " QPlainTextEdit[error=\"true\"]:focus { border: 2px solid %1; padding: 12px 14px; }\n")
             .arg(css(AppTheme::error()));
    s += QStringLiteral("QLabel[textStyle=\"error\"] { font-size: 12px; color: %1; }\n")
             .arg(css(AppTheme::error()));

    // Filled buttons are the default; variants are chosen by the "variant" property. An explicit
    // centred text-align makes the style sheet lay an icon and its label out as one centred row,
    // icon first in the reading order (the plain style pushes a right-to-left label to the edge).
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                        " min-height: %4px; padding: 0 16px; font-size: 16px; font-weight: 700;"
                        " text-align: center; }\n")
             .arg(css(AppTheme::accent()), css(AppTheme::ink()))
             .arg(AppTheme::buttonRadius)
             .arg(AppTheme::buttonHeight);
    // As specific as a single variant selector, so the variant rules further down win wherever
    // they set the same property. The grey face thus belongs to the default filled button, while a
    // disabled outlined, text or chip button keeps its variant's background and text colour.
    s += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
             .arg(css(AppTheme::outline()), css(AppTheme::inkFaint()));
    s += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1;"
                        " border: %2px solid %3; font-weight: 600; }\n")
             .arg(css(AppTheme::ink()))
             .arg(AppTheme::outlinedButtonBorder)
             .arg(css(AppTheme::accent()));
    // Variants inherit whatever they do not override from the plain QPushButton rule. Without
    // min-height: 0 a text button would stay 52 pixels high.
    s += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none;"
                        " min-height: 0; padding: 6px 8px; font-size: 14px; font-weight: 400; }\n")
             .arg(css(AppTheme::inkMuted()));
    // Labels and buttons share this look; the button gets its outline from the following rule,
    // which is equally specific and replaces border: none because it comes later.
    s += QStringLiteral("QPushButton[variant=\"chip\"], QLabel[variant=\"chip\"] { background: %1; color: %2;"
                        " border: none; border-radius: %3px; min-height: 0; padding: 4px 10px;"
                        " font-size: 13px; font-weight: 400; }\n")
             .arg(css(AppTheme::surface()), css(AppTheme::ink()))
             .arg(AppTheme::chipRadius);
    // A choice chip is a checkable button: the chosen one is filled with the accent.
    s += QStringLiteral("QPushButton[variant=\"chip\"] { border: 1px solid %1; }\n"
                        "QPushButton[variant=\"chip\"]:checked { background: %2; border-color: %3;"
                        " font-weight: 700; }\n")
             .arg(css(AppTheme::outline()), css(AppTheme::accent()), css(AppTheme::accentStrong()));

    // An option chip (a checkable choice laid out by its screen): white and outlined, the accent
    // when chosen; the compact one is shorter, with a smaller label. After the disabled rule, which
    // it outranks as the chips' own style sheets did.
    s += QStringLiteral("QPushButton[variant=\"option\"] { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: 16px; padding: 6px 16px; font-size: %6px; }\n"
                        "QPushButton[variant=\"option\"][optionSize=\"compact\"] { border-radius: %7px;"
                        " padding: 6px 8px; min-height: 0; font-size: %8px; }\n"
                        "QPushButton[variant=\"option\"]:checked { background: %4; border-color: %5;"
                        " font-weight: 700; }\n")
             .arg(css(AppTheme::white()), css(AppTheme::ink()), css(AppTheme::outline()),
                  css(AppTheme::accent()), css(AppTheme::accentStrong()))
             .arg(AppStyle::px(TextSize::body))
             .arg(AppTheme::chipRadius)
             .arg(AppStyle::px(TextSize::small));

    s += QStringLiteral(
             "QFrame[variant=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n")
             .arg(css(AppTheme::white()), css(AppTheme::outline()))
             .arg(AppTheme::cardRadius);
    // Equal minimum and maximum heights pin the frame to one pixel, whatever its layout offers it.
    s += QStringLiteral("QFrame[variant=\"divider\"] { background: %1; border: none; min-height: 1px;"
                        " max-height: 1px; }\n")
             .arg(css(AppTheme::outline()));
    // The bottom line appears only while "scrolledUnder" is true. Changing a dynamic property does
    // not restyle a widget by itself, so the bar has to be polished again after each change.
    s += QStringLiteral(
             "QFrame[variant=\"appBar\"] { background: %1; border: none; }\n"
             "QFrame[variant=\"appBar\"][scrolledUnder=\"true\"] { border-bottom: 1px solid %2; }\n")
             .arg(css(AppTheme::white()), css(AppTheme::outline()));
    // A descendant selector with one property and two types outranks a textStyle rule, which has
    // one property and one type, even though those come later. A label in an app bar therefore
    // stays 18 px bold whatever its textStyle; the AppStyle rules get past this by naming their
    // property twice.
    s += QStringLiteral(
             "QFrame[variant=\"appBar\"] QLabel { font-size: 18px; font-weight: 700; color: %1; }\n")
             .arg(css(AppTheme::ink()));
    s += QStringLiteral("QFrame[variant=\"bottomBar\"] { background: %1; border: none; }\n")
             .arg(css(AppTheme::white()));
    s += QStringLiteral("QToolButton[variant=\"navItem\"] { background: transparent; border: none; color: %1;"
                        " font-size: 11px; }\n"
                        "QToolButton[variant=\"navItem\"]:checked { color: %2; font-weight: 600; }\n")
             .arg(css(AppTheme::inkFaint()), css(AppTheme::accentStrong()));
    // A flat icon button: no face, no menu arrow.
    s += QStringLiteral("QToolButton[variant=\"icon\"] { border: none; background: transparent; }\n"
                        "QToolButton[variant=\"icon\"]::menu-indicator { image: none; }\n");
    // Labels need their own colour here: the base rule writes text in ink, which is also this
    // bar's fill, so the text would vanish.
    s += QStringLiteral("QFrame[variant=\"messageBar\"] { background: %1; border-radius: %2px; }\n"
                        "QFrame[variant=\"messageBar\"] QLabel { color: %3; background: transparent; }\n")
             .arg(css(AppTheme::ink()))
             .arg(AppTheme::messageBarRadius)
             .arg(css(AppTheme::white()));
    s += QStringLiteral("QFrame[variant=\"dialog\"] { background: %1; border-radius: %2px; }\n")
             .arg(css(AppTheme::white()))
             .arg(AppTheme::dialogRadius);

    // One scroll bar everywhere: a thin rounded thumb on no track, without arrows.
    s += QStringLiteral(
             "QScrollBar:vertical { width: %1px; background: transparent; border: none; margin: 0; }\n"
             "QScrollBar:horizontal { height: %1px; background: transparent; border: none; margin: 0; }\n"
             "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 32px; }\n"
             "QScrollBar::handle:horizontal { background: %2; border-radius: %3px; min-width: 32px; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
             " background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(AppTheme::scrollBarWidth)
             .arg(QStringLiteral("rgba(%1, %2, %3, %4)")
                      .arg(AppTheme::scrollBarHandle().red())
                      .arg(AppTheme::scrollBarHandle().green())
                      .arg(AppTheme::scrollBarHandle().blue())
                      .arg(AppTheme::scrollBarHandle().alpha()))
             .arg(AppTheme::scrollBarWidth / 2);

    // Names here are the strings widgets put in "textStyle". appBarTitle() and errorText() are not
    // in the list because rules above spell out their sizes and colours by hand, so a change to
    // either style has to be repeated there.
    s += textStyleRule("bodyLarge", AppTheme::bodyLarge());
    s += textStyleRule("bodyMedium", AppTheme::bodyMedium());
    s += textStyleRule("bodySmall", AppTheme::bodySmall());
    s += textStyleRule("labelLarge", AppTheme::labelLarge());
    s += textStyleRule("titleLarge", AppTheme::titleLarge());
    s += textStyleRule("titleMedium", AppTheme::titleMedium());
    s += textStyleRule("dialogTitle", AppTheme::dialogTitle());
    s += textStyleRule("dialogContent", AppTheme::dialogContent());
    s += textStyleRule("hint", AppTheme::hint());
    // Last: a widget's text look by property stands where its own style sheet stood.
    s += AppStyle::pageRules();
    s += AppStyle::boxRules();
    s += AppStyle::textRules();
    return s;
}

// Supplies the same colour roles to painting that reads the palette rather than the style sheet.
// Roles not set here keep the values of a default QPalette.
QPalette buildPalette()
{
    QPalette p;
    const QColor white = AppTheme::white();
    // Active and Inactive get identical colours, so a window does not change its look when it
    // loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, white);
        p.setColor(group, QPalette::WindowText, AppTheme::ink());
        p.setColor(group, QPalette::Base, AppTheme::fieldFill());
        p.setColor(group, QPalette::AlternateBase, AppTheme::surface());
        p.setColor(group, QPalette::Text, AppTheme::ink());
        // A field's hint is read on the field's grey: the faint grey darkened to 4.5:1 there.
        p.setColor(group, QPalette::PlaceholderText, AppTheme::shadeFor(AppTheme::inkFaint(), AppTheme::fieldFill(), 4.5));
        p.setColor(group, QPalette::Button, AppTheme::accent());
        p.setColor(group, QPalette::ButtonText, AppTheme::ink());
        p.setColor(group, QPalette::BrightText, white);
        p.setColor(group, QPalette::Highlight, AppTheme::accent());
        p.setColor(group, QPalette::HighlightedText, AppTheme::ink());
        p.setColor(group, QPalette::Link, AppTheme::accentText());
        p.setColor(group, QPalette::LinkVisited, AppTheme::accentText());
        p.setColor(group, QPalette::ToolTipBase, AppTheme::ink());
        p.setColor(group, QPalette::ToolTipText, white);
        p.setColor(group, QPalette::Light, white);
        p.setColor(group, QPalette::Midlight, AppTheme::surface());
        p.setColor(group, QPalette::Mid, AppTheme::outline());
        p.setColor(group, QPalette::Dark, AppTheme::inkFaint());
        p.setColor(group, QPalette::Shadow, AppTheme::outline());
    }
    // Disabled is filled separately with the fainter greys, and only for these six roles.
    p.setColor(QPalette::Disabled, QPalette::Window, white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, AppTheme::inkFaint());
    p.setColor(QPalette::Disabled, QPalette::Text, AppTheme::inkFaint());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, AppTheme::inkFaint());
    p.setColor(QPalette::Disabled, QPalette::Base, AppTheme::surface());
    p.setColor(QPalette::Disabled, QPalette::Button, AppTheme::outline());
    return p;
}

} // namespace

// The size is set in pixels to match the px sizes of the style sheet. The weight is cast straight
// to QFont's scale, where 400 is normal, 600 demi-bold and 700 bold. A QFont holds no colour, so
// painting code has to take `color` from the style as well.
QFont TextStyle::font() const
{
    QFont f(AppTheme::fontFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont AppTheme::iconFont(int pixelSize)
{
    QFont f(iconFontFamily());
    f.setPixelSize(pixelSize);
    return f;
}

// The 14 px base font repeats the size in the sheet's QWidget rule; the two should be changed
// together. Nothing is cached, so each call formats the whole style sheet again.
ThemeData AppTheme::light()
{
    QFont base(fontFamily());
    base.setPixelSize(14);
    return ThemeData{buildPalette(), buildStyleSheet(), base};
}

// Only stores the path, without checking that it exists. An empty string brings back the search in
// fontsDir(). Fonts already registered are not reloaded.
void AppTheme::setAssetsDir(const QString &assetsDir)
{
    assetsDirSetting() = assetsDir;
}

// The first source that answers wins: the folder set by start-up, the environment variable, the
// search around the program, then the folder compiled in. Only the search checks for a font file;
// the other results may name a folder that does not exist. The result is worked out anew on each
// call, so it can change between calls.
QString AppTheme::fontsDir()
{
    if (!assetsDirSetting().isEmpty())
        return QDir(assetsDirSetting()).filePath(QStringLiteral("fonts"));
    const QString env = qEnvironmentVariable("KORVANI_ASSETS_DIR");
    if (!env.isEmpty())
        return QDir(env).filePath(QStringLiteral("fonts"));
    // applicationDirPath() needs an application object, so before one exists the search is skipped
    // and the compiled-in folder or an empty string is returned.
    if (QCoreApplication::instance()) {
        const QString found = searchUpwards(QDir(QCoreApplication::applicationDirPath()));
        if (!found.isEmpty())
            return found;
    }
#ifdef KORVANI_SOURCE_ASSETS_DIR
    return QDir(QStringLiteral(KORVANI_SOURCE_ASSETS_DIR)).filePath(QStringLiteral("fonts"));
#else
    return {};
#endif
}

QString AppTheme::logoPath()
{
    // The images sit beside the fonts in every assets folder (the checkout's, or data/ui_assets
    // beside the program).
    const QString fonts = fontsDir();
    if (fonts.isEmpty())
        return {};
    // Steps from the fonts folder to its sibling: /a/assets/fonts becomes
    // /a/assets/images/app_logo.png. cleanPath() works on the text alone, so a path is returned
    // even when there is no such file.
    return QDir::cleanPath(QDir(fonts).filePath(QStringLiteral("../images/app_logo.png")));
}

// Success is remembered in a static flag and failure is not, so a later call tries again, for
// example after setAssetsDir() has named another folder.
bool AppTheme::loadFonts()
{
    static bool cairoLoaded = false;
    if (cairoLoaded)
        return true;
    const QDir dir(fontsDir());
    if (dir.path().isEmpty() || !dir.exists())
        return false;
    // The engine registers every font of its assets folder before the app starts; registering
    // them again would only make Qt read the files and rebuild its font list once more.
    if (QFontDatabase::hasFamily(fontFamily()) && QFontDatabase::hasFamily(iconFontFamily())) {
        cairoLoaded = true;
        return true;
    }
    // Every Cairo weight shipped (regular and bold at least; semi-bold when present).
    const QStringList cairo = dir.entryList({QStringLiteral("Cairo_*.ttf")}, QDir::Files, QDir::Name);
    // addApplicationFont() returns -1 on failure. One weight that loads is enough for success, so
    // a damaged file does not stop the others.
    for (const QString &file : cairo) {
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0)
            cairoLoaded = true;
    }
    // The icon font is tried only once Cairo is in, and its outcome is not reported: a true result
    // says nothing about the icons.
    if (cairoLoaded)
        QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("MaterialIcons-Regular.ttf")));
    return cairoLoaded;
}

// Fonts are registered first, so that the family named by the base font and the style sheet can be
// found. The result of loadFonts() is not used: without Cairo the theme is still applied and Qt
// substitutes another family.
void AppTheme::apply(QApplication &app)
{
    loadFonts();
    const ThemeData theme = light();
    app.setFont(theme.font);
    app.setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);
    FadingScrollBars::install();
    StartAlignment::install();
}

// Common widgets

QColor AppTheme::activityIconDisc(QColor kind)
{
    kind.setAlpha(0x1F);
    return kind;
}

QColor AppTheme::emailBannerFill(QColor tone)
{
    tone.setAlpha(0x19);
    return tone;
}

QColor AppTheme::emailBannerBorder(QColor tone)
{
    tone.setAlpha(0x59);
    return tone;
}

QColor AppTheme::emailReminderBorder(QColor tone)
{
    tone.setAlpha(0x4C);
    return tone;
}

// textPairs() reads this alpha back through alphaF(), so the listed pair follows a change made
// here.
QColor AppTheme::orderBannerFill()
{
    QColor fill = error();
    fill.setAlphaF(0.10);
    return fill;
}

QColor AppTheme::helpBubble()
{
    QColor bubble = ink();
    bubble.setAlphaF(0.92);
    return bubble;
}

// Each channel is converted from its gamma-encoded value to linear light, then weighted by how
// bright the eye finds it. The lighter colour is always the numerator, so the order of the
// arguments does not matter. Adding 0.05 keeps the divisor above zero: black and white give 1.05 /
// 0.05 = 21, equal colours give 1. Alpha is ignored, so a tint has to be flattened with
// tintOverWhite() to count as it is seen.
double AppTheme::contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Only darkens, so it suits a light `other`. The result is opaque, whatever the alpha of `colour`.
// If even black misses the ratio, black is returned and the caller is not told.
QColor AppTheme::shadeFor(const QColor &colour, const QColor &other, double ratio)
{
    const QColor hsl = colour.toHsl();
    QColor shade = colour;
    // Starts at the colour's own lightness, so one that already reaches the ratio is not darkened,
    // and steps down by one to stop at the lightest shade that passes. The faint ink #888888 on
    // the field's #F0F0F0 begins at lightness 136 with about 3.1:1; 110 still gives only 4.47, and
    // 109 (#6D6D6D) passes 4.5 with 4.54.
    for (int lightness = hsl.lightness(); lightness >= 0; --lightness) {
        shade = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness);
        if (contrast(shade, other) >= ratio)
            break;
    }
    return shade;
}

// The accent itself is far too pale for text, about 1.27:1 on white. White and the surface grey
// are lighter than the field's grey, so a shade that passes on the field passes on them too.
QColor AppTheme::accentText()
{
    // The darker of the light greys it sits on decides.
    return shadeFor(accent(), fieldFill(), 4.5);
}

QColor AppTheme::accentFigure()
{
    return shadeFor(accent(), fieldFill(), 3.0);
}

// Here the fill is darkened, not the text. The ratio is the same either way round, so shadeFor()
// serves with white as the fixed colour.
QColor AppTheme::accentButton()
{
    return shadeFor(accentStrong(), white(), 4.5);
}

QColor AppTheme::tintOverWhite(const QColor &tone, double alpha)
{
    // White is 1.0 in each channel, so its share is simply 1 - alpha. The error colour #D61F1C at
    // 0.10 becomes roughly #FBE9E8.
    const auto mix = [alpha](double channel) { return channel * alpha + (1.0 - alpha); };
    return QColor::fromRgbF(float(mix(tone.redF())), float(mix(tone.greenF())), float(mix(tone.blueF())));
}

// The ground is computed once from the original tone and stays fixed while the text is darkened
// against it. Pass the same tone and alpha the pill is painted with, or the ratio is reached for
// another ground.
QColor AppTheme::textOnTint(const QColor &tone, double alpha)
{
    return shadeFor(tone, tintOverWhite(tone, alpha), 4.5);
}

// Each entry gives a name, the text colour and its ground; a trailing true marks a large figure.
// The list is built from the colour functions on each call, so it follows changes to them. It also
// calls light() to read the link colour, which formats the entire style sheet, so it is too costly
// for painting code.
QList<AppTheme::TextPair> AppTheme::textPairs()
{
    QList<TextPair> pairs{
        {"ink on white", ink(), white()},
        {"ink on surface", ink(), surface()},
        {"ink on field", ink(), fieldFill()},
        {"muted ink on white", inkMuted(), white()},
        {"muted ink on surface", inkMuted(), surface()},
        {"accent text on white", accentText(), white()},
        {"accent text on surface", accentText(), surface()},
        {"accent figure on surface", accentFigure(), surface(), true},
        {"accent figure on white", accentFigure(), white(), true},
        {"white on the main button", white(), accentButton()},
        {"ink on the accent button", ink(), accent()},
        {"white on the help bubble", white(), helpBubble()},
        {"a field's hint on the field", shadeFor(inkFaint(), fieldFill(), 4.5), fieldFill()},
        {"the selected period on its fill", white(), accentButton()},
        {"accent text on field", accentText(), fieldFill()},
        {"a link", light().palette.color(QPalette::Link), white()},
        {"error on white", error(), white()},
        {"error on surface", error(), surface()},
        {"error on field", error(), fieldFill()},
        {"success on white", success(), white()},
        {"success on surface", success(), surface()},
        {"success on field", success(), fieldFill()},
        {"warning on white", warning(), white()},
        {"warning on surface", warning(), surface()},
        {"warning on field", warning(), fieldFill()},
        {"white on the error fill", white(), error()},
        {"white on the success fill", white(), success()},
        {"white on the warning fill", white(), warning()},
        {"white on the customer's statistics card", white(), accentButton()},
    };
    // A status written on a pill or banner of its own tone: the e-mail banners (emailBannerFill),
    // the cancelled order's banner, the ready notice, the statistics' change badge, the pills.
    struct Tint
    {
        // Points to a string literal, so it can be copied into the returned pairs and outlives
        // this local array.
        const char *name;
        QColor tone;
        double alpha;
    };
    // The banner alphas are read back from the functions that make those fills. The remaining ones
    // are plain numbers and have to be kept equal to the alpha each badge or pill uses.
    const Tint tints[] = {
        {"error on the e-mail banner", error(), emailBannerFill(error()).alphaF()},
        {"warning on the e-mail banner", warning(), emailBannerFill(warning()).alphaF()},
        {"error on the cancelled order's banner", error(), orderBannerFill().alphaF()},
        {"success on the ready notice", success(), 0.12},
        {"error on the change badge", error(), 0.14},
        {"success on the change badge", success(), 0.14},
        {"error on its pill", error(), 0.15},
        {"success on its pill", success(), 0.15},
        {"warning on its pill", warning(), 0.15},
        {"accent on its pill", accentStrong(), 0.15},
    };
    // Text and ground come from the same tone and alpha, with the ground flattened to an opaque
    // colour. `large` keeps its default of false, so these count as ordinary text.
    for (const Tint &tint : tints)
        pairs.append({tint.name, textOnTint(tint.tone, tint.alpha), tintOverWhite(tint.tone, tint.alpha)});
    return pairs;
}
