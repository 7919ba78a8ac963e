#include "features/notifications/data/push_notification_repository.h"

namespace zt {

QCoro::Task<void> PushNotificationRepositoryImpl::registerDevice(QString userId) {
    Q_UNUSED(userId);
    co_return;
}

QCoro::Task<void> PushNotificationRepositoryImpl::unregisterDevice() {
    co_return;
}

}  // namespace zt
