/*
 * Asks the system for its client-area animation flag on each call, so a changed setting shows at
 * the next call.
 */
#include "host/win32/motion_win32.h"

#include "host/win32/win32_api.h"

#ifndef SPI_GETCLIENTAREAANIMATION
#define SPI_GETCLIENTAREAANIMATION 0x1042
#endif

namespace zt::host::win32 {

bool ClientAreaAnimationsOff() {
    BOOL enabled = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) {
        return false;
    }
    return enabled == FALSE;
}

}  // namespace zt::host::win32
