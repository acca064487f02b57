#include "core/theme/app_style.h"

namespace AppStyle {

int px(TextSize size)
{
    return static_cast<int>(size);
}

QString font(TextSize size)
{
    return QStringLiteral("font-size: %1px;").arg(px(size));
}

QString font(TextSize size, TextWeight weight)
{
    return QStringLiteral("font-size: %1px; font-weight: %2;").arg(px(size)).arg(static_cast<int>(weight));
}

QString text(TextSize size, const QColor &color)
{
    return QStringLiteral("font-size: %1px; color: %2;").arg(px(size)).arg(color.name());
}

QString text(TextSize size, TextWeight weight, const QColor &color)
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(px(size))
        .arg(static_cast<int>(weight))
        .arg(color.name());
}

} // namespace AppStyle
