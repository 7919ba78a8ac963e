#pragma once
// The logging category of the profile side ("zt.profile"): the profile service, bug reports, the terms
// gate, the profile update listener and the app lock. Failure lines name the operation and its status;
// never a password, a token or a pre-signed address.

#include <QLoggingCategory>

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcProfile)

}  // namespace zt
