/*
 * Defines the one category object that users of the header share.
 */
#include "libs/async/async_log.h"

namespace zt::async {

Q_LOGGING_CATEGORY(lcAsync, "zt.async")

}  // namespace zt::async
