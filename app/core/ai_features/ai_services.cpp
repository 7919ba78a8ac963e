#include "core/ai_features/ai_services.h"

namespace zt {

namespace {
AiRegion* currentRegion = nullptr;
}  // namespace

ContentFilterService::ContentFilterService(std::unique_ptr<HttpContentFilterApi> api)
    : api_(std::move(api)) {}

ContentFilterService::~ContentFilterService() = default;

QCoro::Task<void> ContentFilterService::init() {
    co_return;
}

AiRegion& AiRegion::current() {
    if (currentRegion) {
        return *currentRegion;
    }
    static AiRegion open;
    return open;
}

AiRegion::~AiRegion() {
    if (currentRegion == this) {
        currentRegion = nullptr;
    }
}

void AiRegion::setCurrent(AiRegion* region) {
    currentRegion = region;
}

QCoro::Task<void> AiRegion::check() {
    co_return;
}

AiFeaturesService::AiFeaturesService(std::unique_ptr<HttpAiPreferencesApi> api, prefs::Preferences&,
                                     BoolNotifier&)
    : api_(std::move(api)) {}

AiFeaturesService::~AiFeaturesService() = default;

QCoro::Task<void> ModelSettingsService::load() {
    co_return;
}

AiDraftService::AiDraftService(QString characterBase, QString chatBase, CreditsService&, HttpService&)
    : characterBase_(std::move(characterBase)), chatBase_(std::move(chatBase)) {}

}  // namespace zt
