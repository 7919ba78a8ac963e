#pragma once
// The chat-media services the shell starts, wires and resets: protected media, the image warm-up
// and the chat sounds. Until the chat-media layer fills them in they keep nothing and play nothing.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/images/protected_media.h"
#include "core/services/image_warmup_service.h"
#include "core/services/protected_cache_manager.h"
#include "features/chat/domain/message.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CharacterCacheDataSource;
class ChatCacheDataSource;
class ChatParticipantCacheDataSource;
class EmojiService;
class MediaService;
class MessageCacheDataSource;
class OutboxService;
class WebSocketService;

// Plays the chat sounds; keeps its own players.
class ChatSoundPlayer {
public:
    ChatSoundPlayer() = default;
};

class ChatSounds : public QObject {
    Q_OBJECT
public:
    using ChatTest = std::function<bool(const QString& chatId)>;

    ChatSounds(ChatTest isMuted, ChatTest isViewingChat, std::unique_ptr<ChatSoundPlayer> player,
               prefs::Preferences&, QObject* parent = nullptr);
    ~ChatSounds() override;

    // Plays the send and receive sounds from the outbox's first sends and the realtime events.
    void listen(OutboxService& outbox, WebSocketService& responses);
    // Loads the account's sound switch.
    void signedIn(const QString&) {}
    void reset() {}

private:
    ChatTest isMuted_;
    ChatTest isViewingChat_;
    std::unique_ptr<ChatSoundPlayer> player_;
};

}  // namespace zt
