#include "features/chat/data/services/chat_services.h"

#include "features/chat/data/services/chat_repositories.h"

namespace zt {

TranslationService::TranslationService(std::unique_ptr<HttpTranslationApi> api, prefs::Preferences&)
    : api_(std::move(api)) {}

TranslationService::~TranslationService() = default;

}  // namespace zt
