// Application links on the desktop: addresses given on the command line.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopAppLinks final : public platform::AppLinks
{
public:
    explicit DesktopAppLinks(const QStringList &arguments);
    std::optional<QUrl> initialLink() const override { return m_initial; }
    // A link arriving while the app runs (for example from a second start).
    void receive(const QUrl &link) { emit linkReceived(link); }

    // Whether a command-line argument is a link: an absolute address such as
    // "korvani://join?code=..." or "https://...".
    static bool isLink(const QString &argument);

private:
    std::optional<QUrl> m_initial;
};

} // namespace plugins
