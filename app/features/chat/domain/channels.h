#pragma once
// The channel and thread records of a chat: the channels a parent chat lists, the channel facts of a
// chat that is itself a channel, the channels panel's listing and the discovery feed's thread
// summaries.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace zt {

enum class ChannelAccess { open, ask };

QString channelAccessName(ChannelAccess access);

// Exactly "open" gives open; anything else, missing included, ask.
ChannelAccess channelAccessFromWire(const QJsonValue& value);

// A channel as its parent chat lists it.
struct ChannelRef {
    QString id;  // never empty
    QString name;
    int position = 0;
    ChannelAccess access = ChannelAccess::ask;
    bool mature = false;

    // None unless an object with a non-empty text "id" and a text "name".
    static std::optional<ChannelRef> tryFromJson(const QJsonValue& json);
    // The readable elements of a list, sorted by position; empty for anything but a list.
    static QList<ChannelRef> listFromJson(const QJsonValue& json);
    QJsonObject toJson() const;

    bool operator==(const ChannelRef&) const = default;
};

// The channel facts of a chat that is itself a channel of another chat.
struct ChannelInfo {
    QString parentId;  // never empty
    QString name;
    int position = 0;
    ChannelAccess access = ChannelAccess::ask;
    bool world = false;  // carried and written back, not interpreted
    bool mature = false;
    std::optional<QString> nameplate;  // the channel's own nameplate item id
    bool ownBackgrounds = false;       // backdrops of its own instead of the parent's

    // None unless an object with a non-empty text "parent_id" and a text "name".
    static std::optional<ChannelInfo> tryFromJson(const QJsonValue& json);
    QJsonObject toJson() const;

    ChannelInfo withOwnBackgrounds(bool flag) const;
    ChannelInfo withMature(bool flag) const;
    // None clears the nameplate.
    ChannelInfo withNameplate(const std::optional<QString>& id) const;

    bool operator==(const ChannelInfo&) const = default;
};

// The cache text of a chat's channel fields: none when there are neither.
std::optional<QString> channelFieldsToCache(const std::optional<ChannelInfo>& channel,
                                            const QList<ChannelRef>& channels);
// Back from the cache text; (none, empty) for missing or unreadable text.
std::pair<std::optional<ChannelInfo>, QList<ChannelRef>> channelFieldsFromCache(
    const std::optional<QString>& text);

// The backdrops of a channel as the channel settings edit them.
struct ChannelBackgrounds {
    QStringList images;
    int selected = 0;
    double opacity = 1.0;

    // `selected` is clamped into the list (0 for an empty one).
    static ChannelBackgrounds of(const QStringList& images, int selected, double opacity);
    QJsonObject toJson() const;

    bool operator==(const ChannelBackgrounds&) const = default;
};

// A channel as the channels panel lists it.
struct ChannelSummary {
    QString id;  // never empty
    QString name;
    ChannelAccess access = ChannelAccess::ask;
    int people = 0;  // member count
    bool mine = false;
    bool requested = false;  // the user asked to join
    bool isMain = false;     // stands for the main chat itself; the panel makes that entry
    bool mature = false;

    static std::optional<ChannelSummary> tryFromJson(const QJsonValue& json);

    struct Changes {
        std::optional<ChannelAccess> access = std::nullopt;
        std::optional<bool> mine = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<int> people = std::nullopt;
        std::optional<bool> requested = std::nullopt;
    };
    ChannelSummary copyWith(const Changes& changes) const;

    bool operator==(const ChannelSummary&) const = default;
};

// The answer to the channel list of a chat.
struct ChannelListing {
    static constexpr int kDefaultCost = 10;
    static constexpr int kDefaultMax = 10;

    QList<ChannelSummary> channels;
    int channelCostCredits = kDefaultCost;
    int maxChannels = kDefaultMax;

    static ChannelListing fromJson(const QJsonValue& json);

    bool operator==(const ChannelListing&) const = default;
};

// The kinds of a failed channel call, from the HTTP status (a content refusal reads as other).
enum class ChannelErrorKind {
    insufficientCredits,
    priceChanged,
    conflict,
    nameRefused,
    notAllowed,
    gone,
    other
};

// A thread as the discovery feed lists it.
struct ThreadSummary {
    int position = 0;
    std::optional<QString> name;  // none: the feed shows the numbered thread label
    int active = 0;
    int seats = 0;
    std::optional<QString> chatId;
    bool mine = false;

    // None unless an object whose "position" is a number.
    static std::optional<ThreadSummary> tryFromJson(const QJsonValue& json);

    bool operator==(const ThreadSummary&) const = default;
};

}  // namespace zt
