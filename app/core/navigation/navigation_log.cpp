/*
 * Defines the zt.navigation logging category that the navigator's messages go to.
 */
#include "core/navigation/navigation_log.h"

namespace zt {
Q_LOGGING_CATEGORY(lcNavigation, "zt.navigation")
}
