#include "core/notifications/notification_services.h"

namespace zt {

PushNotificationService::PushNotificationService(HttpService&, QObject* parent) : QObject(parent) {}

QCoro::Task<void> PushNotificationService::initialize() {
    co_return;
}

QCoro::Task<void> PushNotificationService::refreshLocale() {
    co_return;
}

}  // namespace zt
