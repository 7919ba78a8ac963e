#include "features/profile/profile_services.h"

#include "libs/dotenv/dotenv.h"

namespace zt {

AppLockPrivacy::AppLockPrivacy(AppLock&, LocaleRefresh refreshLocale)
    : refreshLocale_(std::move(refreshLocale)) {}

ProfileService::ProfileService(BalanceRefresher refreshBalance, HttpService&)
    : refreshBalance_(std::move(refreshBalance)) {}

QString ProfileService::baseUrl() const {
    return dotenv::env().get(QStringLiteral("PROFILE_API_URL"), QString());
}

QCoro::Task<void> ProfileService::sendAppleAdsToken(QString) {
    co_return;
}

QCoro::Task<bool> ProfileService::updateLocale(QString) {
    co_return false;
}

TermsGate::TermsGate(std::unique_ptr<HttpTermsApi> api) : api_(std::move(api)) {}

TermsGate::~TermsGate() = default;

QCoro::Task<void> TermsGate::signedIn(QString) {
    co_return;
}

RatingPrompt::RatingPrompt(prefs::Preferences&, std::unique_ptr<HttpRatingAskedApi> api)
    : api_(std::move(api)) {}

RatingPrompt::~RatingPrompt() = default;

}  // namespace zt
