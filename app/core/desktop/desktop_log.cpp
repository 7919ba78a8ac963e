/*
 * Defines the lcDesktop logging category under the name "zt.desktop".
 */
#include "core/desktop/desktop_log.h"

namespace zt {
Q_LOGGING_CATEGORY(lcDesktop, "zt.desktop")
}
