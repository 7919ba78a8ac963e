#include "core/notifications/notification_services.h"

#include "features/chat/presentation/badges/unread_badges.h"

namespace zt {

namespace {

class NoBadge final : public IconBadgeTarget {
public:
    void setCount(int) override {}
};

}  // namespace

NotificationSettingsService::NotificationSettingsService(std::unique_ptr<HttpNotificationSettingsApi> api,
                                                         prefs::Preferences&)
    : api_(std::move(api)) {}

NotificationSettingsService::~NotificationSettingsService() = default;

PushNotificationService::PushNotificationService(HttpService&, QObject* parent) : QObject(parent) {}

QCoro::Task<void> PushNotificationService::initialize() {
    co_return;
}

QCoro::Task<void> PushNotificationService::refreshLocale() {
    co_return;
}

IconBadgeTarget::~IconBadgeTarget() = default;

std::unique_ptr<IconBadgeTarget> IconBadgeTarget::forPlatform() {
    return std::make_unique<NoBadge>();
}

AppIconBadge::AppIconBadge(UnreadSources&, CurrentCount current, std::unique_ptr<IconBadgeTarget> target)
    : current_(std::move(current)), target_(std::move(target)) {}

AppIconBadge::~AppIconBadge() = default;

}  // namespace zt
