#pragma once
// Fixed facts about the platform this build runs on.

#include <qcoro/qcorotask.h>

namespace zt {

struct AppPlatform {
    // Google sign-in goes through the browser hand-off on the desktop.
    static constexpr bool hasNativeGoogleSignIn = false;
};

// Whether this device is one of Google's test devices; never on the desktop, so the install
// funnel always runs.
QCoro::Task<bool> isGoogleTestDevice();

}  // namespace zt
