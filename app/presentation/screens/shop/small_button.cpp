/*
 * Sets up a tool button with its icon above its label, in the error colour when danger is set and
 * in accent colours otherwise.
 */
#include "presentation/screens/shop/small_button.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

SmallButton::SmallButton(const QString &label, char16_t glyph, bool danger, QWidget *parent)
    : QToolButton(parent), m_danger(danger)
{
    const QColor color = danger ? AppTheme::error() : AppTheme::accentStrong();
    const QColor ink = danger ? AppTheme::error() : AppTheme::accentText();
    QColor border = color;
    // 128 of 255 is about half opaque, giving a softer outline in the icon's colour.
    border.setAlpha(128);
    setText(label);
    setIcon(MaterialIcon::icon(glyph, 22, color, AppTheme::inkFaint()));
    setIconSize(QSize(22, 22));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(58);
    // The border is written as HexArgb because the plain name() drops the alpha and would draw it
    // solid.
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3;"
                                 " border-radius: 12px; padding: 4px 2px; %4 }")
                      .arg(ink.name(), AppTheme::white().name(), border.name(QColor::HexArgb),
                           AppStyle::font(TextSize::small, TextWeight::medium)));
}
