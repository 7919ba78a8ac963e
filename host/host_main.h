#pragma once
// The host program: opens the main window around the engine and runs the event loop.

namespace zt::host {

// Test hook: when this environment variable is set, the host quits (exit code 0) right after it has
// shown its window, so a test can check that the window opens.
inline constexpr char kQuitAfterShowVariable[] = "ZANTUX_QUIT_AFTER_SHOW";

// Returns the exit code: 0 after a normal run, 1 when the main window cannot be opened.
int runHost(int argc, char** argv);

}  // namespace zt::host
