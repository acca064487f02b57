#include "presentation/widgets/common/app_logo.h"

#include "core/theme/app_theme.h"

QString AppLogo::path()
{
    return AppTheme::logoPath();
}

const QImage &AppLogo::image()
{
    static const QImage logo(path());
    return logo;
}
