#include "features/chat/data/services/chat_services.h"

#include "features/chat/data/services/chat_repositories.h"

namespace zt {

std::unique_ptr<ChatActivityService> ChatActivityService::of(ChatService&) {
    return std::make_unique<ChatActivityService>();
}

HttpChatFoldersApi::HttpChatFoldersApi(HttpService&, QString profileBase, QString path, QString listKey)
    : profileBase_(std::move(profileBase)), path_(std::move(path)), listKey_(std::move(listKey)) {}

ChatFoldersService::ChatFoldersService(std::unique_ptr<HttpChatFoldersApi> api, prefs::Preferences&)
    : api_(std::move(api)) {}

ChatFoldersService::~ChatFoldersService() = default;

ChatMuteService::ChatMuteService(std::unique_ptr<HttpChatMuteApi> api, prefs::Preferences&, QObject* parent)
    : QObject(parent), api_(std::move(api)) {}

ChatMuteService::~ChatMuteService() = default;

ChatPlacesService::ChatPlacesService(std::unique_ptr<HttpChatPlacesApi> api, prefs::Preferences&)
    : api_(std::move(api)) {}

ChatPlacesService::~ChatPlacesService() = default;

TranslationService::TranslationService(std::unique_ptr<HttpTranslationApi> api, prefs::Preferences&)
    : api_(std::move(api)) {}

TranslationService::~TranslationService() = default;

IncomingJoinRequestsService::IncomingJoinRequestsService(std::unique_ptr<ChatServiceJoinRequestsApi> api,
                                                         QObject* parent)
    : QObject(parent), api_(std::move(api)) {}

IncomingJoinRequestsService::~IncomingJoinRequestsService() = default;

ChatSettingsSync::ChatSettingsSync(WebSocketService& events, ChatGetter getChat, InterestTest interested,
                                   Apply apply, QObject* parent)
    : QObject(parent),
      events_(events),
      getChat_(std::move(getChat)),
      interested_(std::move(interested)),
      apply_(std::move(apply)) {}

ChatSettingsSync::~ChatSettingsSync() = default;

void ChatSettingsSync::start() {
    started_ = true;
}

void ChatSettingsSync::dispose() {
    started_ = false;
}

}  // namespace zt
