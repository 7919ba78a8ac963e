#pragma once
// What the message rows read of the rest of the app, in one place per open chat: custom emoji (and
// their fetch, once per id), pictures at a decoded size (through PaintedPictures: from the memory
// cache's byte budget, one load at a time, asked again after a failure's back-off), link
// previews (looked up once per address), the content filter, character names and the AI pictures of
// messages (painted, then revealed: ChatPictureJobs), and the chat's characters from the character
// cache with their pictures' addresses (read once per image from the media service). The list
// subscribes once to its announcements and re-lays out only the rows they concern.
//
//     MessageRowServices services(&emojis, &previews, &filter, characterName);
//     services.setCharacters([&](const QString& id) { return info.getCachedOrLoad(id); }, &media);
//     config.rowServices = &services;           // MessageListView reads sources() and the signals
//
// Every service is optional; without one its part stays empty (no emoji known, no pictures, no card
// titles, the text as written). UI thread only; must outlive the list it serves.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/images/painted_pictures.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt::async {
class Clock;
}

namespace zt {

class CharacterPictureAddresses;
class ContentFilterService;
class EmojiService;
class MediaService;
class LinkPreviewService;
struct LinkPreview;

class MessageRowServices : public QObject {
    Q_OBJECT

public:
    using CharacterName = std::function<std::optional<QString>(const QString& characterId)>;
    using CharacterLookup = std::function<std::optional<Character>(const QString& characterId)>;

    MessageRowServices(EmojiService* emojis, LinkPreviewService* previews, ContentFilterService* filter,
                       CharacterName characterName = {}, QObject* parent = nullptr);
    ~MessageRowServices() override;

    // The chat's characters as the cache holds them (their names too, without a names source) and
    // the media service their pictures' addresses come from (none: no character pictures). Before
    // `sources`.
    void setCharacters(CharacterLookup characters, MediaService* media);

    MessageRowSources sources();

    // A picture decoded at `pixels` when at hand (null otherwise: it is asked for). The pointer holds
    // until the event loop turns again: rows paint from it at once and never keep it.
    const QImage* picture(const QString& url, int pixels);
    // A round avatar's picture (square, for the rows' 32 px avatars) filed under its image id.
    const QImage* avatarPicture(const QString& url, const QString& imageId);
    // The address of a character's picture when known (else it is looked up, once per image).
    std::optional<QString> characterPicture(const Character& character);
    // How many pictures have arrived (found or failed).
    quint64 pictureGeneration() const { return pictureGeneration_; }
    bool pictureFailed(const QString& url) const { return loader_.failed(url); }
    // A link's preview when the answer is held; the first ask starts the one lookup of the address.
    std::optional<LinkPreview> linkPreview(const QString& url);
    void fetchEmoji(const QString& emojiId);

    // The list's clock: pictures that arrive later than 64 ms after being asked for fade in over
    // 180 ms of it. Without a clock every picture shows at once.
    void setClock(async::Clock* clock) { clock_ = clock; }
    double pictureOpacity(const QString& url, int pixels, qint64 nowMs) const;
    static constexpr qint64 kFadeMs = 180;
    static constexpr qint64 kFadeThresholdMs = 64;

Q_SIGNALS:
    void pictureArrived(const QString& url);
    // The address of a character's picture (by its image id) became known.
    void characterPictureFound(const QString& imageId);
    void previewArrived(const QString& url);
    // Found or failed (re-announced from the emoji service).
    void emojiLoaded(const QString& emojiId);
    // An AI picture of a message started or stopped being painted, or its reveal began.
    void picturesChanged();

private:
    // The picture under `key`, made by `provider` on the first ask.
    const QImage* fetch(const QString& key, const QString& url,
                        const std::function<image_cache::ProviderPtr()>& provider);

    EmojiService* emojis_;
    LinkPreviewService* previews_;
    ContentFilterService* filter_;
    CharacterName characterName_;
    // A picture arrived, failed or may be asked for again.
    void pictureSettled(const QString& url);

    PaintedPictures loader_;
    std::map<QString, QImage> handed_;  // url + "@" + pixels: the pictures handed out this turn
    bool releasePosted_ = false;
    QMultiHash<QString, QString> askedKeys_;   // url -> the keys asked for while not at hand
    QHash<QString, qint64> askedAt_;           // by the same key, the list's ms
    mutable QHash<QString, qint64> fadeFrom_;  // pictures that came late: when their fade began
    async::Clock* clock_ = nullptr;
    QSet<QString> askedPreviews_;
    quint64 pictureGeneration_ = 0;
    CharacterLookup characters_;
    CharacterPictureAddresses* addresses_ = nullptr;  // a child, with a media service
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
