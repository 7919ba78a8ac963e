#pragma once
// The values of custom emojis as the sticker interface sends them and the client keeps them: one
// emoji (`CustomEmoji`), the answer to an upload-address request (`EmojiUploadInfo`) and the user's
// recent and favourite ids as the service records them (`UserEmojiPrefs`).
//
//     const CustomEmoji emoji = CustomEmoji::fromJson(object);   // throws Exception on a wrong kind
//     prefs.setString(key, QString::fromUtf8(emoji.toJson().toJson()));
//
// Readers are strict: a present value of the wrong JSON kind fails the whole value with
// zt::Exception (nothing is converted); an absent or null value takes its fallback. A missing
// "slug" reads as the name unchanged (slugs are only generated for renames), a missing
// "created_at" as the injectable clock's now, so two readings of such a map differ.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/models/ordered_json.h"

namespace zt {

enum class EmojiType { static_, animated };

struct CustomEmoji {
    QString id;
    QString url;
    QString name;
    QString slug;
    EmojiType type = EmojiType::static_;
    QString ownerId;
    std::optional<int> width;
    std::optional<int> height;
    QDateTime createdAt;
    int useCount = 0;

    bool operator==(const CustomEmoji&) const = default;

    bool animated() const { return type == EmojiType::animated; }

    // "type" "animated" and "gif" read as animated, any other text or none as static.
    static CustomEmoji fromJson(const QJsonObject& json);
    // "id", "url", "name", "slug", "type", "owner_id", "width"?, "height"?, "created_at", "use_count".
    OrderedJsonObject toJson() const;

    // The search form of the name, white-space runs as "_", only letters, numbers, symbols, "_"
    // and "-" kept (whole code points); nothing trimmed, no length limit.
    static QString generateSlug(const QString& name);
};

// Reads a JSON list of emoji maps (the service's "/emojis/me" answer, the stored cache); throws on
// anything that is not such a list.
QList<CustomEmoji> customEmojisFromJson(const QByteArray& text);
// The list's written form, each emoji in its key order.
QByteArray customEmojisToJson(const QList<CustomEmoji>& emojis);

struct EmojiUploadInfo {
    QString uploadUrl;
    QString cdnUrl;
    QString emojiId;  // "emoji_id", else "sticker_id"

    bool operator==(const EmojiUploadInfo&) const = default;

    static EmojiUploadInfo fromJson(const QJsonObject& json);
};

struct UserEmojiPrefs {
    QString userId;
    QStringList recentEmojiIds;    // most recent first
    QStringList favoriteEmojiIds;  // in the order added

    bool operator==(const UserEmojiPrefs&) const = default;

    static UserEmojiPrefs fromJson(const QJsonObject& json);
    OrderedJsonObject toJson() const;
    UserEmojiPrefs copyWith(std::optional<QStringList> recentEmojiIds,
                            std::optional<QStringList> favoriteEmojiIds = std::nullopt) const;
};

}  // namespace zt
