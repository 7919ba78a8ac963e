#pragma once
// The drawing layer's logging category ("zt.canvas"). Nothing drawn is ever logged, only failures.

#include <QLoggingCategory>

namespace zt::canvas {
Q_DECLARE_LOGGING_CATEGORY(lcCanvas)
}  // namespace zt::canvas
