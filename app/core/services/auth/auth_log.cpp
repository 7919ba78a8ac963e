/*
 * Defines the one logging category object that the header declares.
 */
#include "core/services/auth/auth_log.h"

namespace zt {

Q_LOGGING_CATEGORY(lcAuth, "zt.auth")

}  // namespace zt
