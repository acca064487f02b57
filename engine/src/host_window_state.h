// The application state that the host's top-level window messages tell.
#pragma once

#include "korvani/engine.h"

#include <Qt>

namespace engine {

// Follows the size, show and activation messages of the host's window: minimised or hidden is
// Qt::ApplicationHidden (put away), shown without the focus Qt::ApplicationInactive (still on
// screen), otherwise Qt::ApplicationActive. A window not shown yet is starting, not away.
class HostWindowState
{
public:
    // Reads one message; true when the state changed. Other messages change nothing.
    bool apply(UiMessage message, UiWParam wparam, UiLParam lparam);
    Qt::ApplicationState state() const;

private:
    bool m_minimised = false;
    bool m_hidden = false;
    bool m_active = true;
};

} // namespace engine
