#pragma once
// The logging category of the user-pool client ("zt.cognito"). Lines name operations and outcomes, never
// a token, a password, a code or a request body.

#include <QLoggingCategory>

namespace zt::cognito {

Q_DECLARE_LOGGING_CATEGORY(lcCognito)

}  // namespace zt::cognito
