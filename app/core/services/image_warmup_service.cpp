/*
 * Gathers picture providers from the local caches and feeds them through a bounded, prioritised
 * decode queue. The warm methods pick chats and messages, the const source methods turn these into
 * providers, and enqueue filters and sorts them before pump starts run for as many as there are
 * free slots. Each run that ends frees its slot and calls pump again, so the queue drives itself
 * without a timer. State is shared without locks, and a coroutine that goes on to use members
 * after a wait first checks its own copy of alive_.
 */
#include "core/services/image_warmup_service.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>

#include "core/images/app_image_cache.h"
#include "core/images/app_images.h"
#include "core/services/media_service.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/chat/data/datasources/chat_cache_data_source.h"
#include "features/chat/data/datasources/chat_participant_cache_data_source.h"
#include "features/chat/data/datasources/message_cache_data_source.h"
#include "features/emojis/emoji_services.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/timeout.h"

Q_LOGGING_CATEGORY(lcImageWarmup, "zt.images.warmup")

namespace zt {

namespace {

using image_cache::ProviderPtr;

// A plain QString converts to the optional, so required and optional addresses pass the same test.
// Relative paths such as "avatars/x.png" and file addresses are refused.
bool warmable(const std::optional<QString>& url) {
    return url && !url->isEmpty() && image_cache::isWebAddress(QUrl(*url));
}

}  // namespace

// The references are kept, not copied, so the sources, and the clock if one is given, must outlive
// the service.
ImageWarmupService::ImageWarmupService(CharacterCacheDataSource& characters, ChatCacheDataSource& chats,
                                       EmojiService& emojis, MediaService& media,
                                       MessageCacheDataSource& messages, double logicalScreenWidth,
                                       ChatParticipantCacheDataSource& participants, async::Clock* clock)
    : characters_(characters),
      chats_(chats),
      emojis_(emojis),
      media_(media),
      messages_(messages),
      logicalScreenWidth_(logicalScreenWidth),
      participants_(participants),
      clock_(clock ? *clock : async::defaultClock()),
      ratio_(AppImages::devicePixelRatio()),
      decoder_(&ImageWarmupService::decodeIntoMemoryCache) {}

// Coroutines waiting in run or warmStartup hold their own pointer to this flag; on resuming they
// see false and return without touching the destroyed members.
ImageWarmupService::~ImageWarmupService() {
    *alive_ = false;
}

QList<ProviderPtr> ImageWarmupService::thumbnails(const QList<Chat>& chats) const {
    QList<ProviderPtr> out;
    for (const Chat& chat : chats) {
        if (warmable(chat.thumbnail)) {
            out.append(AppImages::avatar(*chat.thumbnail, 48, ratio_));
        }
    }
    return out;
}

// A negative index means no background is chosen, so the chat adds nothing even if it has
// pictures.
QList<ProviderPtr> ImageWarmupService::backgrounds(const QList<Chat>& chats) const {
    QList<ProviderPtr> out;
    for (const Chat& chat : chats) {
        if (chat.backgroundImages.isEmpty() || chat.selectedBackgroundIndex < 0) {
            continue;
        }
        // An index past the end falls back to the last picture: index 7 with two pictures gives
        // min(7, 1) = 1.
        const qsizetype at =
            std::min<qsizetype>(chat.selectedBackgroundIndex, chat.backgroundImages.size() - 1);
        const QString& url = chat.backgroundImages[at];
        if (warmable(url)) {
            out.append(AppImages::background(url, logicalScreenWidth_, ratio_));
        }
    }
    return out;
}

QList<ProviderPtr> ImageWarmupService::participantAvatars(const QString& chatId) const {
    QList<ProviderPtr> out;
    const std::optional<QList<ChatParticipant>> people = participants_.getCachedParticipantsSync(chatId);
    for (const ChatParticipant& person : people.value_or(QList<ChatParticipant>{})) {
        if (warmable(person.profilePicture)) {
            out.append(AppImages::avatar(*person.profilePicture, 40, ratio_));
        }
    }
    return out;
}

// Follows each character from message to cached record, from there to its image id, and on to the
// cached media object holding the address. A gap at any step drops that character and the loop
// goes on.
QList<ProviderPtr> ImageWarmupService::characterAvatars(const QList<Message>& messages) const {
    QList<ProviderPtr> out;
    QSet<QString> seen;
    for (const Message& message : messages) {
        if (!message.characterId || message.characterId->isEmpty() || seen.contains(*message.characterId)) {
            continue;
        }
        // Marked before the lookups, so a character whose record is missing or throws is not
        // looked up again for its later messages.
        seen.insert(*message.characterId);
        std::optional<QJsonObject> record;
        try {
            record = characters_.getCachedCharacter(*message.characterId);
        } catch (const std::exception&) {
            continue;
        }
        if (!record) {
            continue;
        }
        // A missing key or a value that is not a string also reads as an empty string, which the
        // next check drops.
        const QString imageId = record->value(QStringLiteral("avatar_image_id")).toString();
        if (imageId.isEmpty()) {
            continue;
        }
        const std::optional<MediaObject> object = media_.getCachedMediaObject(imageId);
        if (!object || object->status != MediaStatus::active || !warmable(object->cdnUrl)) {
            continue;
        }
        // Passing the image id makes the cache key start with the id instead of the address.
        out.append(AppImages::avatar(object->cdnUrl, 40, ratio_, imageId));
    }
    return out;
}

QList<ProviderPtr> ImageWarmupService::attachments(const QList<Message>& messages) const {
    QList<ProviderPtr> out;
    // Expects the oldest message first and walks backwards, so the newest fill the limit. Only
    // addresses that pass warmable count towards it. The check is repeated inside because one
    // message may carry several attachments, and that break leaves only the inner loop.
    for (auto m = messages.crbegin(); m != messages.crend() && out.size() < kMaxAttachments; ++m) {
        for (const Attachment& a : m->attachments) {
            if (out.size() >= kMaxAttachments) {
                break;
            }
            std::optional<QString> url;
            int width = 400;
            switch (a.type) {
                case AttachmentType::image:
                    url = a.url;
                    break;
                case AttachmentType::video:
                    url = a.thumbnailUrl;
                    break;
                case AttachmentType::sticker:
                    url = a.thumbnailUrl.value_or(a.url);
                    width = 360;
                    break;
                case AttachmentType::gif:
                    url = a.previewUrl.value_or(a.url);
                    width = 560;
                    break;
                case AttachmentType::audio:
                case AttachmentType::file:
                    break;
            }
            // Audio, plain files and videos without a thumbnail arrive here with no address and
            // are skipped.
            if (warmable(url)) {
                out.append(AppImages::attachment(*url, width));
            }
        }
    }
    return out;
}

QList<ProviderPtr> ImageWarmupService::customEmojis() const {
    QList<ProviderPtr> out;
    for (const CustomEmoji& emoji : emojis_.userEmojis().value_or(QList<CustomEmoji>{})) {
        if (warmable(emoji.url)) {
            out.append(AppImages::resized(AppImages::raw(emoji.url), 128, 128));
        }
    }
    return out;
}

void ImageWarmupService::enqueue(const QList<ProviderPtr>& source, int priority) {
    image_cache::ImageMemoryCache& memory = image_cache::ImageMemoryCache::instance();
    for (const ProviderPtr& provider : source) {
        const std::optional<QString> immediate = provider->immediateKey();
        // A provider without an immediate key still gets a key here, so it can be matched against
        // waiting and failed jobs; only the memory lookup needs the immediate one.
        const QString key = image_cache::keyOrIdentity(provider);
        if (failed_.contains(key) || queuedKeys_.contains(key)) {
            continue;
        }
        if (immediate && memory.contains(*immediate)) {
            continue;
        }
        // The key stays in the set while its job waits and also while it decodes, as run removes
        // it only at the end. A later request for the same key is therefore dropped, and the job
        // keeps the priority it was first given.
        queuedKeys_.insert(key);
        queue_.append(Job{provider, key, priority, static_cast<int>(queue_.size())});
    }
    std::stable_sort(queue_.begin(), queue_.end(), [](const Job& a, const Job& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.sequence < b.sequence;
    });
    // Slots are filled only after the whole batch is sorted in, so a low-priority picture early in
    // the list cannot take a slot ahead of a better one.
    pump();
}

void ImageWarmupService::pump() {
    while (inFlight_ < kConcurrency && !queue_.isEmpty()) {
        Job job = queue_.takeFirst();
        // Counted before run starts, because the coroutine begins at once and, if its decode ends
        // without waiting, lowers the count and calls pump from inside this loop.
        ++inFlight_;
        async::detach(run(std::move(job), generation_), QStringLiteral("ImageWarmup"));
    }
}

QCoro::Task<void> ImageWarmupService::run(Job job, int generation) {
    std::shared_ptr<bool> alive = alive_;
    bool ok = false;
    try {
        // Sharing the result lets the wait give up while the decode itself carries on. A time-out
        // comes back as an empty optional and counts as a failure; its slot is freed even though
        // the decode may still be working.
        async::SharedResult<bool> decode = async::shared(decoder_(job.provider));
        std::optional<bool> inTime = co_await async::waitAtMost(clock_, kDecodeTimeoutMs, decode);
        ok = inTime.value_or(false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!*alive) {
        co_return;
    }
    // A run started in generation 0 that fails after reset has moved to 1 leaves failed_ alone,
    // but still gives back its slot below.
    if (!ok && generation == generation_) {
        failed_.insert(job.key);
    }
    --inFlight_;
    queuedKeys_.remove(job.key);
    pump();
    checkDrained();
}

void ImageWarmupService::checkDrained() {
    if (queue_.isEmpty() && inFlight_ == 0 && drainedWaiter_) {
        // Moved out and cleared before completing, so a drained call made by the code that wakes
        // up gets a new completer and not the spent one.
        async::Completer<void> waiter = std::move(*drainedWaiter_);
        drainedWaiter_.reset();
        waiter.complete();
    }
}

QCoro::Task<void> ImageWarmupService::drained() {
    if (queue_.isEmpty() && inFlight_ == 0) {
        co_return;
    }
    // Callers waiting at the same time share one completer and wake together.
    if (!drainedWaiter_) {
        drainedWaiter_.emplace();
    }
    async::SharedResult<void> done = drainedWaiter_->result();
    co_await done;
}

QCoro::Task<QList<Message>> ImageWarmupService::recentMessages(QString chatId) {
    try {
        CachedPage page = co_await messages_.getCachedPage(chatId, kRecentMessages);
        QList<Message> out;
        // Keeps the last 40 even if the page holds more: with 55 messages it starts at 15. A
        // failed read gives an empty list, so the start-up pass goes on to its next source.
        const qsizetype from = std::max<qsizetype>(0, page.messages.size() - kRecentMessages);
        for (qsizetype i = from; i < page.messages.size(); ++i) {
            out.append(page.messages[i]);
        }
        co_return out;
    } catch (const std::exception&) {
        co_return QList<Message>{};
    }
}

QCoro::Task<void> ImageWarmupService::warmStartup() {
    std::shared_ptr<bool> alive = alive_;
    const QList<Chat> chats = chats_.memoryChats();
    if (chats.isEmpty()) {
        co_return;
    }
    enqueue(thumbnails(chats), 0);
    for (qsizetype i = 0; i < std::min<qsizetype>(12, chats.size()); ++i) {
        const Chat chat = chats[i];
        // Chat 0 gets 10 and chat 11 gets 21, behind the thumbnails at 0 and ahead of the emojis
        // at 100. Attachments take one more, which puts those of chat 0 level with the avatars of
        // chat 1.
        const int priority = static_cast<int>(i) + 10;
        if (i < 4) {
            enqueue(backgrounds({chat}), priority);
        }
        enqueue(participantAvatars(chat.id), priority);
        const QList<Message> recent = co_await recentMessages(chat.id);
        // The service may have been destroyed during the read, so this must come before the next
        // use of a member.
        if (!*alive) {
            co_return;
        }
        enqueue(characterAvatars(recent), priority);
        if (i < 3) {
            enqueue(attachments(recent), priority + 1);
        }
    }
    enqueue(customEmojis(), 100);
    co_await drained();
}

void ImageWarmupService::warmChats(const ChatList& chats) {
    // Told after every rebuild of the list: the chats are read where they are, not copied.
    QList<ProviderPtr> pictures;
    for (const Chat& chat : chats) {
        if (warmable(chat.thumbnail)) {
            pictures.append(AppImages::avatar(*chat.thumbnail, 48, ratio_));
        }
    }
    // This call already fills free slots, so thumbnails start before the backgrounds are even
    // queued.
    enqueue(pictures, 0);
    QList<Chat> first;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, chats.size()); ++i) {
        first.append(chats[i]);
    }
    enqueue(backgrounds(first), 5);
}

// A chat that is not in the memory list only loses its background; the avatars and attachments do
// not depend on it.
void ImageWarmupService::warmChat(const QString& chatId, const QList<Message>& messages) {
    QList<Chat> same;
    for (const Chat& chat : chats_.memoryChats()) {
        if (chat.id == chatId) {
            same.append(chat);
        }
    }
    enqueue(backgrounds(same), 1);
    enqueue(participantAvatars(chatId), 2);
    enqueue(characterAvatars(messages), 2);
    enqueue(attachments(messages.mid(std::max<qsizetype>(0, messages.size() - kRecentMessages))), 3);
}

void ImageWarmupService::warmEmojis() {
    enqueue(customEmojis(), 50);
}

void ImageWarmupService::reset() {
    // inFlight_ is left as it is: the decodes still running each lower it when they end, and
    // clearing it here would count them twice.
    ++generation_;
    queue_.clear();
    queuedKeys_.clear();
    failed_.clear();
    AppImageCache::clearMemory();
    // Wakes those waiting in drained if nothing is decoding; otherwise the last running decode
    // does so.
    checkDrained();
}

QCoro::Task<bool> ImageWarmupService::decodeIntoMemoryCache(image_cache::ProviderPtr provider) {
    std::shared_ptr<image_cache::ImageStream> stream = image_cache::resolveImage(provider);
    // The stream is held by this coroutine, so its error text can still be read after the wait.
    const bool ok = co_await stream->wait();
    if (!ok) {
        qCWarning(lcImageWarmup).noquote() << QStringLiteral("[ImageWarmup] failed to decode %1: %2")
                                                  .arg(provider->describe(), stream->error());
    }
    co_return ok;
}

}  // namespace zt
