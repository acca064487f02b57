// Sharing on the desktop: the shared file is shown in its folder, for the user to take it on.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopShareSheet final : public platform::ShareSheet
{
public:
    // Throws PlatformException "file_not_found" for a missing file and "share_failed" when no
    // file manager opens the folder. The text has no place on the desktop form.
    QCoro::Task<> shareFiles(QStringList paths, QString text) override;
};

} // namespace plugins
