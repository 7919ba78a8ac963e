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

CreditsService::CreditsService(HttpService& http, prefs::Preferences& preferences,
                               std::optional<QString> baseUrl, QObject* parent)
    : QObject(parent),
      http_(http),
      preferences_(preferences),
      baseUrl_(std::move(baseUrl)),
      balance_(preferences.getInt(kBalanceKey)) {}

QString CreditsService::baseUrl() const {
    if (baseUrl_) {
        return *baseUrl_;
    }
    try {
        return dotenv::env().get(QStringLiteral("CREDITS_API_URL"), QString());
    } catch (const std::exception&) {
        return {};
    }
}

void CreditsService::applyBalance(qint64 balance) {
    const bool changed = balance_ != balance;
    balance_ = balance;
    preferences_.setInt(kBalanceKey, balance);
    if (changed) {
        Q_EMIT balanceChanged(balance);
    }
}

QCoro::Task<std::optional<qint64>> CreditsService::getBalance() {
    const QString base = baseUrl();
    if (base.isEmpty()) {
        co_return 0;
    }
    QPointer<CreditsService> self(this);
    try {
        const HttpResponse response = co_await http_.get(base + QStringLiteral("/balance"));
        if (!self) {
            co_return std::nullopt;
        }
        const QJsonValue balance =
            QJsonDocument::fromJson(response.body.toUtf8()).object().value(QStringLiteral("balance"));
        if (response.statusCode == 200 && balance.isDouble()) {
            applyBalance(qint64(balance.toDouble()));
        }
    } catch (const std::exception&) {
        // The last known balance stands.
    }
    if (!self) {
        co_return std::nullopt;
    }
    const qint64 known = balance_.value_or(0);
    co_return known;
}

QCoro::Task<void> RewardsService::onCreditsChanged(CreditsChangedResponse) {
    co_return;
}

QCoro::Task<void> RewardsService::readInstallReferrer() {
    co_return;
}

QCoro::Task<void> RewardsService::pairDevice(QString) {
    co_return;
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

QCoro::Task<void> IapService::initialize() {
    co_return;
}

std::optional<QString> AdRewardService::currentUserIdOf(AuthService&) {
    return std::nullopt;
}

QCoro::Task<void> AdRewardService::initialize() {
    co_return;
}

}  // namespace zt
