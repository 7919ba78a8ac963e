#pragma once
// The host program: opens the main window around the engine and runs the event loop.

namespace zt::host {

// Test hook: when this environment variable is set, the host quits (exit code 0) right after it has
// shown its window, so a test can check that the window opens.
inline constexpr char kQuitAfterShowVariable[] = "ZANTUX_QUIT_AFTER_SHOW";

// Measuring hook: when this environment variable is set, the host prints one line on standard output
// the moment its window is revealed (after the first frame): "shown rss_kb=<resident memory in KiB>".
// The start-up benchmark times the process to that line.
inline constexpr char kReportShownVariable[] = "ZANTUX_REPORT_SHOWN";

// Returns the exit code: 0 after a normal run, 1 when the main window cannot be opened.
int runHost(int argc, char** argv);

}  // namespace zt::host
