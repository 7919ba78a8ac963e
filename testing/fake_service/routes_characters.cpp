// The character interface of the stand-in (characters_state.h).

#include <QJsonArray>
#include <QRegularExpression>

#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/slots_state.h"
#include "testing/fake_service/upload_store.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;
using chats::nowSeconds;

namespace {

// Prefix that addCharacterRoutes puts before each path it registers. An empty path gives the
// collection itself, "/<id>" a single character.
const QString kCharacters = base::character + "/characters"_L1;

// The keys of the character object the routes answer; seed keys and anything else stay inside.
const QStringList& characterKeys() {
    // wireOf copies just these keys from a stored row, so a new field must be listed here or it is
    // kept in the state but not answered. Seed keys such as owner_id, avatar_url and
    // created_ago_min are left out on purpose: wireOf reads them to work out created_by,
    // avatar_image_id and created_at.
    static const QStringList keys{u"character_id"_s,
                                  u"name"_s,
                                  u"description"_s,
                                  u"avatar_image_id"_s,
                                  u"personality"_s,
                                  u"background"_s,
                                  u"profile_sections"_s,
                                  u"personality_position"_s,
                                  u"background_position"_s,
                                  u"tag"_s,
                                  u"created_by"_s,
                                  u"created_at"_s,
                                  u"updated_at"_s,
                                  u"banner_url"_s,
                                  u"banner_framing"_s,
                                  u"banner_hidden"_s,
                                  u"border"_s,
                                  u"avatar_effect"_s,
                                  u"profile_effect"_s,
                                  u"card_frame"_s,
                                  u"bubble"_s,
                                  u"nameplate"_s};
    return keys;
}

// Lower-cases first, because the pattern knows only small letters, then turns each run of other
// characters into one hyphen and trims the ends: "Mira O'Dell!" becomes "mira-o-dell-" and then
// "mira-o-dell". Letters outside a-z count as separators too, so a name made up wholly of them
// gives an empty slug.
QString slugOf(const QString& name) {
    QString slug = name.toLower();
    slug.replace(QRegularExpression(u"[^a-z0-9]+"_s), u"-"_s);
    return slug.remove(QRegularExpression(u"^-+|-+$"_s));
}

// A stored row in the client's character JSON.
QJsonObject wireOf(const QJsonObject& row, qint64 nowSeconds) {
    // Starts from nothing and adds what the row holds; the steps after the loop fill in what a
    // sparse seed row lacks. The row itself isn't changed, so these derived values are worked out
    // anew for each answer.
    QJsonObject out;
    for (const QString& key : characterKeys()) {
        if (row.contains(key)) {
            out.insert(key, row.value(key));
        }
    }
    // This asks whether the key is there, not whether it has text: a created_by that is present
    // but empty is answered as it stands, while ownerOf falls back to owner_id in that case.
    if (!out.contains("created_by"_L1)) {
        out.insert("created_by"_L1, row.value("owner_id"_L1).toString());
    }
    // A seeded picture is the character's avatar image on the media interface.
    if (const QString seeded = seedImageIdOf(row.value("avatar_url"_L1).toString());
        !seeded.isEmpty() && !row.contains("avatar_image_id"_L1)) {
        // Reached only when the row has no avatar_image_id of its own, so a picture set through
        // setAvatar wins over the seeded one.
        out.insert("avatar_image_id"_L1, seeded);
    }
    // create() stores a tag with the row, so a later rename doesn't change it. A row without one,
    // whether seeded or cleared by an update with an empty tag, gets it here from its current
    // name.
    if (!out.contains("tag"_L1)) {
        out.insert("tag"_L1, slugOf(row.value("name"_L1).toString()));
    }
    if (!out.contains("created_at"_L1)) {
        // A seed gives its age in minutes, the answer is in seconds: with the clock at 1000, an
        // age of 3 gives 1000 - 180 = 820. A row without an age counts as made now, and the result
        // moves along with the clock.
        out.insert("created_at"_L1, nowSeconds - row.value("created_ago_min"_L1).toInteger() * 60);
    }
    // Has to follow the created_at step, since it copies the value which that step may just have
    // put into the answer.
    if (!out.contains("updated_at"_L1)) {
        out.insert("updated_at"_L1, out.value("created_at"_L1));
    }
    return out;
}

// The owner as list() and ownedCount() compare it: created_by, which create() and duplicate()
// write, goes before the owner_id of a seed. A row with neither has an empty owner.
QString ownerOf(const QJsonObject& row) {
    const QString by = row.value("created_by"_L1).toString();
    return by.isEmpty() ? row.value("owner_id"_L1).toString() : by;
}

// Counts the rows afresh on each call instead of keeping a tally, so a character removed by
// remove() frees its slot at once. create() and duplicate() hold the result against
// characterSlotLimit, and the "/slots" routes report it as the slots used.
int ownedCount(const CharactersState& state, const QString& owner) {
    int count = 0;
    for (const auto& [id, row] : state.byId) {
        count += ownerOf(row) == owner ? 1 : 0;
    }
    return count;
}

std::optional<Reply> refusal(const CharactersState& state, const QJsonObject& body) {
    // The first field with a refusal decides the answer: with refused words in both name and
    // background, the client hears about the name. A field the body lacks is checked as an empty
    // string. Callers run this before they write, so a refusal leaves the stored rows as they
    // were.
    for (const QString& field : {u"name"_s, u"description"_s, u"personality"_s, u"background"_s}) {
        if (auto refused = wordRefusal(state.refusedWords, body.value(field).toString(), field)) {
            return refused;
        }
    }
    return std::nullopt;
}

Reply characterNotFound() {
    return Reply::error(404, u"Character not found"_s, u"character_not_found"_s);
}

// Takes the host from the request itself, so the addresses handed out lead back to wherever the
// client reached the service, whatever port that was.
QString hostOf(const Request& request) {
    return u"http://"_s + QString::fromUtf8(request.header("Host"));
}

// Where the stand-in's CDN serves a picture.
QString cdnUrl(const Request& request, const QString& imageId) {
    return hostOf(request) + base::media + u"/cdn/"_s + imageId;
}

// Sets or clears the given keys: "" and [] clear, other values set.
void applyChanges(QJsonObject& row, const QJsonObject& body, const QStringList& keys) {
    for (const QString& key : keys) {
        // A key missing from the body leaves the stored value alone, which lets update() take
        // partial bodies. Keys of the body that the caller didn't list are ignored.
        if (!body.contains(key)) {
            continue;
        }
        const QJsonValue value = body.value(key);
        // Null clears as well. false, 0 and an empty object are values and get stored, which is
        // why update() treats banner_hidden apart. Clearing removes the key altogether, so the
        // answer then lacks the field, or has a derived one in the case of the tag.
        if ((value.isString() && value.toString().isEmpty()) ||
            (value.isArray() && value.toArray().isEmpty()) || value.isNull()) {
            row.remove(key);
        } else {
            row.insert(key, value);
        }
    }
}

// Keeps updated_at strictly rising, even for two edits within the same second: with 100 stored and
// the clock at 100 it becomes 101. A row without the key counts from 0, so the clock decides.
void touch(FakeService& service, QJsonObject& row) {
    const qint64 now = nowSeconds(service);
    const qint64 before = row.value("updated_at"_L1).toInteger();
    row.insert("updated_at"_L1, qMax(now, before + 1));
}

// Every chat that holds the character hears that it was edited.
void announceEdited(FakeService& service, const QString& characterId, const QString& by) {
    for (const auto& [chatId, rows] : service.state<ChatsState>().characters) {
        for (const QJsonValue& row : rows) {
            if (row.toObject().value("character_id"_L1).toString() == characterId) {
                announceCharacterChanged(service, chatId, u"edited"_s, {characterId}, by);
                // One match is enough for a chat. Without this, a chat holding the character in
                // two rows would be told twice about a single edit.
                break;
            }
        }
    }
}

Reply list(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QJsonArray rows;
    for (const auto& [id, row] : service.state<CharactersState>().byId) {
        if (ownerOf(row) == caller) {
            rows.append(wireOf(row, nowSeconds(service)));
        }
    }
    return Reply::json(QJsonObject{{"characters"_L1, rows}});
}

Reply one(FakeService& service, const Request& request) {
    // Looks the character up by its id alone, so a caller can also read one that belongs to
    // someone else, unlike in list().
    const auto& rows = service.state<CharactersState>().byId;
    const auto it = rows.find(request.param(u"id"_s));
    return it == rows.end() ? characterNotFound() : Reply::json(wireOf(it->second, nowSeconds(service)));
}

Reply batch(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    // A value other than 200 fails the whole batch with that status before the body is read, so a
    // test can play a service whose batch route doesn't work.
    if (state.batchStatus != 200) {
        return Reply::error(state.batchStatus, u"Not here"_s);
    }
    QJsonArray found;
    QJsonArray missing;
    // A body that isn't JSON or has no "ids" gives an empty array here, and the answer is then two
    // empty lists rather than an error. Results keep the order asked for, and an id given twice is
    // answered twice.
    for (const QJsonValue& id : request.jsonObject().value_or(QJsonObject()).value("ids"_L1).toArray()) {
        const auto it = state.byId.find(id.toString());
        if (it == state.byId.end()) {
            // Goes back just as the client sent it, so the client can match it with its own list.
            missing.append(id);
        } else {
            found.append(wireOf(it->second, nowSeconds(service)));
        }
    }
    return Reply::json(QJsonObject{{"characters"_L1, found}, {"missing"_L1, missing}});
}

QJsonObject& store(FakeService& service, QJsonObject row) {
    CharactersState& state = service.state<CharactersState>();
    // The counter is shared with the picture ids of uploadAddress() and portrait(), so character
    // numbers may have gaps: char_5, then avatar_6, then char_7.
    const QString id = u"char_%1"_s.arg(state.nextId++);
    // Overwrites any id and times the row came with. duplicate() relies on this, as its copy still
    // carries those of the source.
    row.insert("character_id"_L1, id);
    const qint64 now = nowSeconds(service);
    row.insert("created_at"_L1, now);
    row.insert("updated_at"_L1, now);
    return state.byId[id] = row;
}

Reply create(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const QString caller = bearerUser(request);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // The slot check comes first, so a caller with no room gets the 409 even when the body would
    // be refused too. With a limit of 3, the third character is still made and the fourth is
    // refused.
    if (ownedCount(state, caller) >= state.characterSlotLimit) {
        return Reply::error(409, u"You have no free character slot."_s, u"slot_limit"_s);
    }
    if (auto refused = refusal(state, body)) {
        return *refused;
    }
    // The trimming serves this test alone: a name of nothing but blanks is refused, while an
    // accepted name is stored with the blanks it came with.
    if (body.value("name"_L1).toString().trimmed().isEmpty()) {
        return Reply::error(400, u"A character needs a name"_s);
    }
    QJsonObject row;
    // Takes fewer keys than update(): border, effects, frames and the other decoration of a
    // character are ignored on creation and have to be set by a later update.
    applyChanges(row, body,
                 {u"name"_s, u"description"_s, u"personality"_s, u"background"_s, u"profile_sections"_s,
                  u"personality_position"_s, u"background_position"_s, u"tag"_s});
    row.insert("created_by"_L1, caller);
    if (!row.contains("tag"_L1)) {
        row.insert("tag"_L1, slugOf(row.value("name"_L1).toString()));
    }
    // The answer is built from the row as store() returns it, since the local row has neither the
    // new id nor the times.
    return Reply::json(wireOf(store(service, row), nowSeconds(service)), 201);
}

Reply update(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const auto it = state.byId.find(request.param(u"id"_s));
    if (it == state.byId.end()) {
        return characterNotFound();
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // Stands before the first write, so a refused update changes nothing and no chat is told of
    // it.
    if (auto refused = refusal(state, body)) {
        return *refused;
    }
    QJsonObject& row = it->second;
    applyChanges(
        row, body,
        {u"name"_s, u"description"_s, u"personality"_s, u"background"_s, u"profile_sections"_s,
         u"personality_position"_s, u"background_position"_s, u"tag"_s, u"border"_s, u"avatar_effect"_s,
         u"profile_effect"_s, u"banner_framing"_s, u"card_frame"_s, u"bubble"_s, u"nameplate"_s});
    // Kept as a flag that is there only while true: false removes the key, where applyChanges
    // would have stored the false. A body without the key leaves the flag as it is.
    if (body.contains("banner_hidden"_L1)) {
        if (body.value("banner_hidden"_L1).toBool()) {
            row.insert("banner_hidden"_L1, true);
        } else {
            row.remove("banner_hidden"_L1);
        }
    }
    touch(service, row);
    // The answer is a copy taken after touch(), so it has the new updated_at, and before the chats
    // are told, so nothing the announcement sets off can show in it.
    const QJsonObject answer = wireOf(row, nowSeconds(service));
    announceEdited(service, it->first, bearerUser(request));
    return Reply::json(answer);
}

Reply remove(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    // erase() returns how many rows went: 1 gives the 204, 0 means the id was unknown. The picture
    // history under that id stays, and chats holding the character aren't told.
    return state.byId.erase(request.param(u"id"_s)) ? Reply::empty(204) : characterNotFound();
}

Reply duplicate(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const auto it = state.byId.find(request.param(u"id"_s));
    if (it == state.byId.end()) {
        return characterNotFound();
    }
    const QString caller = bearerUser(request);
    // The caller's slots count here, not those of the source's owner, because the copy will belong
    // to the caller.
    if (ownedCount(state, caller) >= state.characterSlotLimit) {
        return Reply::error(409, u"You have no free character slot."_s, u"slot_limit"_s);
    }
    // Copies the answered form instead of the stored row. That leaves owner_id, avatar_url and the
    // seeded age behind, while what they stood for comes along resolved: a seeded picture arrives
    // as avatar_image_id, and a derived tag is stored for good.
    QJsonObject copy = wireOf(it->second, nowSeconds(service));
    copy.insert("name"_L1, request.jsonObject().value_or(QJsonObject()).value("name"_L1).toString());
    copy.insert("created_by"_L1, caller);
    return Reply::json(wireOf(store(service, copy), nowSeconds(service)), 201);
}

// A new picture: an upload address for its bytes and a media object the CDN serves.
Reply uploadAddress(FakeService& service, const Request& request, const QString& kind) {
    // Just prepares the picture. The character doesn't change until the client passes the returned
    // image_id to setAvatar() or attachBanner().
    if (!service.state<CharactersState>().byId.contains(request.param(u"id"_s))) {
        return characterNotFound();
    }
    const QString imageId = u"%1_%2"_s.arg(kind).arg(service.state<CharactersState>().nextId++);
    // Indexing is the whole point of this line: it creates an empty entry for the id in the media
    // state.
    service.state<MediaState>().images[imageId];
    // Marked ready before any bytes have come in. A picture that is still being processed is
    // played by bannerRejections in attachBanner() instead.
    service.state<MediaState>().cdnReady.insert(imageId);
    return Reply::json(QJsonObject{
        {"upload_url"_L1, QString(hostOf(request) + QString::fromLatin1(kUploadPath) + u"/"_s + imageId)},
        {"cdn_url"_L1, cdnUrl(request, imageId)},
        {"image_id"_L1, imageId}});
}

Reply setAvatar(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const auto it = state.byId.find(request.param(u"id"_s));
    if (it == state.byId.end()) {
        return characterNotFound();
    }
    // A test picks the outcome through avatarStatus. 402 and 422 are acted on here, before
    // anything is written; other values let the change through.
    if (state.avatarStatus == 402) {
        return Reply::error(402, u"An animated picture costs credits"_s);
    }
    if (state.avatarStatus == 422) {
        return Reply::json(QJsonObject{{"error"_L1, u"picture_not_allowed"_s}}, 422);
    }
    const QString imageId = request.jsonObject().value_or(QJsonObject()).value("image_id"_L1).toString();
    it->second.insert("avatar_image_id"_L1, imageId);
    touch(service, it->second);
    QJsonArray& history = state.avatarHistory[it->first];
    // The newest picture goes first. The length of this list is also what the "image-slots" routes
    // report as used, so each picture set here takes a slot.
    history.prepend(QJsonObject{
        {"image_id"_L1, imageId}, {"cdn_url"_L1, cdnUrl(request, imageId)}, {"status"_L1, u"active"_s}});
    return Reply::json(wireOf(it->second, nowSeconds(service)));
}

Reply clearAvatar(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const auto it = state.byId.find(request.param(u"id"_s));
    if (it == state.byId.end()) {
        return characterNotFound();
    }
    // Both keys have to go: with avatar_url left in place, wireOf() would derive an
    // avatar_image_id from it and the picture would be back in the next answer. The history keeps
    // its entries.
    it->second.remove("avatar_image_id"_L1);
    it->second.remove("avatar_url"_L1);  // nor the seeded picture
    touch(service, it->second);
    return Reply::empty(204);
}

Reply deleteHistoryImage(FakeService& service, const Request& request) {
    // The character itself isn't looked up. An unknown id gets an empty history here, the loop
    // finds nothing, and the answer is the 404 for the image.
    QJsonArray& history = service.state<CharactersState>().avatarHistory[request.param(u"id"_s)];
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (history.at(i).toObject().value("image_id"_L1).toString() == request.param(u"imageId"_s)) {
            history.removeAt(i);
            // Leaves the loop right after the removal, which has shifted the later entries down by
            // one. The character's current picture isn't touched, even when it is the one taken
            // out of the history.
            return Reply::empty(204);
        }
    }
    return Reply::error(404, u"Image not found"_s);
}

Reply attachBanner(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const auto it = state.byId.find(request.param(u"id"_s));
    if (it == state.byId.end()) {
        return characterNotFound();
    }
    if (state.bannerStatus == 402) {
        return Reply::error(402, u"An animated banner costs credits"_s);
    }
    if (state.bannerStatus == 422) {
        return Reply::json(QJsonObject{{"error"_L1, u"picture_not_allowed"_s}}, 422);
    }
    // Counts down one refusal per attempt: a value of 2 answers 400 twice and lets the third
    // attempt through, so a client's retries can be tested. The 402 and 422 above return earlier
    // and don't use up a refusal.
    if (state.bannerRejections > 0) {
        --state.bannerRejections;
        return Reply::error(400, u"The picture is still being processed"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString imageId = body.value("image_id"_L1).toString();
    // A banner is stored as a full address, with the host of this request in it, whereas an avatar
    // is stored as its image id.
    it->second.insert("banner_url"_L1, cdnUrl(request, imageId));
    // Without a framing object in the body, the framing of the previous banner stays.
    if (body.value("framing"_L1).isObject()) {
        it->second.insert("banner_framing"_L1, body.value("framing"_L1));
    }
    touch(service, it->second);
    return Reply::json(wireOf(it->second, nowSeconds(service)));
}

Reply clearBanner(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    const auto it = state.byId.find(request.param(u"id"_s));
    if (it == state.byId.end()) {
        return characterNotFound();
    }
    it->second.remove("banner_url"_L1);
    // Goes together with the picture, or the next banner attached without a framing would take
    // over the old one. banner_hidden is left as it is.
    it->second.remove("banner_framing"_L1);
    touch(service, it->second);
    return Reply::json(wireOf(it->second, nowSeconds(service)));
}

QJsonObject slots(int used, int limit) {
    return {{"used"_L1, used},
            {"limit"_L1, limit},
            {"pack_size"_L1, 1},
            {"pack_cost_credits"_L1, 50},
            {"price_step"_L1, 0},
            {"max"_L1, 100},
            {"packs_left"_L1, 100 - limit}};
}

// The character interface keeps only the limits; prices and the maximum are those of slots().
Reply buy(FakeService& service, const QString& kind, int used, int& limit, const Request& request) {
    // The report and the balance are local working copies handed to buySlotPacks(). What they hold
    // afterwards is written back to the wallet and to limit below, which is how a purchase
    // outlasts the request.
    QJsonObject report = slots(used, limit);
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const QString caller = bearerUser(request);
    qint64 balance = wallet.balanceOf(caller);
    Reply reply = buySlotPacks(service.state<SlotsState>(), kind, report, balance, request);
    wallet.balances[caller] = balance;
    // limit refers to a field of CharactersState. The fallback keeps the present limit if the
    // report has no number there.
    limit = report.value("limit"_L1).toInt(limit);
    return reply;
}

Reply portrait(FakeService& service, const Request& request) {
    CharactersState& state = service.state<CharactersState>();
    if (!state.byId.contains(request.param(u"id"_s))) {
        return characterNotFound();
    }
    // A test sets the outcome: "nothing", "refused" and "real" give a 400 with differing messages,
    // other text is read as a status number ("503" answers 503), and an empty value paints a
    // portrait. The words must be tested first, because toInt() would turn them into 0.
    const QString answer = state.portraitAnswer;
    if (answer == "nothing"_L1) {
        return Reply::error(400, u"Describe the character first, then ask for a portrait."_s);
    }
    if (answer == "refused"_L1) {
        return Reply::error(400, u"Couldn't paint a portrait from that description."_s);
    }
    if (answer == "real"_L1) {
        return Reply::error(400, u"Portraits can't show real people."_s);
    }
    if (!answer.isEmpty()) {
        return Reply::error(answer.toInt(), u"Portrait failed"_s);
    }
    // Sets up the picture as uploadAddress() does, but leaves the character alone; to show the
    // portrait, the client still has to set it as the avatar. The charge and balance answered are
    // fixed figures that fit the price route (100 - 10 = 90), and the wallet isn't touched.
    const QString imageId = u"portrait_%1"_s.arg(state.nextId++);
    service.state<MediaState>().images[imageId];
    service.state<MediaState>().cdnReady.insert(imageId);
    return Reply::json(QJsonObject{{"image_id"_L1, imageId},
                                   {"cdn_url"_L1, cdnUrl(request, imageId)},
                                   {"credits_charged"_L1, 10},
                                   {"balance"_L1, 90}},
                       201);
}

}  // namespace

void addCharacterRoutes(FakeService& service) {
    // Handlers are plain function pointers here, so a lambda passed to it must not capture
    // anything. The registered route keeps its own copy of the pointer and a reference to the
    // service.
    auto on = [&service](const QString& method, const QString& path,
                         Reply (*handler)(FakeService&, const Request&)) {
        service.route(method, kCharacters + path,
                      [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, QString(), list);
    on(u"POST"_s, QString(), create);
    on(u"GET"_s, u"/<id>"_s, one);
    on(u"PUT"_s, u"/<id>"_s, update);
    on(u"DELETE"_s, u"/<id>"_s, remove);
    on(u"POST"_s, u"/batch"_s, batch);
    on(u"POST"_s, u"/<id>/duplicate"_s, duplicate);
    on(u"POST"_s, u"/<id>/avatar/upload-url"_s,
       [](FakeService& s, const Request& r) { return uploadAddress(s, r, u"avatar"_s); });
    on(u"PUT"_s, u"/<id>/avatar"_s, setAvatar);
    on(u"DELETE"_s, u"/<id>/avatar"_s, clearAvatar);
    // An id without any history, known or not, is answered with an empty list rather than a 404.
    on(u"GET"_s, u"/<id>/avatars"_s, [](FakeService& s, const Request& r) {
        return Reply::json(
            QJsonObject{{"images"_L1, s.state<CharactersState>().avatarHistory[r.param(u"id"_s)]}});
    });
    on(u"DELETE"_s, u"/<id>/avatars/<imageId>"_s, deleteHistoryImage);
    on(u"POST"_s, u"/<id>/banner/upload-url"_s,
       [](FakeService& s, const Request& r) { return uploadAddress(s, r, u"banner"_s); });
    on(u"PUT"_s, u"/<id>/banner"_s, attachBanner);
    on(u"DELETE"_s, u"/<id>/banner"_s, clearBanner);
    // The pictures used are counted per character, but the limit is one number shared by all of
    // them, so slots bought through one character's route raise the limit for the others too.
    on(u"GET"_s, u"/<id>/image-slots"_s, [](FakeService& s, const Request& r) {
        const QString id = r.param(u"id"_s);
        return Reply::json(slots(int(s.state<CharactersState>().avatarHistory[id].size()),
                                 s.state<CharactersState>().imageSlotLimit));
    });
    on(u"POST"_s, u"/<id>/image-slots"_s, [](FakeService& s, const Request& r) {
        CharactersState& state = s.state<CharactersState>();
        return buy(s, u"images"_s, int(state.avatarHistory[r.param(u"id"_s)].size()), state.imageSlotLimit,
                   r);
    });
    on(u"GET"_s, u"/slots"_s, [](FakeService& s, const Request& r) {
        CharactersState& state = s.state<CharactersState>();
        // The report passes through answeredSlotReport() with the slots state, which the image
        // slots above don't do.
        return Reply::json(
            answeredSlotReport(s.state<SlotsState>(), u"characters"_s,
                               slots(ownedCount(state, bearerUser(r)), state.characterSlotLimit)));
    });
    on(u"POST"_s, u"/slots"_s, [](FakeService& s, const Request& r) {
        CharactersState& state = s.state<CharactersState>();
        return buy(s, u"characters"_s, ownedCount(state, bearerUser(r)), state.characterSlotLimit, r);
    });
    on(u"GET"_s, u"/<id>/portrait"_s, [](FakeService& s, const Request& r) {
        if (!s.state<CharactersState>().byId.contains(r.param(u"id"_s))) {
            return characterNotFound();
        }
        // Fixed figures. The 10 credits are also what portrait() says it charged, so the two have
        // to be changed together.
        return Reply::json(QJsonObject{{"credits"_L1, 10}, {"detailed_credits"_L1, 25}, {"balance"_L1, 100}});
    });
    on(u"POST"_s, u"/<id>/portrait"_s, portrait);
}

}  // namespace zt::fake
