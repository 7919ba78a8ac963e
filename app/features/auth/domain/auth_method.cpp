/*
 * Maps each sign-in method to the fixed text that analytics events carry.
 */
#include "features/auth/domain/auth_method.h"

namespace zt {

QString methodName(AuthMethod method) {
    switch (method) {
        case AuthMethod::apple:
            return QStringLiteral("apple");
        case AuthMethod::google:
            return QStringLiteral("google");
        case AuthMethod::huawei:
            return QStringLiteral("huawei");
        case AuthMethod::email:
            // Leaves the switch for the final return, which also answers for a value outside the
            // enumeration.
            break;
    }
    return QStringLiteral("email");
}

}  // namespace zt
