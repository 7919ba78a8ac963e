#pragma once
// The chat-media services the shell starts, wires and resets: protected media, the image warm-up
// and the chat sounds.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/connection/app_returns.h"
#include "core/images/protected_media.h"
#include "core/models/websocket_message_payload.h"
#include "core/services/image_warmup_service.h"
#include "core/services/outbox_entry.h"
#include "core/services/protected_cache_manager.h"
#include "core/utils/bool_notifier.h"
#include "features/chat/domain/message.h"
#include "features/chat/voice/chat_sound_owner.h"
#include "libs/media/audio_player.h"

namespace zt::prefs {
class Preferences;
}

namespace zt::async {
class Clock;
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

enum class ChatSound { receive, send };
// "receive", "send".
QString chatSoundName(ChatSound sound);
// The asset below the application's "assets/" folder: "sounds/chat_receive.wav", "sounds/chat_send.wav".
QString chatSoundAsset(ChatSound sound);

// Plays one chat sound; a failure reaches the caller.
class ChatSoundPlayer {
public:
    virtual ~ChatSoundPlayer();
    virtual QCoro::Task<void> play(ChatSound sound) = 0;
};

// One short-sound player per sound ("chat_sound_receive", "chat_sound_send"), made on first use and
// kept; a player that failed is dropped and the next play of that sound builds a fresh one.
class AudioPlayersChatSoundPlayer final : public ChatSoundPlayer {
public:
    using Factory = std::function<std::unique_ptr<media::SoundPlayer>(const QString& playerId)>;

    explicit AudioPlayersChatSoundPlayer(Factory factory = {}, bool useContext = false);
    ~AudioPlayersChatSoundPlayer() override;

    QCoro::Task<void> play(ChatSound sound) override;
    // The chat sounds' audio context (switched only where the platform has one).
    static AudioContext context();
    // What a player made without a factory of its own plays through: a sound effect (tests swap it).
    static Factory& defaultFactory();

private:
    std::shared_ptr<media::SoundPlayer> playerFor(ChatSound sound);

    Factory factory_;
    bool useContext_;
    std::map<ChatSound, std::shared_ptr<media::SoundPlayer>> players_;
};

struct ChatSoundsOptions {
    std::function<bool()> appInFront;  // default: the app's lifecycle is unknown or resumed
    std::function<bool()> audioBusy;   // default: capture count, voice and video playback
    async::Clock* clock = nullptr;     // default: the default clock
    bool available = true;
};

// When the chat sounds play: the send sound for the first send of one of the user's messages, the
// receive sound for somebody else's new message in the chat on screen. Silent while switched off
// for the account ("chat_sounds." + account id, missing = on), while the application is not in
// front (only a resumed window counts: an unfocused or tray-hidden one stays silent), while audio is
// busy (a record strip or camera open, a voice clip or video playing), for the user's own and system
// messages, muted or other chats, a message heard before, and within 1.5 s of the last receive sound.
// UI thread only.
class ChatSounds : public QObject {
    Q_OBJECT
public:
    using ChatTest = std::function<bool(const QString& chatId)>;

    using Options = ChatSoundsOptions;

    static constexpr int kMaxIds = 500;
    static constexpr qint64 kReceiveGapUs = 1'500'000;

    ChatSounds(ChatTest isMuted, ChatTest isViewingChat, std::unique_ptr<ChatSoundPlayer> player,
               prefs::Preferences&, Options options = {}, QObject* parent = nullptr);
    ~ChatSounds() override;

    // Plays the send and receive sounds from the outbox's first sends and the realtime events.
    void listen(OutboxService& outbox, WebSocketService& responses);
    bool sent(const OutboxEntry& entry);
    bool heard(const WebSocketMessagePayload& message);
    // Loads the account's sound switch.
    void signedIn(const QString& accountId);
    void reset();
    QCoro::Task<void> setEnabled(bool value);
    static QString prefsKey(const QString& accountId);

    BoolNotifier& enabled() { return *enabled_; }
    bool available() const { return options_.available; }
    std::optional<QString> account() const { return account_; }

private:
    bool mayPlay() const;
    void play(ChatSound sound);
    static bool addTrimmed(QStringList& order, QSet<QString>& set, const QString& id);

    ChatTest isMuted_;
    ChatTest isViewingChat_;
    std::unique_ptr<ChatSoundPlayer> player_;
    prefs::Preferences& preferences_;
    Options options_;
    async::Clock& clock_;
    BoolNotifier* enabled_;
    std::optional<QString> account_;
    std::optional<qint64> lastReceiveMs_;
    QStringList sentOrder_;
    QSet<QString> sentIds_;
    QStringList heardOrder_;
    QSet<QString> heardIds_;
};

// The application's lifecycle as the root last saw it (none before the window is followed). The
// chat sounds read it to stay silent unless the window is active.
std::optional<AppLifecycleState>& appLifecycleNow();
// Whether a chat video is heard now (the video player sets it; false until there is one).
std::function<bool()>& chatVideoPlaying();

}  // namespace zt
