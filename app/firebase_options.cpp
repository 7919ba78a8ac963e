/*
 * currentPlatform throws on every call, so callers need configuredForThisPlatform, false here,
 * checked beforehand.
 */
#include "firebase_options.h"

namespace zt {

bool DefaultFirebaseOptions::configuredForThisPlatform() {
    return false;
}

FirebaseOptions DefaultFirebaseOptions::currentPlatform() {
    throw UnsupportedError(QStringLiteral("DefaultFirebaseOptions have not been configured for windows."));
}

}  // namespace zt
