#include "extensions/extension_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <map>
#include <memory>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

Q_LOGGING_CATEGORY(lcExtensions, "korvani.extensions")

namespace extension_library {
namespace {

// The folder of the library this code is in.
QString extensionFolder()
{
#ifdef Q_OS_UNIX
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&extensionFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return {};
}

// Kept to the end of the process; a QLibrary going away does not unload its library.
std::map<QString, std::unique_ptr<QLibrary>> &extensionLibraries()
{
    static std::map<QString, std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

QLibrary *loadExtension(const QString &name)
{
    std::map<QString, std::unique_ptr<QLibrary>> &libraries = extensionLibraries();
    if (const auto held = libraries.find(name); held != libraries.end())
        return held->second.get();
    // Beside the application library only: the installed folder ("data") and the build's folder
    // both keep the extensions there, so a moved folder still finds its own.
    const QString folder = extensionFolder();
    if (folder.isEmpty())
        return nullptr;
    // Never unloaded: widgets and their types stay in use until the process ends.
    auto library = std::make_unique<QLibrary>(QDir(folder).filePath(name));
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        qCWarning(lcExtensions) << "cannot load" << name << "from" << folder << library->errorString();
        return nullptr;
    }
    return (libraries[name] = std::move(library)).get();
}

} // namespace

void *entry(const QString &name, const char *symbol)
{
    QLibrary *library = loadExtension(name);
    return library ? reinterpret_cast<void *>(library->resolve(symbol)) : nullptr;
}

bool isLoaded(const QString &name)
{
    return extensionLibraries().count(name) > 0;
}

} // namespace extension_library
