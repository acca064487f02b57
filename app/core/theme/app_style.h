#pragma once

#include <QColor>
#include <QString>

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

} // namespace AppStyle
