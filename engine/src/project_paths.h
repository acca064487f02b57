// Where the project's files are: relative paths count from the running program's folder, so a
// library planted in whatever folder the program is started from is never picked up.
#pragma once

#include <QString>

namespace engine {

// The folder of the running program's executable file.
QString programDir();

// path made absolute against programDir(); fallback when path is empty.
QString resolveProjectPath(const QString &path, const QString &fallback);

} // namespace engine
