/*
 * Forwards each call to the push service and awaits it, so the caller's task ends only after the
 * service's task has.
 */
#include "features/notifications/data/push_notification_repository.h"

#include "core/services/push_notification_service.h"

namespace zt {

QCoro::Task<void> PushNotificationRepositoryImpl::registerDevice(QString userId) {
    if (service_) {
        co_await service_->registerDevice(userId);
    }
}

QCoro::Task<void> PushNotificationRepositoryImpl::unregisterDevice() {
    if (service_) {
        co_await service_->unregisterDevice();
    }
}

}  // namespace zt
