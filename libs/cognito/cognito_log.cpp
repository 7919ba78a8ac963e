/*
 * Defines the logging category under the name that filter rules match.
 */
#include "libs/cognito/cognito_log.h"

namespace zt::cognito {

Q_LOGGING_CATEGORY(lcCognito, "zt.cognito")

}  // namespace zt::cognito
