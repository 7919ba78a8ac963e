#pragma once
// The stand-in's media objects, their CDN copies and the chats' media history. One instance per
// service (`service.state<MediaState>()`).
//
//   GET  base::media/images/<id>    → 200 {"image_id","cdn_url","status"}: "pending" for the first
//                                     `pendingAsks` asks, then "active"; 404 for an unknown id
//   GET  base::media/cdn/<key>      → 200 the bytes once `cdnReady` holds the key (HEAD too), else 404:
//                                     an upload stored under the key, else a stand-in body
//
// The seeded pictures are media objects too: the image id "seed_" + a seed file's base name (a
// seeded character's picture, see routes_characters.cpp) is an active object whose CDN copy is
// that file, with no state of its own.
//   GET  base::chat/chats/<id>/media?kind=media|links|files&limit=<n>[&before=<cursor>]
//                                   → 200 {"messages": [...], "next_before"?}; 404 for an unknown chat
//
// A chat's history is newest first; the cursor of a message is its position in that list, and a page
// holds the `limit` messages after `before` (from the newest without it). A chat without a history
// here takes its messages (MessagesState) instead: pictures, GIFs and videos for "media", texts with
// links for "links", files and voice messages for "files". `failWith` answers the next page with that
// status once; `repeatCursor` makes every page name the cursor it was asked with (a service that
// never moves on).

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <map>

namespace zt::fake {

struct MediaState {
    struct Image {
        int pendingAsks = 0;  // asks answered "pending" before the object turns "active"
        int asks = 0;
        QString cdnKey;              // the CDN address is base::media + "/cdn/" + key (the id when empty)
        bool withoutCdnUrl = false;  // "cdn_url" is "" (not on the CDN at all yet)
    };
    std::map<QString, Image> images;
    QSet<QString> cdnReady;

    struct History {
        QJsonArray media;  // message rows, newest first
        QJsonArray links;
        QJsonArray files;
        int failWith = 0;
        bool repeatCursor = false;
    };
    std::map<QString, History> chats;
};

// The image id of a seeded picture ("/files/seed/avatar_mira.png" → "seed_avatar_mira"); empty for
// any other address.
QString seedImageIdOf(const QString& picturePath);
// The seed file of such an image id when it exists ("seed_avatar_mira" → "avatar_mira.png").
QString seedFileOfImage(const QString& imageId);

}  // namespace zt::fake
