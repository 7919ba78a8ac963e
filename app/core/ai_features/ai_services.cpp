#include "core/ai_features/ai_services.h"

namespace zt {

QCoro::Task<void> ModelSettingsService::load() {
    co_return;
}

AiDraftService::AiDraftService(QString characterBase, QString chatBase, CreditsService&, HttpService&)
    : characterBase_(std::move(characterBase)), chatBase_(std::move(chatBase)) {}

}  // namespace zt
