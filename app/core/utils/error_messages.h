#pragma once
// The sentence the sign-in, sign-up and verification screens show for an account failure.

#include <QString>

namespace zt {

// `text`: the failure's text from the account service. Always answers a sentence (the generic
// one for texts that match no rule).
QString getUserFriendlyErrorMessage(const QString& text);

}  // namespace zt
