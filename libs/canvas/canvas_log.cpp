/*
 * Defines the logging category the canvas code reports its failures to.
 */
#include "libs/canvas/canvas_log.h"

namespace zt::canvas {
Q_LOGGING_CATEGORY(lcCanvas, "zt.canvas")
}  // namespace zt::canvas
