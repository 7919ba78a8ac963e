/*
 * Reads nothing and answers the default values of DeviceFacts.
 */
#include "core/platform/device_signals.h"

namespace zt {

QCoro::Task<DeviceFacts> PlatformDeviceSignals::read() {
    co_return DeviceFacts{};
}

}  // namespace zt
