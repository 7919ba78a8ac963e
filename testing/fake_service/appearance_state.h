#pragma once
// The stand-in's appearances on the profile interface: what each user wears, their bio and banner.
// One instance per service (`service.state<AppearanceState>()`); the seed fills it and it lasts in the
// state folder ("appearances"). A user with a profile but no stored appearance wears a look made
// from their id, so seeded people show cosmetics.
//
//   POST   base::profile/profile/users/appearance  {"user_ids"} → 200 {"appearances": [{"user_id", look…}]}
//   GET    base::profile/profile/users/<id>        → 200 {"user_id", "username", "picture", "member_since",
//   appearance…} GET    base::profile/profile/appearance        → 200 the caller's appearance PUT
//   base::profile/profile/appearance        → 200 the new appearance; 403 an item the caller does not
//                                                     own; 400 "bio is too long" (over 190); 422 {"reason":
//                                                     "content_not_allowed", "field": "bio"} for a bio
//                                                     holding a blocked word; then "appearanceUpdated" to
//                                                     every socket ("bubble" and "nameplate" only when sent)
//   POST   base::profile/profile/banner/upload-url  {"file_type"} → {"upload_url" (the storage route on
//                                                     loopback, no token needed), "image_id"}
//   PUT    base::profile/profile/banner             {"image_id", "framing"} → 200; 400 while the picture has
//   not
//                                                     arrived (and `bannerNotReady` more times); 402 an
//                                                     animated picture without the credits for it; 422
//                                                     {"error": "picture_not_allowed"} while `refusePictures`
//   DELETE base::profile/profile/banner             → 200 without the banner

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct AppearanceState {
    std::map<QString, QJsonObject> byUserId;   // ProfileAppearance wire form
    std::map<QString, QString> bannerUploads;  // image id → content type asked for
    int nextImage = 1;

    // Knobs for tests.
    int bannerNotReady = 0;  // answers 400 this many more times
    bool refusePictures = false;
    QStringList blockedBioWords{QStringLiteral("forbidden")};
    int animatedPictureCredits = 15;
};

}  // namespace zt::fake
