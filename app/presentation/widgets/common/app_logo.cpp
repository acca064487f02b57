#include "presentation/widgets/common/app_logo.h"

#include "core/theme/app_theme.h"

#include "korvani/picture.h"

#include <future>
#include <system_error>

namespace {

QImage readLogo(const QString &path)
{
    // Named as PNG, which Qt Gui reads itself: unnamed, Qt loads every image-format plug-in (and
    // their libraries) to ask each whether it reads the file.
    return picture::read(path, QByteArrayLiteral("png"));
}

std::shared_future<QImage> &pendingLogo()
{
    static std::shared_future<QImage> pending;
    return pending;
}

} // namespace

QString AppLogo::path()
{
    return AppTheme::logoPath();
}

void AppLogo::preload()
{
    if (pendingLogo().valid())
        return;
    try {
        pendingLogo() = std::async(std::launch::async, readLogo, path()).share();
    } catch (const std::system_error &) {
        // No thread to spare: the first paint reads it.
    }
}

const QImage &AppLogo::image()
{
    static const QImage logo = pendingLogo().valid() ? pendingLogo().get() : readLogo(path());
    return logo;
}
