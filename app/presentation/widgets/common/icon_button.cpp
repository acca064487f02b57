/*
 * Sets up a flat tool button whose icon is drawn from one glyph; both constructors and both
 * setGlyph forms end in the three-argument setGlyph, which draws at the pixel size fixed at
 * construction.
 */
#include "presentation/widgets/common/icon_button.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

IconButton::IconButton(char16_t glyph, int pixelSize, const QColor &colour, QWidget *parent)
    : QToolButton(parent), m_pixelSize(pixelSize)
{
    setProperty("variant", QStringLiteral("icon"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(pixelSize, pixelSize));
    // Reads m_pixelSize, which the initialiser list has already set.
    setGlyph(glyph, colour);
}

IconButton::IconButton(char16_t glyph, int pixelSize, const QColor &colour, const QString &name,
                       QWidget *parent)
    : IconButton(glyph, pixelSize, colour, parent)
{
    setObjectName(name);
}

void IconButton::setGlyph(char16_t glyph, const QColor &colour)
{
    setGlyph(glyph, colour, AppTheme::inkFaint());
}

void IconButton::setGlyph(char16_t glyph, const QColor &colour, const QColor &disabled)
{
    setIcon(MaterialIcon::icon(glyph, m_pixelSize, colour, disabled));
}
