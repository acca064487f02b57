#include "project_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace engine {

QString programDir()
{
    // applicationDirPath() reads the executable's own path (/proc/self/exe, GetModuleFileName),
    // never argv[0] or the working directory.
    return QCoreApplication::applicationDirPath();
}

QString resolveProjectPath(const QString &path, const QString &fallback)
{
    QString p = path.isEmpty() ? fallback : path;
#if defined(Q_OS_WIN)
    p = QDir::fromNativeSeparators(p);
#endif
    if (QDir::isAbsolutePath(p))
        return QDir::cleanPath(p);
    return QDir::cleanPath(QDir(programDir()).absoluteFilePath(p));
}

} // namespace engine
