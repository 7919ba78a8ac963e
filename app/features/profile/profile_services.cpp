#include "features/profile/profile_services.h"

namespace zt {

AppLockPrivacy::AppLockPrivacy(AppLock&, LocaleRefresh refreshLocale)
    : refreshLocale_(std::move(refreshLocale)) {}

RatingPrompt::RatingPrompt(prefs::Preferences&, std::unique_ptr<HttpRatingAskedApi> api)
    : api_(std::move(api)) {}

RatingPrompt::~RatingPrompt() = default;

}  // namespace zt
