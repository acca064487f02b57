#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

class QApplication;

// A text style of the theme: Cairo at a size and weight, in a colour.
struct TextStyle
{
    int pixelSize = 14;
    int weight = 400;
    QColor color;

    QFont font() const;
};

// What AppTheme::light() builds: the style sheet and palette for Qt widgets and the base font.
struct ThemeData
{
    QPalette palette;
    QString styleSheet;
    QFont font;
};

// The application's only theme: light, Cairo, a pale green accent and near-black text.
// Screens use the colour roles directly for highlights, and painting code reads the named
// accessors. Widgets pick a variant of the style sheet with the dynamic property "variant"
// (QPushButton: "outlined", "text", "chip"; QFrame: "card", "divider", "messageBar",
// "dialog", "appBar", "bottomBar"; QToolButton: "navItem"; QLabel: "chip") and a text style with
// the property "textStyle" ("bodyLarge", "titleLarge"...). Fields in error set "error" to true.
class AppTheme
{
public:
    AppTheme() = delete;

    // Colour roles.
    static QColor accent() { return QColor::fromRgba(0xFF98FB98); }
    static QColor accentStrong() { return QColor::fromRgba(0xFF6BD96B); }
    static QColor ink() { return QColor::fromRgba(0xFF1A1A1A); }
    static QColor inkMuted() { return QColor::fromRgba(0xFF555555); }
    static QColor inkFaint() { return QColor::fromRgba(0xFF888888); }
    static QColor surface() { return QColor::fromRgba(0xFFF5F5F5); }
    static QColor fieldFill() { return QColor::fromRgba(0xFFF0F0F0); }
    static QColor outline() { return QColor::fromRgba(0xFFE0E0E0); }
    // The status colours are written as text (amounts, countdowns, labels) and painted under
    // white text: each is its original tone (red E53935, green 43A047, orange FB8C00) darkened,
    // hue and saturation kept, to 4.5:1 on the field's grey, the darkest ground text sits on.
    static QColor error() { return QColor::fromRgba(0xFFD61F1C); }
    static QColor success() { return QColor::fromRgba(0xFF347C37); }
    static QColor warning() { return QColor::fromRgba(0xFFA45A00); }
    static QColor white() { return QColor::fromRgba(0xFFFFFFFF); }

    // Text in the brand's colours: the same hue and saturation, darkened until it reads (4.5:1, or
    // 3:1 for a large figure) on the light greys and white it is written on.
    static QColor accentText();
    static QColor accentFigure();
    // The fill under white text (a main button): the strong green darkened to 4.5:1.
    static QColor accentButton();
    // Text in `tone` on a pill or banner of that tone at `alpha` over white: the tone darkened
    // until it reads there.
    static QColor textOnTint(const QColor &tone, double alpha);
    // `tone` at `alpha` laid over white, as the eye sees the tint.
    static QColor tintOverWhite(const QColor &tone, double alpha);
    // `colour` darkened, keeping its hue and saturation, until it reaches `ratio` against `other`.
    static QColor shadeFor(const QColor &colour, const QColor &other, double ratio);
    // The contrast ratio of two opaque colours, 1 to 21, as the accessibility guidelines count it.
    static double contrast(const QColor &a, const QColor &b);
    // Every text colour of the theme with the background it is written on; `large`: a figure
    // of the title size or more, for which 3:1 is enough.
    struct TextPair
    {
        const char *name;
        QColor text;
        QColor background;
        bool large = false;
    };
    static QList<TextPair> textPairs();
    // Common widgets
    // The disc behind an activity log icon: the kind's colour at 12 %.
    static QColor activityIconDisc(QColor kind);
    // An e-mail banner's fill, in its error or warning tone at 10 %.
    static QColor emailBannerFill(QColor tone);
    // An e-mail banner's border, in its tone at 35 %.
    static QColor emailBannerBorder(QColor tone);
    // The e-mail reminder card's border, in its tone at 30 %.
    static QColor emailReminderBorder(QColor tone);
    // A cancelled or withdrawn order's banner behind the stepper: the error colour at 10 %.
    static QColor orderBannerFill();
    // A help mark's hint bubble: ink at 92 %.
    static QColor helpBubble();
    // The darkest row of the bottom bar's top shadow; each row below it is 2 alpha lighter.
    static QColor bottomBarShadow() { return QColor::fromRgba(0x0A000000); }
    // The thumb of a scroll bar: ink at 40 %.
    static QColor scrollBarHandle() { return QColor::fromRgba(0x661A1A1A); }
    // Behind a chat picture opened over the whole window: black at 87 %.
    static QColor imageViewerBarrier() { return QColor::fromRgba(0xDE000000); }

    // Shop screens
    // The band over an app client's book while the client asks to close it.
    static QColor closeRequestBackground() { return QColor::fromRgba(0xFFFDECEA); }
    // A closed shop: the dashboard's "closed" beside the open switch, the status dot and pill
    // text of a customer's shop card.
    static QColor shopClosedInk() { return QColor::fromRgba(0xFF9E9E9E); }
    // A destructive menu entry under the pointer: the error red at 8 %.
    static QColor destructiveHover() { return QColor::fromRgba(0x14E53935); }
    // One of the three stacked layers of a point-of-sale tile's shadow.
    static QColor tileShadow() { return QColor::fromRgba(0x08000000); }

    // Customer screens
    // Behind the "open" pill of a customer's shop card.
    static QColor shopOpenPillFill() { return QColor::fromRgba(0xFFE8F5E9); }
    // Behind the "closed" pill of a customer's shop card.
    static QColor shopClosedPillFill() { return QColor::fromRgba(0xFFEEEEEE); }
    // Behind a shop's credit-book offer on the customer's shop card.
    static QColor creditOfferFill() { return QColor::fromRgba(0xFFE8F5E9); }
    // The soft shadow under a catalogue card that can be bought: black at 30/255.
    static QColor catalogCardShadow() { return QColor::fromRgba(0x1E000000); }
    // The dark modules of the customer's own QR code.
    static QColor customerQrModules() { return QColor::fromRgba(0xFF000000); }
    // The scanner's camera area until a picture arrives.
    static QColor scannerBackdrop() { return QColor::fromRgba(0xFF000000); }

    // Auth and shared screens
    // The round backdrop of the ban screen's block sign: the error colour at alpha 30.
    static QColor banSignBackground() { return QColor::fromRgba(0x1EE53935); }
    // The icon square of a role tile: the accent at alpha 70.
    static QColor roleIconBackground() { return QColor::fromRgba(0x4698FB98); }
    // The support request panel of the PIN reset: the accent at 8 %.
    static QColor supportPanelBackground() { return QColor::fromRgba(0x1498FB98); }
    // The icon disc of a legal section: the accent at alpha 60.
    static QColor legalBadgeBackground() { return QColor::fromRgba(0x3C98FB98); }
    // The shade behind the notifications menu.
    static QColor notificationsMenuBarrier() { return QColor::fromRgba(0x3C000000); }
    // An unread notification card: the accent at 8 % inside (set as a fraction, to the same
    // fine alpha it was always painted with), at 40 % around.
    static QColor unreadNotificationFill()
    {
        QColor color = accent();
        color.setAlphaF(0.08f);
        return color;
    }
    static QColor unreadNotificationOutline() { return QColor::fromRgba(0x6698FB98); }
    // The icon square of a notification card: the accent at a quarter.
    static QColor notificationIconBackground() { return QColor::fromRgba(0x4098FB98); }
    // The chosen line of a list of choices (the current language): the accent at a quarter.
    static QColor selectedChoiceFill() { return QColor::fromRgba(0x4098FB98); }

    // Text styles.
    static TextStyle bodyLarge() { return {16, 400, ink()}; }
    static TextStyle bodyMedium() { return {14, 400, inkMuted()}; }
    static TextStyle bodySmall() { return {12, 400, inkFaint()}; }
    static TextStyle labelLarge() { return {15, 600, ink()}; }
    static TextStyle titleLarge() { return {22, 700, ink()}; }
    static TextStyle titleMedium() { return {16, 600, ink()}; }
    static TextStyle appBarTitle() { return {18, 700, ink()}; }
    static TextStyle dialogTitle() { return {18, 700, ink()}; }
    static TextStyle dialogContent() { return {14, 400, inkMuted()}; }
    static TextStyle hint() { return {14, 400, inkFaint()}; }
    static TextStyle errorText() { return {12, 400, error()}; }

    // Sizes that painting code and custom widgets share with the style sheet.
    static constexpr int fieldRadius = 12;
    static constexpr int buttonRadius = 14;
    static constexpr int buttonHeight = 52;
    static constexpr double outlinedButtonBorder = 1.5;
    static constexpr int cardRadius = 16;
    static constexpr int chipRadius = 20;
    static constexpr int messageBarRadius = 10;
    static constexpr int dialogRadius = 20;
    // Scroll bars: thin, drawn over the content, shown while it moves and this long after.
    static constexpr int scrollBarWidth = 6;
    static constexpr int scrollBarLingerMs = 900;

    static QString fontFamily() { return QStringLiteral("Cairo"); }
    static QString iconFontFamily() { return QStringLiteral("Material Icons"); }
    static QFont iconFont(int pixelSize);

    // Builds a new theme on each call.
    static ThemeData light();

    // Where the fonts are read from. Set by start-up from the application's assets folder; until
    // then the KORVANI_ASSETS_DIR environment variable, the program's folder ("assets/fonts",
    // "data/ui_assets/fonts") and, for build trees, its parent folders are searched.
    static void setAssetsDir(const QString &assetsDir);
    static QString fontsDir();
    // The application's logo, "images/app_logo.png" beside the fonts; empty when no assets folder
    // is known.
    static QString logoPath();

    // Loads the Cairo weights and the icon font once; false when Cairo could not be loaded.
    static bool loadFonts();

    // Fonts, palette, base font and style sheet on the application, and the thin bars that
    // show while scrolling (FadingScrollBars).
    static void apply(QApplication &app);
};
