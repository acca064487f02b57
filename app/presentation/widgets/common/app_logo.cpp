#include "presentation/widgets/common/app_logo.h"

#include "core/theme/app_theme.h"

#include <QDir>

QString AppLogo::path()
{
    // The images sit beside the fonts in every assets folder (the checkout's, or data/ui_assets
    // beside the program), and the theme already knows where that is.
    const QString fonts = AppTheme::fontsDir();
    if (fonts.isEmpty())
        return {};
    return QDir::cleanPath(QDir(fonts).filePath(QStringLiteral("../images/app_logo.png")));
}

const QImage &AppLogo::image()
{
    static const QImage logo(path());
    return logo;
}
