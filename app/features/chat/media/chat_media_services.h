#pragma once
// The chat-media services the shell starts, wires and resets: protected media, the image warm-up
// and the chat sounds. Until the chat-media layer fills them in they keep nothing and play nothing.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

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

// The keys and addresses of protected chat media: pictures whose cache key is protected stay in the
// long-lived protected image cache. One set for the process, kept under "protected_media_keys".
class ProtectedMedia {
public:
    static constexpr const char* kKeysPreference = "protected_media_keys";

    ProtectedMedia() = delete;
    // Reads the saved keys; later changes are saved to `preferences`, which must outlive their use.
    static void load(prefs::Preferences& preferences);
    // Adds a cache key; saves the set when the key was new. Answers whether it was new.
    static bool addKey(const QString& key);
    static bool isProtected(const QString& key);
    // Empties and saves the protected key and address sets.
    static void clear();
};

// The cache of protected chat media files.
class ProtectedCacheManager {
public:
    static ProtectedCacheManager& instance();
    // Deletes its files.
    QCoro::Task<void> emptyCache();

private:
    ProtectedCacheManager() = default;
};

class ImageWarmupService {
public:
    ImageWarmupService(CharacterCacheDataSource&, ChatCacheDataSource&, EmojiService&, MediaService&,
                       MessageCacheDataSource&, double logicalScreenWidth, ChatParticipantCacheDataSource&)
        : logicalScreenWidth_(logicalScreenWidth) {}

    double logicalScreenWidth() const { return logicalScreenWidth_; }
    // Pre-decodes the pictures the first screens show.
    QCoro::Task<void> warmStartup();
    // Queues the chat's backdrops, its people's and characters' pictures and the attachments of its
    // last 40 messages for decoding in the background; returns at once.
    void warmChat(const QString&, const QList<Message>&) {}
    // Drops queued warm-ups and the decoded pictures.
    void reset() {}

private:
    double logicalScreenWidth_;
};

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
