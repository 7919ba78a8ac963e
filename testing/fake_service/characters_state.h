#pragma once
// The stand-in's characters and the character interface's knobs. One instance per service
// (`service.state<CharactersState>()`); the rows last in the state folder ("characters").
//
// Rows are character objects by id. Seeded rows may carry the seed's own keys instead ("owner_id",
// "avatar_url", "created_ago_min"); the routes answer every row in the character JSON of the client
// ("created_by", "tag", "created_at", "updated_at" in whole seconds), with the seed keys left out; a
// seeded "avatar_url" of a seed file answers as the avatar image id "seed_" + its base name, which
// the media interface serves (media_state.h).
//
//   GET    base::character/characters                  → the caller's characters
//   GET    base::character/characters/<id>             → 404 when unknown
//   POST   base::character/characters/batch {"ids"}    → {"characters", "missing"}; `batchStatus` 404/405
//   POST   base::character/characters                  → 201; 409 past `characterSlotLimit`; 422 refusal
//   PUT    base::character/characters/<id>             → the changed object; "" and [] clear; 422 refusal;
//                                                        announces "chatCharacterChanged" "edited"
//   DELETE base::character/characters/<id>             → 204
//   POST   base::character/characters/<id>/duplicate   → 201 the copy; 409 past the limit
//   POST   …/<id>/avatar/upload-url, PUT …/<id>/avatar, DELETE …/<id>/avatar,
//   GET    …/<id>/avatars, DELETE …/<id>/avatars/<imageId>
//   POST   …/<id>/banner/upload-url, PUT …/<id>/banner (`bannerRejections` 400s first), DELETE …/banner
//   GET/POST …/<id>/image-slots, GET/POST base::character/characters/slots
//   GET/POST …/<id>/portrait (`portraitAnswer`)
// Upload addresses point at the pre-signed storage route (upload_store.h). Refusals are 422
// {"reason": "content_not_allowed", "field"} for a text containing one of `refusedWords`.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct CharactersState {
    std::map<QString, QJsonObject> byId;
    // Avatar pictures a character had, newest first: {"image_id", "cdn_url", "status"}.
    std::map<QString, QJsonArray> avatarHistory;
    int nextId = 1;

    // Knobs of tests and of the local world.
    int batchStatus = 200;        // 404 or 405: the batch route is not on this server
    int characterSlotLimit = 20;  // creates and duplicates past it answer 409
    int imageSlotLimit = 5;
    int avatarStatus = 0;      // 402, or 422 {"error": "picture_not_allowed"}, for avatar sets
    int bannerRejections = 0;  // banner attaches answered 400 before one is taken
    int bannerStatus = 0;      // 402 or 422 for banner attaches instead
    // "" paints; "nothing", "refused", "real" (the three 400 texts), "400", "402", "409", "429", "500".
    QString portraitAnswer;
    QStringList refusedWords{QStringLiteral("forbidden")};
};

}  // namespace zt::fake
