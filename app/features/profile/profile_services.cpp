#include "features/profile/profile_services.h"

#include "core/app_lock/app_lock.h"

namespace zt {

AppLockPrivacy::AppLockPrivacy(AppLock& lock, LocaleRefresh refreshLocale)
    : lock_(lock), refreshLocale_(std::move(refreshLocale)), context_(std::make_unique<QObject>()) {}

AppLockPrivacy::~AppLockPrivacy() = default;

void AppLockPrivacy::start() {
    if (!started_) {
        QObject::connect(&lock_, &AppLock::changed, context_.get(), [this] { sync(); });
    }
    started_ = true;
    sync();
}

void AppLockPrivacy::sync() {
    const bool protecting = lock_.protecting();
    if (applied_ == protecting) {
        return;
    }
    const bool first = !applied_.has_value();
    applied_ = protecting;
    if (!first && refreshLocale_) {
        refreshLocale_();
    }
}

RatingPrompt::RatingPrompt(prefs::Preferences&, std::unique_ptr<HttpRatingAskedApi> api)
    : api_(std::move(api)) {}

RatingPrompt::~RatingPrompt() = default;

}  // namespace zt
