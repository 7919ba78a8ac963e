#include "features/shop/commerce_services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "core/models/websocket_response.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_service.h"
#include "core/services/http_service.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {
AdsAvailability* publishedAvailability = nullptr;
}  // namespace

PetalAdsPlatform::PetalAdsPlatform(Hms&, UserIdSupplier userId, UnderAgeTest underAge)
    : userId_(std::move(userId)), underAge_(std::move(underAge)) {}

PetalAds::PetalAds(QString unitId, std::unique_ptr<PetalAdsPlatform> platform)
    : unitId_(std::move(unitId)), platform_(std::move(platform)) {}

PetalAds::~PetalAds() = default;

QCoro::Task<void> PetalAds::prepare() {
    co_return;
}

AdsAvailability::AdsAvailability(GoogleServices& google, BoolNotifier& huaweiAvailable, QObject* parent)
    : QObject(parent), google_(google), huaweiAvailable_(huaweiAvailable) {
    QObject::connect(&google_, &GoogleServices::usableChanged, this, &AdsAvailability::evaluate);
    QObject::connect(&huaweiAvailable_, &BoolNotifier::valueChanged, this, &AdsAvailability::evaluate);
    evaluate();
}

AdsAvailability::~AdsAvailability() {
    if (publishedAvailability == this) {
        publishedAvailability = nullptr;
    }
}

void AdsAvailability::setPublished(AdsAvailability* instance) {
    publishedAvailability = instance;
}

bool AdsAvailability::offeredNow() {
    return publishedAvailability && publishedAvailability->offered_.value();
}

void AdsAvailability::evaluate() {
    // No ad back end is started on the desktop, so nothing is offered whatever the inputs say.
    offered_.setValue(false);
}

ThemeShopService::ThemeShopService(ThemeCatalog catalog, CreditsService&, HttpService&, prefs::Preferences&,
                                   ThemeCubit&, QObject* parent)
    : QObject(parent), catalog_(std::move(catalog)) {}

bool ThemeShopService::isOwned(const QString& themeId) const {
    const ThemeSpec* spec = catalog_.byId(themeId);
    if (!spec) {
        return false;
    }
    return spec->isFree() || owned_.contains(themeId);
}

QCoro::Task<void> ThemeShopService::reconcile() {
    co_return;
}

void ThemeShopService::signedOut() {
    if (owned_.isEmpty()) {
        return;
    }
    owned_.clear();
    Q_EMIT ownedThemesChanged();
}

std::optional<QString> AdRewardService::currentUserIdOf(AuthService&) {
    return std::nullopt;
}

QCoro::Task<void> AdRewardService::initialize() {
    co_return;
}

QCoro::Task<std::optional<qint64>> AdRewardService::showAd() {
    lastFailure_ = AdRewardFailure::unavailable;
    co_return std::nullopt;
}

}  // namespace zt
