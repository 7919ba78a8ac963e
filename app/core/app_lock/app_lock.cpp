#include "core/app_lock/app_lock.h"

#include "libs/locator/locator.h"

namespace zt {

AppLock* AppLock::registered() {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<AppLock>()) {
        return nullptr;
    }
    return &registry.get<AppLock>();
}

}  // namespace zt
