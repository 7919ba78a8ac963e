#pragma once
// The logging category of accounts and sign-in ("zt.auth"). Lines say what happened, never a token, a
// password, a code or a secure-storage value.

#include <QLoggingCategory>

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

}  // namespace zt
