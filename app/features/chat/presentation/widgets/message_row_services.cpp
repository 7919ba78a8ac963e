/*
 * Gives message rows a bundle of callbacks that answer at once from what is already held, so
 * painting never waits for a load. A picture or link preview that is not held is asked for on the
 * way, and its arrival is announced by a signal that tells the list which rows to lay out again.
 * Pictures pass through fetch(), which also notes when they were first asked for; pictureSettled()
 * turns a long wait into a fade that pictureOpacity() then reads. The characters must be set
 * before sources() is called, because the bundle copies the lookup.
 */
#include "features/chat/presentation/widgets/message_row_services.h"

#include <algorithm>

#include "core/content_filter/content_filter_service.h"
#include "core/images/app_images.h"
#include "features/character/presentation/list/character_picture_addresses.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/pictures/picture_reveal.h"
#include "features/emojis/emoji_services.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// The address is taken by value so that it lives in the coroutine across the wait. The answer is
// dropped here because the rows read it back from the preview service once done announces the
// address. The flag is read after the wait, since the object behind done may be destroyed
// meanwhile.
QCoro::Task<> lookUpPreview(LinkPreviewService& previews, QString url, std::shared_ptr<bool> alive,
                            std::function<void(const QString&)> done) {
    const std::optional<LinkPreview> answer = co_await previews.preview(url);
    (void)answer;
    if (*alive)
        done(url);
}

}  // namespace

MessageRowServices::MessageRowServices(EmojiService* emojis, LinkPreviewService* previews,
                                       ContentFilterService* filter, CharacterName characterName,
                                       QObject* parent)
    : QObject(parent),
      emojis_(emojis),
      previews_(previews),
      filter_(filter),
      characterName_(std::move(characterName)) {
    // The service's signal is passed straight on as this object's own, so the list needs to know
    // only one sender.
    if (emojis_)
        connect(emojis_, &EmojiService::emojiLoadUpdates, this, &MessageRowServices::emojiLoaded);
    connect(&ChatPictureJobs::instance(), &ChatPictureJobs::changed, this,
            &MessageRowServices::picturesChanged);
    // This one goes through a method, because the fade and the generation must be recorded before
    // the rows hear of the picture.
    connect(&loader_, &PaintedPictures::changed, this, &MessageRowServices::pictureSettled);
}

// Lookups still waiting hold their own share of the flag, so they can read it after this object is
// gone and then skip their callback.
MessageRowServices::~MessageRowServices() {
    *alive_ = false;
}

// May be called again: deleting the old address reader also ends its connections, and without a
// media service none takes its place. Bundles handed out earlier keep the lookup they copied.
void MessageRowServices::setCharacters(CharacterLookup characters, MediaService* media) {
    characters_ = std::move(characters);
    delete addresses_;
    addresses_ = nullptr;
    if (media) {
        addresses_ = new CharacterPictureAddresses(media, this);
        connect(addresses_, &CharacterPictureAddresses::resolved, this,
                &MessageRowServices::characterPictureFound);
    }
}

std::optional<QString> MessageRowServices::characterPicture(const Character& character) {
    return addresses_ ? addresses_->of(character) : std::nullopt;
}

// A callback whose service is absent is left empty, so the reader has to test it before calling.
// Many of the others capture this object and are valid only while it lives.
MessageRowSources MessageRowServices::sources() {
    MessageRowSources s;
    if (emojis_) {
        s.emojiUrl = [this](const QString& id) -> std::optional<QString> {
            const auto emoji = emojis_->getEmojiById(id);
            return emoji ? std::optional<QString>(emoji->url) : std::nullopt;
        };
        s.emojiFailed = [this](const QString& id) { return emojis_->hasFailed(id); };
        s.fetchEmoji = [this](const QString& id) { fetchEmoji(id); };
        // An emoji with an empty name counts as having no name, so the reader can use its own
        // fallback label.
        s.emojiName = [this](const QString& id) -> std::optional<QString> {
            const auto emoji = emojis_->getEmojiById(id);
            return emoji && !emoji->name.isEmpty() ? std::optional<QString>(emoji->name) : std::nullopt;
        };
    }
    s.picture = [this](const QString& url, int pixels) { return picture(url, pixels); };
    s.pictureFailed = [this](const QString& url) { return pictureFailed(url); };
    if (previews_)
        s.linkPreview = [this](const QString& url) { return linkPreview(url); };
    s.characterName = characterName_;
    if (characters_) {
        s.character = characters_;
        // A names source given to the constructor wins. Otherwise the name is read from the
        // character, through a copy of the lookup.
        if (!s.characterName)
            s.characterName = [lookup = characters_](const QString& id) -> std::optional<QString> {
                const std::optional<Character> c = lookup(id);
                return c ? std::optional<QString>(c->name) : std::nullopt;
            };
        s.characterPicture = [this](const Character& c) { return characterPicture(c); };
    }
    s.avatarPicture = [this](const QString& url, const QString& imageId) {
        return avatarPicture(url, imageId);
    };
    s.pictureGeneration = [this] { return pictureGeneration_; };
    s.pictureOpacity = [this](const QString& url, int pixels, qint64 nowMs) {
        return pictureOpacity(url, pixels, nowMs);
    };
    // Gives the time elapsed, not the start: painting since 5000 with the clock at 5400 gives 400.
    // The lower bound of zero covers a start that lies ahead of the clock.
    s.paintingFor = [](const QString& messageId) -> std::optional<qint64> {
        ChatPictureJobs& jobs = ChatPictureJobs::instance();
        const std::optional<qint64> since = jobs.paintingSince(messageId);
        return since ? std::optional<qint64>(std::max<qint64>(0, jobs.clock().nowMs() - *since))
                     : std::nullopt;
    };
    // Asking can change the jobs' state. With reduced motion the reveal is marked as done at the
    // first ask and no progress is returned, so the picture appears without animation.
    s.revealFor = [](const QString& messageId) -> std::optional<double> {
        ChatPictureJobs& jobs = ChatPictureJobs::instance();
        if (PictureMotion::reduced()) {
            jobs.revealed(messageId);
            return std::nullopt;
        }
        const std::optional<double> at = revealJoinAt(jobs.revealSince(messageId), jobs.clock().nowMs());
        if (!at && jobs.isRevealed(messageId))
            jobs.revealed(messageId);  // over: later rows show the picture alone
        return at;
    };
    // Both callbacks ask enabled() on every call, so switching the filter affects the next text
    // without a new bundle.
    if (filter_) {
        s.filterText = [this](const QString& text) {
            return filter_->enabled() ? filter_->filterText(text) : text;
        };
        s.censor = [this](const QString& text) {
            return filter_->enabled() ? filter_->censorAlways(text) : text;
        };
    }
    return s;
}

void MessageRowServices::fetchEmoji(const QString& emojiId) {
    // One fetch per id however many rows hold it: a loading or failed id is not asked for again.
    if (!emojis_ || emojis_->isLoading(emojiId) || emojis_->hasFailed(emojiId) ||
        emojis_->getEmojiById(emojiId))
        return;
    async::detach(emojis_->fetchEmojiById(emojiId), QStringLiteral("MessageRow"));
}

// The size is part of the key: one address asked at 400 and at 800 pixels has two entries.
// pictureOpacity() must build the key in the same way, or it would miss the fade.
const QImage* MessageRowServices::picture(const QString& url, int pixels) {
    if (url.isEmpty())
        return nullptr;
    return fetch(url + QLatin1Char('@') + QString::number(pixels), url,
                 [&] { return AppImages::attachment(url, pixels); });
}

// The image id and the avatar suffix keep these entries apart from the sized ones of the same
// address. An empty id gives no cache key of its own.
const QImage* MessageRowServices::avatarPicture(const QString& url, const QString& imageId) {
    if (url.isEmpty())
        return nullptr;
    const std::optional<QString> cacheKey =
        imageId.isEmpty() ? std::nullopt : std::optional<QString>(imageId);
    return fetch(url + QLatin1Char('#') + imageId + QStringLiteral("@avatar"), url,
                 [&] { return AppImages::avatar(url, MessageRowKind::kAvatar, std::nullopt, cacheKey); });
}

// Looks first among the pictures handed out this turn, then asks the loader. Null means not at
// hand, and the caller is expected to ask again after pictureArrived.
const QImage* MessageRowServices::fetch(const QString& key, const QString& url,
                                        const std::function<image_cache::ProviderPtr()>& provider) {
    if (const auto it = handed_.find(key); it != handed_.end())
        return &it->second;
    QImage found = loader_.picture(url, provider);
    if (found.isNull()) {
        // Rows may ask again on each paint while the load runs. With a clock, only the first ask
        // is recorded, so the wait is measured from there.
        if (!askedAt_.contains(key)) {
            askedKeys_.insert(url, key);
            if (clock_)
                askedAt_.insert(key, clock_->monotonicMs());
        }
        return nullptr;
    }
    // The decoded picture lives in the memory cache; this copy only keeps the pointer good while the
    // rows of this turn paint from it (a std::map never moves its entries).
    const QImage* held = &handed_.insert_or_assign(key, std::move(found)).first->second;
    // One release is posted per turn, however many pictures are handed out. The queued call runs
    // after the current paint, and Qt drops it if this object is destroyed first.
    if (!releasePosted_) {
        releasePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                releasePosted_ = false;
                handed_.clear();
            },
            Qt::QueuedConnection);
    }
    return held;
}

// One address can have several keys waiting, by size or as an avatar, and they settle together.
// Asked at 1000 and settled at 1100, a picture waited 100 ms and starts its fade at 1100; settled
// at 1064 it shows whole, since the threshold itself does not count as late.
void MessageRowServices::pictureSettled(const QString& url) {
    const QList<QString> keys = askedKeys_.values(url);
    askedKeys_.remove(url);
    for (const QString& key : keys) {
        const auto asked = askedAt_.constFind(key);
        if (clock_ && asked != askedAt_.cend() && clock_->monotonicMs() - *asked > kFadeThresholdMs)
            fadeFrom_.insert(key, clock_->monotonicMs());
        askedAt_.remove(key);
    }
    // Raised before the signal, so a receiver that reads the generation already sees the new
    // value.
    ++pictureGeneration_;
    Q_EMIT pictureArrived(url);
}

// nowMs must come from the same clock as setClock's. Half way, at 90 of 180 ms, t is 0.5 and the
// opacity 0.75. A finished fade is erased, so later calls return 1 at the first test.
double MessageRowServices::pictureOpacity(const QString& url, int pixels, qint64 nowMs) const {
    const QString key = url + QLatin1Char('@') + QString::number(pixels);
    const auto from = fadeFrom_.constFind(key);
    if (from == fadeFrom_.cend())
        return 1;
    const double t = std::clamp(double(nowMs - *from) / kFadeMs, 0.0, 1.0);
    if (t >= 1) {
        fadeFrom_.erase(from);
        return 1;
    }
    return 1 - (1 - t) * (1 - t);  // ease out
}

// Nothing is returned both while the lookup runs and when the answer is that there is no preview;
// knows() tells the two apart. An address stays in askedPreviews_ for the life of this object, so
// repeated layouts start no second lookup.
std::optional<LinkPreview> MessageRowServices::linkPreview(const QString& url) {
    if (!previews_)
        return std::nullopt;
    if (previews_->knows(url))
        return previews_->known(url);
    if (!askedPreviews_.contains(url)) {
        askedPreviews_.insert(url);
        async::detach(
            lookUpPreview(*previews_, url, alive_, [this](const QString& u) { Q_EMIT previewArrived(u); }),
            QStringLiteral("MessageRow"));
    }
    return std::nullopt;
}

}  // namespace zt
