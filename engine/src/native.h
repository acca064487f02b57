// What the engine needs from the operating system outside Qt.
#pragma once

namespace engine::native {

// DPI of a monitor handle; 0 when the system cannot tell.
unsigned int monitorDpi(void *monitor);

// Asks a host's own message loop to end with `code` (Windows: WM_QUIT); nothing elsewhere.
void quitHostLoop(int code);

} // namespace engine::native
