#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The type scale every screen draws from. Screens name a size by its role instead of writing
// pixels, so a change of scale is made here once.
enum class TextSize : int {
    tiny = 10,
    caption = 11,
    small = 12,
    note = 13,
    body = 14,
    label = 15,
    lead = 16,
    subtitle = 17,
    heading = 18,
    title = 20,
    titleLarge = 22,
    display = 24,
    displayLarge = 26,
    hero = 28,
    // Common widgets
    // Chart labels and the smallest badges.
    micro = 9,
};

enum class TextWeight : int {
    regular = 400,
    medium = 600,
    bold = 700,
    heavy = 800,
};

// The theme's colours text is written in, named so the application's style sheet can hold a rule
// for each.
enum class TextTone : int {
    ink,
    inkMuted,
    inkFaint,
    error,
    success,
    warning,
    accentText,
    shopClosedInk,
};

// The ground of a screen, and what of the screen lies on it besides the screen itself.
enum class PageFill : int { white, surface };
enum class PageParts : int {
    // Every list or scroll area of the screen and its direct parts (viewport, bars' frames).
    lists,
    // Every scroll area of the screen and what lies two levels under it (its contents).
    scrolled,
};

// A box's (a card's, a banner's, a panel's) fill, corners and outline.
enum class BoxFill : int { white, surface, fieldFill, creditOffer, closeRequest };
enum class BoxCorners : int {
    // Every corner rounded.
    all,
    // The two top corners rounded: a sheet rising from the bottom.
    top,
};
enum class BoxBorder : int {
    none,
    // A 1-pixel outline all round.
    outline,
    // A 1-pixel outline along the top only: a panel under a list.
    outlineTop,
};

// Style sheet fragments built from the theme. A weight left out is inherited from the parent
// rule (an app bar's bold title stays bold), so the overloads without one emit none.
namespace AppStyle {

int px(TextSize size);

// "font-size: Npx;"
QString font(TextSize size);
// "font-size: Npx; font-weight: W;"
QString font(TextSize size, TextWeight weight);
// "font-size: Npx; color: #rrggbb;"
QString text(TextSize size, const QColor &color);
// "font-size: Npx; font-weight: W; color: #rrggbb;"
QString text(TextSize size, TextWeight weight, const QColor &color);

QColor color(TextTone tone);

// Gives `widget` a text look through the properties "textSize", "textWeight" and "textTone",
// which the application's style sheet turns into font and colour (see textRules()). A widget
// already polished is polished again, since the style sheet reads properties only then.
void setText(QWidget *widget, TextSize size, TextTone tone);
void setText(QWidget *widget, TextSize size, TextWeight weight, TextTone tone);
// Sets only the size, or only the colour, leaving the rest to the other rules.
void setTextSize(QWidget *widget, TextSize size);
void setTextSize(QWidget *widget, TextSize size, TextWeight weight);
void setTextTone(QWidget *widget, TextTone tone);

// Gives a screen its ground through the property "page" (see pageRules()).
void setPage(QWidget *screen, PageFill fill, PageParts parts);

// Gives a box (the widget alone, not its children) its look through the properties "boxFill",
// "boxRadius" and "boxBorder" (see boxRules()); a radius of 0 leaves the corners square. A plain
// QWidget also needs Qt::WA_StyledBackground to paint it.
void setBox(QWidget *box, BoxFill fill, int radius, BoxBorder border = BoxBorder::none,
            BoxCorners corners = BoxCorners::all);

// The application style sheet's rules for those properties. Each selector names its property
// twice so that it outranks the type rules of the sheet (an app bar's labels) the way a widget's
// own style sheet did.
QString textRules();
QString pageRules();
QString boxRules();

} // namespace AppStyle
