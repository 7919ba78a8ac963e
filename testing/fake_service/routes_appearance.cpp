// The stand-in's appearances, public profiles and banners on the profile interface
// (appearance_state.h).

#include <QJsonDocument>
#include <iterator>

#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/upload_store.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Counted in QString's UTF-16 units, so an emoji outside the basic plane counts as two.
constexpr int kBioLimit = 190;
// What the batch answer passes on about other people; the bio, the banner and the remaining items
// are left out there.
const char* const kLookKeys[] = {"border", "avatar_effect", "bubble", "bubble_on_characters", "nameplate"};
// The keys whose values are shop items and so must be owned. "bubble_on_characters" is a switch,
// not an item, and is missing for that reason.
const char* const kItemKeys[] = {"border", "avatar_effect", "profile_effect",
                                 "bubble", "card_frame",    "nameplate"};

// Seeded people without a stored appearance wear a look made from their id.
QJsonObject madeUpLook(const QString& userId) {
    static const char* const borders[] = {"border.gold",       "border.frost",       "border.neon",
                                          "border.sakura",     "border.thornrose",   "border.whitethorn",
                                          "border.sweetheart", "border.fairylights", "border.jackolantern",
                                          "border.prism",      "border.horizon",     "border.koi"};
    static const char* const bubbles[] = {"bubble.aqua", "bubble.lace", "bubble.starlit"};
    static const char* const plates[] = {
        "nameplate.aurora",   "nameplate.meadow",    "nameplate.tide",     "nameplate.sakura",
        "nameplate.hearth",   "nameplate.synthwave", "nameplate.nebula",   "nameplate.velvet",
        "nameplate.glacier",  "nameplate.hollow",    "nameplate.cloudsea", "nameplate.dragonhide",
        "nameplate.inkpeaks", "nameplate.reef",      "nameplate.village",  "nameplate.neonalley"};
    // The look rests on the id alone, so repeated questions about one user get the same answer.
    // The border has a hash of its own, the rest is cut from h by division: h = 100 gives 25 % 3 =
    // 1, "bubble.lace", then 8 % 16 = 8, "nameplate.glacier", and 2 % 3 = 2, so no glitch.
    const size_t h = qHash(userId);
    QJsonObject look{{"border"_L1, QLatin1String(borders[qHash(userId, 7) % std::size(borders)])},
                     {"bubble"_L1, QLatin1String(bubbles[(h / 4) % 3])},
                     {"nameplate"_L1, QLatin1String(plates[(h / 12) % std::size(plates)])}};
    if ((h / 36) % 3 == 0) {  // a third of them glitch
        look.insert("avatar_effect"_L1, "avatar.glitch"_L1);
    }
    return look;
}

// A stored appearance wins, even an empty one; next comes the made-up look for people with a
// profile, and last an empty object. The callers build changes on this result, so it must be what
// the user is seen wearing now.
QJsonObject appearanceOf(FakeService& service, const QString& userId) {
    const AppearanceState& state = service.state<AppearanceState>();
    const auto it = state.byUserId.find(userId);
    if (it != state.byUserId.end()) {
        return it->second;
    }
    // The demo account is left without a made-up look, so it starts plain until something is
    // stored for it.
    if (service.state<ProfilesState>().find(userId) != nullptr &&
        userId != service.state<DemoAccount>().userId) {
        return madeUpLook(userId);
    }
    return {};
}

// Banners are kept as storage paths (the port changes between runs); answers carry addresses.
QJsonObject withBanner(FakeService& service, QJsonObject appearance) {
    const QString banner = appearance.value("banner_url"_L1).toString();
    // Only a bare storage path gets the service's address in front. Paths under kFilesPath, full
    // addresses and an empty value pass through as they are.
    if (banner.startsWith(u'/') && !banner.startsWith(FakeService::kFilesPath)) {
        appearance.insert("banner_url"_L1, service.url(banner).toString());
    }
    return appearance;
}

Reply batch(FakeService& service, const Request& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body || !body->value("user_ids"_L1).isArray()) {
        return Reply::error(400, u"Expected {\"user_ids\": [...]}"_s);
    }
    QJsonArray appearances;
    for (const QJsonValue& id : body->value("user_ids"_L1).toArray()) {
        const QJsonObject appearance = appearanceOf(service, id.toString());
        // People without any look are left out of the list, so the answer can be shorter than the
        // question and must be matched by "user_id", not by position.
        if (appearance.isEmpty()) {
            continue;
        }
        QJsonObject look{{"user_id"_L1, id.toString()}};
        for (const char* key : kLookKeys) {
            if (appearance.contains(QLatin1String(key))) {
                look.insert(QLatin1String(key), appearance.value(QLatin1String(key)));
            }
        }
        appearances.append(look);
    }
    return Reply::json(QJsonObject{{"appearances"_L1, appearances}});
}

Reply publicProfile(FakeService& service, const Request& request) {
    const QString userId = request.param(u"id"_s);
    const QJsonObject* profile = service.state<ProfilesState>().find(userId);
    if (profile == nullptr) {
        // An account of the user pool that has no profile yet was made just now: a new member.
        if (service.state<UserPoolState>().users.contains(userId)) {
            // Such an account has neither a username nor a picture to show, so the answer carries
            // just its id, its look and the current time.
            QJsonObject answer = withBanner(service, appearanceOf(service, userId));
            answer.insert("user_id"_L1, userId);
            answer.insert("member_since"_L1, service.state<ServiceClock>().nowSeconds());
            return Reply::json(answer);
        }
        return Reply::error(404, u"No such user"_s, u"user_not_found"_s);
    }
    // The profile's own keys are inserted after the appearance, so a stored key of the same name
    // cannot replace them.
    QJsonObject answer = withBanner(service, appearanceOf(service, userId));
    answer.insert("user_id"_L1, userId);
    answer.insert("username"_L1, profile->value("username"_L1));
    if (profile->contains("avatar_url"_L1)) {
        answer.insert("picture"_L1,
                      profile->value("avatar_url"_L1));  // a file path: made absolute on the way out
    }
    answer.insert("member_since"_L1, 1735689600);  // 2025-01-01
    return Reply::json(answer);
}

// Checks the whole body before it stores anything, so a refused change leaves the appearance as it
// was. An accepted one is merged, saved, told to the connected sockets and then answered in full.
Reply putAppearance(FakeService& service, const Request& request) {
    const QString user = tokenUser(request);
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body) {
        return Reply::error(400, u"Expected a JSON object"_s);
    }
    const CosmeticsState& shop = service.state<CosmeticsState>();
    // The shop is const here, so a user without purchases is looked up with count() instead of
    // gaining an empty entry.
    const QStringList owned = shop.owned.count(user) ? shop.owned.at(user) : QStringList();
    for (const char* key : kItemKeys) {
        const QString id = body->value(QLatin1String(key)).toString();
        // An empty id is let through because it takes the item off.
        if (!id.isEmpty() && !owned.contains(id)) {
            return Reply::error(403, u"You don't own "_s + id, u"not_owned"_s);
        }
    }
    AppearanceState& state = service.state<AppearanceState>();
    if (body->contains("bio"_L1)) {
        const QString bio = body->value("bio"_L1).toString();
        // 190 units pass, 191 are refused.
        if (bio.size() > kBioLimit) {
            return Reply::error(400, u"bio is too long"_s, u"bio_too_long"_s);
        }
        for (const QString& word : state.blockedBioWords) {
            // Finds the word anywhere in the text and in any case, so it also matches inside
            // longer words.
            if (bio.contains(word, Qt::CaseInsensitive)) {
                return Reply::json(
                    QJsonObject{{"reason"_L1, u"content_not_allowed"_s}, {"field"_L1, u"bio"_s}}, 422);
            }
        }
    }
    // Starting from the current look keeps the keys the body does not mention. For a seeded person
    // the first change therefore also stores the rest of the made-up look.
    QJsonObject appearance = appearanceOf(service, user);
    for (auto it = body->begin(); it != body->end(); ++it) {
        // An empty string or false removes the key instead of storing it. Sending "border" as ""
        // takes the border off, and "bubble_on_characters" as false reads as false later because
        // the key is gone.
        const bool clears =
            (it.value().isString() && it.value().toString().isEmpty()) || it.value() == QJsonValue(false);
        if (clears) {
            appearance.remove(it.key());
        } else {
            appearance.insert(it.key(), it.value());
        }
    }
    state.byUserId[user] = appearance;
    service.stateChanged();

    // The event describes the look after the merge. "border" and "avatar_effect" are told each
    // time, while "bubble" and "nameplate" appear only when this request named them, so a missing
    // key there means unchanged and null means taken off.
    QJsonObject event{{"action"_L1, u"appearanceUpdated"_s},
                      {"user_id"_L1, user},
                      {"border"_L1, appearance.value("border"_L1)},
                      {"avatar_effect"_L1, appearance.value("avatar_effect"_L1)},
                      {"bubble_on_characters"_L1, appearance.value("bubble_on_characters"_L1).toBool()}};
    for (const char* key : {"bubble", "nameplate"}) {
        if (body->contains(QLatin1String(key))) {
            const QJsonValue value = appearance.value(QLatin1String(key));
            event.insert(QLatin1String(key), value.isUndefined() ? QJsonValue() : value);
        }
    }
    // An undefined value is not kept by QJsonObject, so a border that is not worn left no key
    // above; null is put in to say so openly.
    for (const char* key : {"border", "avatar_effect"}) {
        if (event.value(QLatin1String(key)).isUndefined()) {
            event.insert(QLatin1String(key), QJsonValue());
        }
    }
    service.sockets().broadcastJson(event);
    return Reply::json(withBanner(service, appearance));
}

// Only hands out an id and an address. The type given here is remembered under the id, because
// attachBanner later decides by it whether the picture costs credits.
Reply uploadUrl(FakeService& service, const Request& request) {
    AppearanceState& state = service.state<AppearanceState>();
    const QString type =
        request.jsonObject().value_or(QJsonObject()).value("file_type"_L1).toString(u"image/jpeg"_s);
    const QString imageId = u"banner-%1"_s.arg(state.nextImage++);
    state.bannerUploads[imageId] = type;
    // Also saves the counter, so an id is not handed out again after a restart.
    service.stateChanged();
    return Reply::json(QJsonObject{
        {"upload_url"_L1, service.url(QString::fromLatin1(kUploadPath) + u"/"_s + imageId).toString()},
        {"image_id"_L1, imageId}});
}

// Puts an uploaded picture in place as the banner. The checks run from unknown id through not
// ready to refused, and credits are taken only after them, so a failed try costs nothing.
Reply attachBanner(FakeService& service, const Request& request) {
    AppearanceState& state = service.state<AppearanceState>();
    const QString user = tokenUser(request);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString imageId = body.value("image_id"_L1).toString();
    if (!state.bannerUploads.count(imageId)) {
        return Reply::error(404, u"No such picture"_s);
    }
    // Not ready means either that the object has not arrived in the store or that a test asked for
    // delays. With bannerNotReady at 2 the first two tries fail and the third goes on, provided
    // the upload is there; max() keeps the counter at 0 when only the upload is missing.
    if (state.bannerNotReady > 0 || !service.state<UploadStore>().objects.contains(imageId)) {
        state.bannerNotReady = std::max(0, state.bannerNotReady - 1);
        return Reply::error(400, u"The picture is still being processed"_s, u"not_ready"_s);
    }
    if (state.refusePictures) {
        return Reply::json(QJsonObject{{"error"_L1, u"picture_not_allowed"_s}}, 422);
    }
    // Goes by the type declared when the address was asked for, not by the stored bytes. The
    // upload record stays, so attaching the same GIF again is paid for again.
    if (state.bannerUploads.at(imageId) == u"image/gif"_s) {
        CosmeticsState& shop = service.state<CosmeticsState>();
        const qint64 balance = shop.balanceOf(user);
        if (balance < state.animatedPictureCredits) {
            return Reply::error(402, u"Animated pictures cost credits"_s, u"insufficient_credits"_s);
        }
        shop.balances[user] = balance - state.animatedPictureCredits;
    }
    QJsonObject appearance = appearanceOf(service, user);
    // The bare path is stored; withBanner adds the address for the answer alone.
    appearance.insert("banner_url"_L1, QString(QString::fromLatin1(kUploadPath) + u"/"_s + imageId));
    // Framing belongs to one picture, so a request without it drops the framing of the banner
    // before.
    if (body.value("framing"_L1).isObject()) {
        appearance.insert("banner_framing"_L1, body.value("framing"_L1));
    } else {
        appearance.remove("banner_framing"_L1);
    }
    state.byUserId[user] = appearance;
    service.stateChanged();
    return Reply::json(withBanner(service, appearance));
}

Reply clearBanner(FakeService& service, const Request& request) {
    const QString user = tokenUser(request);
    QJsonObject appearance = appearanceOf(service, user);
    appearance.remove("banner_url"_L1);
    appearance.remove("banner_framing"_L1);
    // Stored even when nothing is left, and from then on this entry is used in place of a made-up
    // look.
    service.state<AppearanceState>().byUserId[user] = appearance;
    service.stateChanged();
    return Reply::json(appearance);
}

// Saves what users have done. The test switches, such as blocked words, refusals and delays, are
// left out.
QJsonObject appearancesToJson(const AppearanceState& state) {
    QJsonObject users;
    for (const auto& [user, appearance] : state.byUserId) {
        users.insert(user, appearance);
    }
    QJsonObject uploads;
    for (const auto& [image, type] : state.bannerUploads) {
        uploads.insert(image, type);
    }
    return {{"users"_L1, users}, {"banner_uploads"_L1, uploads}, {"next_image"_L1, state.nextImage}};
}

void appearancesFromJson(AppearanceState& state, const QJsonObject& json) {
    const QJsonObject users = json.value("users"_L1).toObject();
    for (auto it = users.begin(); it != users.end(); ++it) {
        state.byUserId[it.key()] = it.value().toObject();
    }
    const QJsonObject uploads = json.value("banner_uploads"_L1).toObject();
    for (auto it = uploads.begin(); it != uploads.end(); ++it) {
        state.bannerUploads[it.key()] = it.value().toString();
    }
    // Falls back to 1, the first number, when the saved state has none. Restored along with the
    // uploads, it keeps new ids clear of the old ones: a saved 4 makes the next id "banner-4".
    state.nextImage = json.value("next_image"_L1).toInt(1);
}

}  // namespace

void addAppearanceRoutes(FakeService& service) {
    const QString base = QString(base::profile) + "/profile"_L1;
    service.route(u"POST"_s, base + "/users/appearance"_L1,
                  [&service](const Request& request) { return batch(service, request); });
    service.route(u"GET"_s, base + "/users/<id>"_L1,
                  [&service](const Request& request) { return publicProfile(service, request); });
    // The user's own appearance comes with everything stored, unlike the batch answer; a user with
    // nothing stored or made up gets an empty object, not an error.
    service.route(u"GET"_s, base + "/appearance"_L1, [&service](const Request& request) {
        return Reply::json(withBanner(service, appearanceOf(service, tokenUser(request))));
    });
    service.route(u"PUT"_s, base + "/appearance"_L1,
                  [&service](const Request& request) { return putAppearance(service, request); });
    service.route(u"POST"_s, base + "/banner/upload-url"_L1,
                  [&service](const Request& request) { return uploadUrl(service, request); });
    service.route(u"PUT"_s, base + "/banner"_L1,
                  [&service](const Request& request) { return attachBanner(service, request); });
    service.route(u"DELETE"_s, base + "/banner"_L1,
                  [&service](const Request& request) { return clearBanner(service, request); });
    service.persist<AppearanceState>(u"appearances"_s, appearancesToJson, appearancesFromJson);
}

}  // namespace zt::fake
