// Opening addresses in the system's browser, dialler or mail client.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopBrowserOpen final : public platform::BrowserOpen
{
public:
    QCoro::Task<bool> openUrl(QUrl url) override;
    // Only web, telephone and mail addresses leave the app; anything else (file:, custom
    // schemes, scripts) could start local programs.
    static bool isAllowed(const QUrl &url);
};

} // namespace plugins
