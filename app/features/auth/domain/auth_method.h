#pragma once
// How a user signed up or in, as the analytics events report it.

#include <QString>

namespace zt {

enum class AuthMethod { apple, email, google, huawei };

// The "method" parameter of the sign-in analytics events ("apple", "email", "google", "huawei").
QString methodName(AuthMethod method);

}  // namespace zt
