#pragma once
// The host program: opens the main window around the engine and runs the event loop.

#include <QByteArray>

class QWidget;

namespace zt::host {

// Test hook: when this environment variable is set, the host quits (exit code 0) right after it has
// shown its window, so a test can check that the window opens.
inline constexpr char kQuitAfterShowVariable[] = "ZANTUX_QUIT_AFTER_SHOW";

// Measuring hook: when this environment variable is set, the host prints one line on standard output
// the moment its window is revealed (after the first frame): "shown rss_kb=<resident memory in KiB>".
// The start-up benchmark times the process to that line.
inline constexpr char kReportShownVariable[] = "ZANTUX_REPORT_SHOWN";

// Test hook: when this environment variable names a file, the host writes into it, whenever it changes
// (looked at five times a second, so the start-up benchmark under wine reads its screens closely), what its
// window shows, one item a line, positions in screen pixels:
//   screen <name>            a screen on view (a widget whose class name ends in "Screen", not
//                            under another page)
//   field <x> <y> <w> <h> <placeholder>   a shown text field
//   check <x> <y> <w> <h> <0|1>           a shown check box, and whether it is ticked
//   text <x> <y> <text>      a text drawn in the window (ShownTexts), at the start of its baseline
// The Windows check drives the program through its real window with keys and clicks and reads this.
inline constexpr char kReportScreenVariable[] = "ZANTUX_REPORT_SCREEN";

// What `window` shows now, as the lines above (empty while it is hidden).
QByteArray screenReport(QWidget& window);

// Returns the exit code: 0 after a normal run, 1 when the main window cannot be opened.
int runHost(int argc, char** argv);

}  // namespace zt::host
