// The event loop of hosts without a message loop of their own (UiRunEventLoop, UiQuitEventLoop).
#pragma once

namespace engine {

// Runs Qt's loop until quitEventLoop; at once with the code of a quit asked while none ran.
int runEventLoop();
// Ends the running loop with `code`. Asked while none runs, the next runEventLoop returns
// `code` at once, and a host running its own native loop is told to end it.
void quitEventLoop(int code);

} // namespace engine
