/*
 * Decides when a chat sound is due and plays it without holding up the caller. Outbox and socket
 * signals enter through sent and heard, which consult mayPlay and two bounded id memories before
 * play hands a detached task to the sound player. The account, the switch, the last receive time
 * and the id memories are shared state: signedIn must have run before a sound can pass, and reset
 * drops them all. Two function-local statics hold the lifecycle and the video test that the
 * default checks read on each call.
 */
#include "features/chat/media/chat_media_services.h"

#include <QLoggingCategory>
#include <QUrl>

#include "core/errors/app_exception.h"
#include "core/models/websocket_response.h"
#include "core/services/outbox_service.h"
#include "core/services/websocket_service.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_record_bar.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcChatSounds, "zt.chat.sounds")

namespace zt {

// The word also builds the asset path, the player id and the log text, so changing it here moves
// all three.
QString chatSoundName(ChatSound sound) {
    return sound == ChatSound::receive ? QStringLiteral("receive") : QStringLiteral("send");
}

QString chatSoundAsset(ChatSound sound) {
    return QStringLiteral("sounds/chat_") + chatSoundName(sound) + QStringLiteral(".wav");
}

std::optional<AppLifecycleState>& appLifecycleNow() {
    static std::optional<AppLifecycleState> state;
    return state;
}

// Starts as a callable that answers false; other code replaces it by assigning through the
// reference.
std::function<bool()>& chatVideoPlaying() {
    static std::function<bool()> playing = [] { return false; };
    return playing;
}

// --- the player ------------------------------------------------------------------------------------

ChatSoundPlayer::~ChatSoundPlayer() = default;

AudioPlayersChatSoundPlayer::AudioPlayersChatSoundPlayer(Factory factory, bool useContext)
    : factory_(std::move(factory)), useContext_(useContext) {}

// Assigning through this reference affects players built afterwards; those already kept in
// players_ stay as they are.
AudioPlayersChatSoundPlayer::Factory& AudioPlayersChatSoundPlayer::defaultFactory() {
    static Factory factory = [](const QString&) { return std::make_unique<media::QtSoundPlayer>(); };
    return factory;
}

AudioPlayersChatSoundPlayer::~AudioPlayersChatSoundPlayer() = default;

AudioContext AudioPlayersChatSoundPlayer::context() {
    return {QStringLiteral("sounds")};
}

std::shared_ptr<media::SoundPlayer> AudioPlayersChatSoundPlayer::playerFor(ChatSound sound) {
    if (const auto it = players_.find(sound); it != players_.end())
        return it->second;
    // The fallback is chosen at call time, so a swapped default also reaches objects constructed
    // before the swap.
    const Factory& make = factory_ ? factory_ : defaultFactory();
    std::shared_ptr<media::SoundPlayer> player = make(QStringLiteral("chat_sound_") + chatSoundName(sound));
    if (!player)
        throw std::runtime_error("No sound player");
    // Release mode "stop" and the audio context have no meaning here: a sound effect stops at its
    // end, and the desktop's output has no context to set.
    (void)useContext_;
    // For the receive sound this gives qrc:/assets/sounds/chat_receive.wav. The player is stored
    // only after this step, so an exception on the way leaves no half-prepared entry.
    player->setSource(QUrl(QStringLiteral("qrc:/assets/") + chatSoundAsset(sound)));
    players_[sound] = player;
    return player;
}

QCoro::Task<void> AudioPlayersChatSoundPlayer::play(ChatSound sound) {
    ChatAudioSession::forSounds(context());
    try {
        std::shared_ptr<media::SoundPlayer> player = playerFor(sound);
        // From the start, also when the sound is still sounding.
        player->stop();
        player->resume();
    } catch (...) {
        // Harmless when playerFor itself threw, since nothing was stored then.
        players_.erase(sound);
        throw;
    }
    co_return;
}

// --- the sounds ------------------------------------------------------------------------------------

ChatSounds::ChatSounds(ChatTest isMuted, ChatTest isViewingChat, std::unique_ptr<ChatSoundPlayer> player,
                       prefs::Preferences& preferences, Options options, QObject* parent)
    : QObject(parent),
      isMuted_(std::move(isMuted)),
      isViewingChat_(std::move(isViewingChat)),
      player_(std::move(player)),
      preferences_(preferences),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : async::defaultClock()),
      enabled_(new BoolNotifier(true, this)) {
    // Both tests are filled in when the caller left them empty, so mayPlay can call them without
    // checking.
    if (!options_.appInFront) {
        options_.appInFront = [] {
            const std::optional<AppLifecycleState>& state = appLifecycleNow();
            return !state || *state == AppLifecycleState::resumed;
        };
    }
    if (!options_.audioBusy) {
        options_.audioBusy = [] {
            // The video test is checked for being set first, because calling an empty
            // std::function throws.
            return VoiceRecordBar::captureCount() > 0 || VoicePlayback::instance().playing() ||
                   (chatVideoPlaying() && chatVideoPlaying()());
        };
    }
}

ChatSounds::~ChatSounds() = default;

void ChatSounds::listen(OutboxService& outbox, WebSocketService& responses) {
    // Both connections have this object as their context, so they end when it is destroyed.
    QObject::connect(&outbox, &OutboxService::firstSend, this,
                     [this](const OutboxEntry& entry) { sent(entry); });
    QObject::connect(&responses, &WebSocketService::responses, this,
                     [this](const WebSocketResponsePtr& response) {
                         if (const auto* added = response ? response->as<NewMessageResponse>() : nullptr)
                             heard(added->message);
                     });
}

QString ChatSounds::prefsKey(const QString& accountId) {
    return prefs::key(u"chat_sounds.", accountId);
}

// A true result guarantees that account_ is set; heard relies on that when it dereferences it.
bool ChatSounds::mayPlay() const {
    return options_.available && account_ && enabled_->value() && options_.appInFront() &&
           !options_.audioBusy();
}

// The set answers whether an id is known and the list keeps arrival order, so both must change
// together. A known id returns false and keeps its old place. When a 501st id arrives, the oldest
// leaves both, which brings them back to 500.
bool ChatSounds::addTrimmed(QStringList& order, QSet<QString>& set, const QString& id) {
    if (set.contains(id))
        return false;
    set.insert(id);
    order.append(id);
    while (order.size() > kMaxIds)
        set.remove(order.takeFirst());
    return true;
}

bool ChatSounds::sent(const OutboxEntry& entry) {
    if (entry.attempts != 0)
        return false;
    // Remembered before mayPlay is asked, so a message first sent during silence does not sound on
    // a later report either.
    if (!addTrimmed(sentOrder_, sentIds_, entry.tempId))
        return false;
    if (!mayPlay())
        return false;
    play(ChatSound::send);
    return true;
}

bool ChatSounds::heard(const WebSocketMessagePayload& message) {
    if (!mayPlay())
        return false;
    if (message.userId == *account_ || parseMessageType(message.messageType) == MessageType::system)
        return false;
    if (!isViewingChat_(message.chatId) || isMuted_(message.chatId))
        return false;
    // Stored only after the checks above, unlike in sent: a message that arrived during silence
    // can still sound if it is delivered again. One held back by the gap below is already
    // remembered and cannot.
    if (!addTrimmed(heardOrder_, heardIds_, message.messageId))
        return false;
    const qint64 now = clock_.monotonicMs();
    // Compares in microseconds: 1499 ms gives 1,499,000 and is held back, 1500 ms gives 1,500,000
    // and passes.
    if (lastReceiveMs_ && (now - *lastReceiveMs_) * 1000 <= kReceiveGapUs - 1)
        return false;
    // Moves only when a sound is due, so a burst does not stretch the gap: of messages at 0, 1000
    // and 1600 ms, the first and third sound.
    lastReceiveMs_ = now;
    play(ChatSound::receive);
    return true;
}

void ChatSounds::play(ChatSound sound) {
    if (!player_)
        return;
    const QString name = chatSoundName(sound);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine; captures would die with the temporary lambda while the task may still be running.
    async::detach(
        [](ChatSoundPlayer* player, ChatSound s, QString n) -> QCoro::Task<void> {
            try {
                co_await player->play(s);
            } catch (...) {
                qCWarning(lcChatSounds).noquote() << QStringLiteral("⚠️ Chat sound ") + n +
                                                         QStringLiteral(": ") +
                                                         failureText(std::current_exception());
            }
        }(player_.get(), sound, name),
        QStringLiteral("ChatSounds"));
}

// The id memories and the last receive time stay as they were; only reset clears them.
void ChatSounds::signedIn(const QString& accountId) {
    account_ = accountId;
    enabled_->setValue(preferences_.getBool(prefsKey(accountId)).value_or(true));
}

void ChatSounds::reset() {
    account_.reset();
    // Sets the notifier without writing the preference, so the account's stored choice survives.
    enabled_->setValue(true);
    lastReceiveMs_.reset();
    sentOrder_.clear();
    sentIds_.clear();
    heardOrder_.clear();
    heardIds_.clear();
}

// Without an account the value is not stored, and the next signedIn replaces it.
QCoro::Task<void> ChatSounds::setEnabled(bool value) {
    enabled_->setValue(value);
    if (account_)
        preferences_.setBool(prefsKey(*account_), value);
    co_return;
}

}  // namespace zt
