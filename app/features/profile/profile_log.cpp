/*
 * Defines the category object that the header only declares.
 */
#include "features/profile/profile_log.h"

namespace zt {

Q_LOGGING_CATEGORY(lcProfile, "zt.profile")

}  // namespace zt
