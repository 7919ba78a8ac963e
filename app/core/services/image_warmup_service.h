#pragma once
// Decodes pictures into the memory cache before they are needed, so the chat list, an opened chat and
// the emoji views show them at once (InstantImage's instant path). Works only from what is stored
// locally; the only requests are the pictures themselves.
//
//     warmup.warmChats(shownChats);          // the chat list, after it laid out
//     warmup.warmChat(chatId, messages);     // the messages state holder, when a chat opens
//     warmup.reset();                        // sign-out
//
// Contract:
// - A queue of jobs ordered by priority (lower first), then by the order they came in; at most four
//   decode at once. Providers are built exactly as the screens build them (AppImages), and only for
//   http and https addresses, so a warmed picture is a memory hit on screen.
// - A key is never queued twice, a picture already in memory is never queued, and a key whose decode
//   failed or took longer than 20 s is not tried again until `reset`.
// - `reset` empties the queue, the failed keys and the memory cache and starts a new generation:
//   decodes still running finish, free their slots, but record nothing.
// - Failures never reach the callers; errors are logged ("[ImageWarmup] …"). UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/shared_chat.h"
#include "libs/async/shared_result.h"
#include "libs/image_cache/image_pipeline.h"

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

class ImageWarmupService {
public:
    static constexpr int kConcurrency = 4;
    static constexpr qint64 kDecodeTimeoutMs = 20'000;
    static constexpr int kRecentMessages = 40;
    static constexpr int kMaxAttachments = 12;

    using Decoder = std::function<QCoro::Task<bool>(image_cache::ProviderPtr)>;

    // `clock` (the time-out) defaults to the default clock. The ratio is read once, here.
    ImageWarmupService(CharacterCacheDataSource& characters, ChatCacheDataSource& chats, EmojiService& emojis,
                       MediaService& media, MessageCacheDataSource& messages, double logicalScreenWidth,
                       ChatParticipantCacheDataSource& participants, async::Clock* clock = nullptr);
    ~ImageWarmupService();

    double logicalScreenWidth() const { return logicalScreenWidth_; }

    // Thumbnails of every cached chat, then the first twelve chats' pictures, then the emojis;
    // completes when the queue has drained.
    QCoro::Task<void> warmStartup();
    // Thumbnails of the given chats at 0, backgrounds of the first four at 5.
    void warmChats(const ChatList& chats);
    // The chat's backgrounds (1), its people's and characters' avatars (2) and the attachments of its
    // last 40 messages (3).
    void warmChat(const QString& chatId, const QList<Message>& messages);
    // The user's custom emojis at 50.
    void warmEmojis();
    void reset();

    // Decodes one provider into the memory cache: true when the picture arrived, false on a failure.
    static QCoro::Task<bool> decodeIntoMemoryCache(image_cache::ProviderPtr provider);

    // Tests: what decodes a job (default decodeIntoMemoryCache).
    void setDecoderForTests(Decoder decoder) { decoder_ = std::move(decoder); }
    int queuedCount() const { return static_cast<int>(queue_.size()); }
    int inFlight() const { return inFlight_; }
    bool isFailed(const QString& key) const { return failed_.contains(key); }
    bool isQueued(const QString& key) const { return queuedKeys_.contains(key); }
    int generation() const { return generation_; }
    // Waits until the queue is empty and nothing decodes.
    QCoro::Task<void> drained();

    // The sources (providers exactly as the screens build them).
    QList<image_cache::ProviderPtr> thumbnails(const QList<Chat>& chats) const;
    QList<image_cache::ProviderPtr> backgrounds(const QList<Chat>& chats) const;
    QList<image_cache::ProviderPtr> participantAvatars(const QString& chatId) const;
    QList<image_cache::ProviderPtr> characterAvatars(const QList<Message>& messages) const;
    QList<image_cache::ProviderPtr> attachments(const QList<Message>& messages) const;
    QList<image_cache::ProviderPtr> customEmojis() const;

private:
    struct Job {
        image_cache::ProviderPtr provider;
        QString key;
        int priority = 0;
        int sequence = 0;
    };

    void enqueue(const QList<image_cache::ProviderPtr>& source, int priority);
    void pump();
    QCoro::Task<void> run(Job job, int generation);
    void checkDrained();
    QCoro::Task<QList<Message>> recentMessages(QString chatId);

    CharacterCacheDataSource& characters_;
    ChatCacheDataSource& chats_;
    EmojiService& emojis_;
    MediaService& media_;
    MessageCacheDataSource& messages_;
    double logicalScreenWidth_;
    ChatParticipantCacheDataSource& participants_;
    async::Clock& clock_;
    double ratio_;
    Decoder decoder_;

    QList<Job> queue_;
    QSet<QString> queuedKeys_;
    QSet<QString> failed_;
    int inFlight_ = 0;
    int generation_ = 0;
    std::optional<async::Completer<void>> drainedWaiter_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
