#pragma once
// What the message rows read of the rest of the app, in one place per open chat: custom emoji (and
// their fetch, once per id), pictures at a decoded size (fetched once, then from memory), link
// previews (looked up once per address), the content filter, character names and the AI pictures of
// messages (painted, then revealed: ChatPictureJobs). The list subscribes
// once to its announcements and re-lays out only the rows they concern.
//
//     MessageRowServices services(&emojis, &previews, &filter, characterName);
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
#include <memory>
#include <optional>

#include "features/chat/presentation/widgets/message_row.h"

namespace zt::image_cache {
class ImageStream;
}
namespace zt::async {
class Clock;
}

namespace zt {

class ContentFilterService;
class EmojiService;
class LinkPreviewService;
struct LinkPreview;

class MessageRowServices : public QObject {
    Q_OBJECT

public:
    using CharacterName = std::function<std::optional<QString>(const QString& characterId)>;

    MessageRowServices(EmojiService* emojis, LinkPreviewService* previews, ContentFilterService* filter,
                       CharacterName characterName = {}, QObject* parent = nullptr);
    ~MessageRowServices() override;

    MessageRowSources sources();

    // A picture decoded at `pixels` when at hand (null otherwise: it is asked for, once).
    const QImage* picture(const QString& url, int pixels);
    bool pictureFailed(const QString& url) const { return failedPictures_.contains(url); }
    // A link's preview when the answer is held; the first ask starts the one lookup of the address.
    std::optional<LinkPreview> linkPreview(const QString& url);
    void fetchEmoji(const QString& emojiId);

    int pictureLoads() const { return pictureLoads_; }
    // The list's clock: pictures that arrive later than 64 ms after being asked for fade in over
    // 180 ms of it. Without a clock every picture shows at once.
    void setClock(async::Clock* clock) { clock_ = clock; }
    double pictureOpacity(const QString& url, int pixels, qint64 nowMs) const;
    static constexpr qint64 kFadeMs = 180;
    static constexpr qint64 kFadeThresholdMs = 64;

Q_SIGNALS:
    void pictureArrived(const QString& url);
    void previewArrived(const QString& url);
    // Found or failed (re-announced from the emoji service).
    void emojiLoaded(const QString& emojiId);
    // An AI picture of a message started or stopped being painted, or its reveal began.
    void picturesChanged();

private:
    EmojiService* emojis_;
    LinkPreviewService* previews_;
    ContentFilterService* filter_;
    CharacterName characterName_;
    QHash<QString, QImage> pictures_;          // url + "@" + pixels
    QHash<QString, qint64> askedAt_;           // by the same key, the list's ms
    mutable QHash<QString, qint64> fadeFrom_;  // pictures that came late: when their fade began
    async::Clock* clock_ = nullptr;
    QSet<QString> askedPictures_;
    QSet<QString> failedPictures_;
    QSet<QString> askedPreviews_;
    QHash<QString, std::shared_ptr<image_cache::ImageStream>> streams_;  // loads under way
    int pictureLoads_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
