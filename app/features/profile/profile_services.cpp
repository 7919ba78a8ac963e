#include "features/profile/profile_services.h"

#include "libs/dotenv/dotenv.h"

namespace zt {

AppLock::AppLock(bool, prefs::Preferences&, bool supported, QObject* parent)
    : QObject(parent), supported_(supported) {}

void AppLock::sessionKnown(bool known) {
    if (!known) {
        release();
    }
}

void AppLock::whenUnlocked(Action action) {
    if (!action) {
        return;
    }
    if (!locked_) {
        action();
        return;
    }
    waiting_.append(std::move(action));
    while (waiting_.size() > kMaxWaiting) {
        waiting_.removeFirst();
    }
}

void AppLock::release() {
    const bool was = locked_;
    locked_ = false;
    if (was) {
        Q_EMIT lockedChanged(false);
    }
    const QList<Action> waiting = std::exchange(waiting_, {});
    for (const Action& action : waiting) {
        action();
    }
}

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
