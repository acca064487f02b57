#include "host_window_state.h"

namespace engine {

namespace {

// The Win32 values, spelled out so that every build of the engine reads the same messages.
constexpr UiMessage kWmSize = 0x0005;
constexpr UiMessage kWmActivate = 0x0006;
constexpr UiMessage kWmShowWindow = 0x0018;
constexpr UiMessage kWmActivateApp = 0x001C;
constexpr UiWParam kSizeRestored = 0;
constexpr UiWParam kSizeMinimized = 1;
constexpr UiWParam kSizeMaximized = 2;
constexpr UiWParam kWaInactive = 0;

#if defined(_WIN32)
static_assert(kWmSize == WM_SIZE && kWmActivate == WM_ACTIVATE && kWmShowWindow == WM_SHOWWINDOW &&
              kWmActivateApp == WM_ACTIVATEAPP);
static_assert(kSizeRestored == SIZE_RESTORED && kSizeMinimized == SIZE_MINIMIZED &&
              kSizeMaximized == SIZE_MAXIMIZED && kWaInactive == WA_INACTIVE);
#endif

UiWParam lowWord(UiWParam value)
{
    return value & 0xFFFF;
}

UiWParam highWord(UiWParam value)
{
    return (value >> 16) & 0xFFFF;
}

} // namespace

bool HostWindowState::apply(UiMessage message, UiWParam wparam, UiLParam)
{
    const Qt::ApplicationState before = state();
    switch (message) {
    case kWmSize:
        // SIZE_MAXSHOW and SIZE_MAXHIDE tell of other windows.
        if (wparam == kSizeMinimized)
            m_minimised = true;
        else if (wparam == kSizeRestored || wparam == kSizeMaximized)
            m_minimised = false;
        break;
    case kWmActivate:
        m_active = lowWord(wparam) != kWaInactive;
        // The high word tells whether the window is minimised as it is (de)activated.
        m_minimised = highWord(wparam) != 0;
        break;
    case kWmActivateApp:
        m_active = wparam != 0;
        break;
    case kWmShowWindow:
        m_hidden = wparam == 0;
        break;
    default:
        break;
    }
    return state() != before;
}

Qt::ApplicationState HostWindowState::state() const
{
    if (m_minimised || m_hidden)
        return Qt::ApplicationHidden;
    return m_active ? Qt::ApplicationActive : Qt::ApplicationInactive;
}

} // namespace engine
