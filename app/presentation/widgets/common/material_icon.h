#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QPainter;
class QRectF;

// Glyphs of the Material Icons font (AppTheme::iconFont) and pictures drawn from them.
namespace MaterialIcon {

constexpr char16_t arrowBackIosNew = 0xE2EA;
constexpr char16_t cameraAlt = 0xE3B0;
constexpr char16_t photoLibrary = 0xE413;
constexpr char16_t personOutline = 0xE7FF;
constexpr char16_t storefront = 0xEA12;
constexpr char16_t gavel = 0xE90E;
constexpr char16_t description = 0xE873;
constexpr char16_t privacyTip = 0xF0DC;
constexpr char16_t openInNew = 0xE89E;
constexpr char16_t lock = 0xE897;
constexpr char16_t check = 0xE5CA;
constexpr char16_t brokenImage = 0xE3AD;
constexpr char16_t photoCamera = 0xE412;
constexpr char16_t inventory2 = 0xE1A1;

// Draws `glyph` centred in `box` at `size` pixels; `mirrored` flips it left to right (arrows in a
// right-to-left layout).
void paint(QPainter &painter, char16_t glyph, const QRectF &box, int size, const QColor &color,
           bool mirrored = false);

// A size x size picture of `glyph` at the given device pixel ratio.
QPixmap pixmap(char16_t glyph, int size, const QColor &color, qreal devicePixelRatio = 2.0,
               bool mirrored = false);

// A label showing `glyph` (its code in the property "glyph"), for a sign inside a line of text
// where an emoji would need a font the system may lack; `mirrored` flips it (forward arrows right
// to left).
QLabel *label(char16_t glyph, int size, const QColor &color, bool mirrored = false);

// An icon whose disabled look uses `disabled`.
QIcon icon(char16_t glyph, int size, const QColor &normal, const QColor &disabled);

} // namespace MaterialIcon
