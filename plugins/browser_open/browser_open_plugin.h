// Opening addresses in the system's browser, dialler or mail client.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopBrowserOpen final : public platform::BrowserOpen
{
public:
    QCoro::Task<bool> openUrl(QUrl url) override;
    // Only web, telephone and mail addresses leave the app, and a local folder (shown by the file
    // manager, as where an export was saved); anything else (a local file, custom schemes,
    // scripts) could start local programs.
    static bool isAllowed(const QUrl &url);
};

} // namespace plugins
