#pragma once
// The stand-in's custom emojis on the sticker interface. One instance per service
// (`service.state<EmojisState>()`); the emojis, preferences, reserved uploads and stored pictures are
// kept in the state folder, the knobs are not.
//
//   GET    base::sticker/emojis/me             → the caller's own emojis (by creation time)
//   GET    base::sticker/emojis/<id>           → 200 the emoji for a known id (any letter case), else 404;
//                                               every ask is counted
//   PATCH  base::sticker/emojis/<id>           {"name", "slug"?} → 200 the renamed emoji; 404, 403 (not
//                                               the owner)
//   DELETE base::sticker/emojis/<id>           → `deleteStatus` (200 {"success": true}, or 204); 404, 403
//   POST   base::sticker/emojis/<id>/copy      {"name"?} → `copyStatus` (201 or 200) the caller's copy
//                                               ("_copy" added to its name with `renameCopies`); 404;
//                                               409 when no slot is free, with "error" unless
//                                               `conflictWithoutError`
//   POST   base::sticker/emojis/upload-url     {"file_type", "file_size"} → {"upload_url" (the storage
//                                               route /storage/<key>, which then wants that
//                                               Content-Type and no Authorization, else 403),
//                                               "cdn_url" (base::sticker/cdn/<key>), "emoji_id" (or
//                                               "sticker_id" with `answerStickerId`)}; 409 no free slot
//   POST   base::sticker/emojis                {"emoji_id", "name", "url", "type"} → 201 the new emoji;
//                                               400 unknown id or nothing stored yet; 409 no free slot
//   GET    base::sticker/cdn/<key>             → the stored picture's bytes
//   GET|PATCH base::sticker/emoji-preferences  {"add_recent" | "add_favorite" | "remove_favorite"} →
//                                               {"user_id", "recent_emoji_ids" (≤ 50), "favorite_emoji_ids"}
// A slot is free while the caller owns fewer emojis than the emoji slot report's "limit" (whose
// "used" is the caller's count).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct EmojisState {
    std::map<QString, QJsonObject> emojis;       // lower-case id → {"id", "url", "name", "owner_id", ...}
    std::map<QString, int> asks;                 // lower-case id → asks
    std::map<QString, QJsonObject> preferences;  // user → {"recent_emoji_ids", "favorite_emoji_ids"}
    std::map<QString, QJsonObject> reserved;     // emoji id → {"owner", "key", "file_type"}
    std::map<QString, QJsonObject> pictures;     // key → {"content_type", "data" (base64)}
    int nextEmoji = 1;

    // Knobs for tests.
    int copyStatus = 201;
    bool conflictWithoutError = false;
    bool renameCopies = false;
    bool answerStickerId = false;
    int deleteStatus = 200;

    int ownedBy(const QString& user) const {
        int n = 0;
        for (const auto& [id, emoji] : emojis)
            n += emoji.value(QStringLiteral("owner_id")).toString() == user ? 1 : 0;
        return n;
    }

    QJsonObject toJson() const {
        const auto all = [](const std::map<QString, QJsonObject>& map) {
            QJsonObject out;
            for (const auto& [k, v] : map)
                out.insert(k, v);
            return out;
        };
        return QJsonObject{{QStringLiteral("emojis"), all(emojis)},
                           {QStringLiteral("preferences"), all(preferences)},
                           {QStringLiteral("reserved"), all(reserved)},
                           {QStringLiteral("pictures"), all(pictures)},
                           {QStringLiteral("next_emoji"), nextEmoji}};
    }
    void fromJson(const QJsonObject& json) {
        const auto read = [&json](const char* key, std::map<QString, QJsonObject>& map, bool lower) {
            const QJsonObject all = json.value(QLatin1String(key)).toObject();
            for (auto it = all.constBegin(); it != all.constEnd(); ++it)
                map[lower ? it.key().toLower() : it.key()] = it.value().toObject();
        };
        read("emojis", emojis, true);
        read("preferences", preferences, false);
        read("reserved", reserved, false);
        read("pictures", pictures, false);
        nextEmoji = qMax(nextEmoji, json.value(QStringLiteral("next_emoji")).toInt(1));
    }
};

}  // namespace zt::fake
