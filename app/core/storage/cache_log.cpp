/*
 * Defines once the logging category that its header only declares.
 */
#include "core/storage/cache_log.h"

namespace zt {
Q_LOGGING_CATEGORY(lcCache, "zt.cache")
}
