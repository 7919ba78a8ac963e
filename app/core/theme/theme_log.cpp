/*
 * Defines the "zt.theme" logging category, the name that logging filter rules match.
 */
#include "core/theme/theme_log.h"

namespace zt {
Q_LOGGING_CATEGORY(lcTheme, "zt.theme")
}
