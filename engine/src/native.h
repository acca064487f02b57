// What the engine needs from the operating system outside Qt.
#pragma once

namespace engine::native {

// DPI of a monitor handle; 0 when the system cannot tell.
unsigned int monitorDpi(void *monitor);

} // namespace engine::native
