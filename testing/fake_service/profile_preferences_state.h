#pragma once
// The stand-in's profile preferences document: one JSON object per user (the AI features choice, the
// content filter, the date of birth and the store's under-18 flag, and whatever else a client PUTs).
// One instance per service (`service.state<ProfilePreferencesState>()`).
//
//   GET base::profile/profile/preferences  → 200 the caller's document (new users: "ai_features",
//                                            "content_filter" and "tour_completed_at" null,
//                                            "rating_asked_at" 0)
//   PUT base::profile/profile/preferences  → 200 the document after merging the members sent
//
// A PUT stamps "ai_features_updated_at" / "content_filter_updated_at" (epoch ms of the ServiceClock)
// when it carries "ai_features" / "content_filter". A stored "birthdate" is replaced only with
// "change_birthdate": true (the flag itself is not kept); "store_under_18": true sets the flag for
// good; "tour_completed": true stamps "tour_completed_at" and "rating_asked": true stamps "rating_asked_at"
// (the flags themselves are not kept). `omitContentFilter`
// answers without the "content_filter" member, as an older service would. Failures (403, 409, 500, hangs)
// come from the service's `script`.

#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct ProfilePreferencesState {
    std::map<QString, QJsonObject> documents;  // user id → document
    int gets = 0;
    int puts = 0;
    QJsonObject lastPut;
    bool omitContentFilter = false;
};

}  // namespace zt::fake
