/*
 * Answers with a constant and never waits for anything.
 */
#include "core/platform/app_platform.h"

namespace zt {

QCoro::Task<bool> isGoogleTestDevice() {
    co_return false;
}

}  // namespace zt
