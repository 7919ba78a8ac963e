#include "features/chat/media/chat_media_services.h"

namespace zt {

ChatSounds::ChatSounds(ChatTest isMuted, ChatTest isViewingChat, std::unique_ptr<ChatSoundPlayer> player,
                       prefs::Preferences&, QObject* parent)
    : QObject(parent),
      isMuted_(std::move(isMuted)),
      isViewingChat_(std::move(isViewingChat)),
      player_(std::move(player)) {}

ChatSounds::~ChatSounds() = default;

void ChatSounds::listen(OutboxService&, WebSocketService&) {}

}  // namespace zt
