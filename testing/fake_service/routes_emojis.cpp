// The stand-in's custom emojis (emojis_state.h).

#include <QJsonArray>
#include <QUrl>
#include <algorithm>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/slots_state.h"
#include "testing/fake_service/upload_store.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the emoji requests under the sticker base path from EmojisState. A new picture takes
// three steps: uploadUrl reserves an id and a key for the user, the bytes arrive in UploadStore
// under that key, and create turns the reservation into an emoji and copies the bytes into the
// state's pictures. The picture handler then serves them at the path built here. Handlers that
// change emojis, reservations or preferences call stateChanged, and addEmojiRoutes hooks the state
// up to be saved and loaded as JSON.
QString cdnPath(const QString& key) {
    return base::sticker + "/cdn/"_L1 + key;
}

// Pictures stored here are kept as paths (the port changes between runs); answers carry addresses.
QJsonObject outward(FakeService& service, QJsonObject emoji) {
    const QString url = emoji.value("url"_L1).toString();
    // Works on a copy of the emoji, so the stored one keeps its path. A url that doesn't begin
    // with this path is passed on unchanged.
    if (url.startsWith(base::sticker + "/cdn/"_L1))
        emoji.insert("url"_L1, service.url(url).toString());
    return emoji;
}

// A missing limit reads as 0, which leaves no slot free.
bool slotFree(FakeService& service, const QString& user) {
    const int limit = service.state<SlotsState>().emojis.value("limit"_L1).toInt();
    return service.state<EmojisState>().ownedBy(user) < limit;
}

// Both forms are a 409; the flag picks whether the body carries a code or an error text.
Reply noSlot(FakeService& service) {
    if (service.state<EmojisState>().conflictWithoutError)
        return Reply::json(QJsonObject{{"code"_L1, u"slot_limit"_s}}, 409);
    return Reply::json(QJsonObject{{"error"_L1, u"All your emoji slots are taken"_s}}, 409);
}

// The url is stored as given, so callers pass the path and apply outward only to the answer. The
// slug starts as the lower-case name.
QJsonObject newEmoji(FakeService& service, const QString& id, const QString& owner, const QString& name,
                     const QString& url, const QString& type) {
    return QJsonObject{{"id"_L1, id},
                       {"url"_L1, url},
                       {"name"_L1, name},
                       {"slug"_L1, name.toLower()},
                       {"type"_L1, type},
                       {"owner_id"_L1, owner},
                       {"created_at"_L1, chats::nowMs(service)},
                       {"use_count"_L1, 0}};
}

// The counter fills the last twelve digits, padded with zeros, so 7 ends in 000000000007. It
// advances for reservations as well as copies, so the two never get the same number. The letters
// are lower case because lookups lower the requested id.
QString nextId(EmojisState& state) {
    return u"e0000000-0000-4000-8000-%1"_s.arg(state.nextEmoji++, 12, 10, QLatin1Char('0'));
}

// Returns both lists even for a user with nothing stored, as empty arrays. The lookup with [] may
// add an entry for that user, so the state can't be const here.
QJsonObject preferencesOf(EmojisState& state, const QString& user) {
    QJsonObject prefs = state.preferences[user];
    return QJsonObject{{"user_id"_L1, user},
                       {"recent_emoji_ids"_L1, prefs.value("recent_emoji_ids"_L1).toArray()},
                       {"favorite_emoji_ids"_L1, prefs.value("favorite_emoji_ids"_L1).toArray()}};
}

// Drops every occurrence of the id and keeps the order of the rest.
QJsonArray withoutId(const QJsonArray& ids, const QString& id) {
    QJsonArray out;
    for (const QJsonValue& v : ids)
        if (v.toString() != id)
            out.append(v);
    return out;
}

Reply mine(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty())
        return Reply::error(401, u"Missing token"_s);
    std::vector<QJsonObject> own;
    for (const auto& [id, emoji] : service.state<EmojisState>().emojis)
        if (emoji.value("owner_id"_L1).toString() == user)
            own.push_back(emoji);
    // The map is walked by id, so the list is put in order of creation here, oldest first. The
    // stable sort keeps emojis with equal times in the order of that walk.
    std::stable_sort(own.begin(), own.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("created_at"_L1).toInteger() < b.value("created_at"_L1).toInteger();
    });
    QJsonArray list;
    for (const QJsonObject& emoji : own)
        list.append(outward(service, emoji));
    return Reply::json(list);
}

Reply one(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const QString id = request.param(u"id"_s).toLower();
    // Counted before the lookup, so requests for unknown ids are counted too.
    ++state.asks[id];
    const auto it = state.emojis.find(id);
    if (it == state.emojis.end())
        return Reply::error(404, u"Emoji not found"_s);
    return Reply::json(outward(service, it->second));
}

Reply rename(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const auto it = state.emojis.find(request.param(u"id"_s).toLower());
    if (it == state.emojis.end())
        return Reply::error(404, u"Emoji not found"_s);
    // Checked after the lookup: an unknown id is a 404 for everyone, and only an existing emoji of
    // another owner gives 403.
    if (it->second.value("owner_id"_L1).toString() != bearerUser(request))
        return Reply::error(403, u"Not your emoji"_s);
    // A body that isn't a JSON object counts as an empty one, so it ends in the 400 for the
    // missing name.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString name = body.value("name"_L1).toString().trimmed();
    if (name.isEmpty())
        return Reply::error(400, u"A name is required"_s);
    it->second.insert("name"_L1, name);
    // A slug in the body wins; otherwise it follows the new name, so "Party" gives "party".
    it->second.insert("slug"_L1, body.value("slug"_L1).toString(name.toLower()));
    service.stateChanged();
    return Reply::json(outward(service, it->second));
}

Reply remove(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const auto it = state.emojis.find(request.param(u"id"_s).toLower());
    if (it == state.emojis.end())
        return Reply::error(404, u"Emoji not found"_s);
    if (it->second.value("owner_id"_L1).toString() != bearerUser(request))
        return Reply::error(403, u"Not your emoji"_s);
    // Only the emoji goes. Its entry in pictures stays, because copies made from it point to the
    // same path.
    state.emojis.erase(it);
    service.stateChanged();
    // A 204 carries no body, so the success object is sent only with other statuses.
    if (state.deleteStatus == 204)
        return Reply::empty(204);
    return Reply::json(QJsonObject{{"success"_L1, true}}, state.deleteStatus);
}

// Doesn't ask who owns the source. The copy gets its own id and owner but shares the source's
// picture, so no bytes are duplicated.
Reply copy(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const QString user = bearerUser(request);
    const auto it = state.emojis.find(request.param(u"id"_s).toLower());
    if (it == state.emojis.end())
        return Reply::error(404, u"Emoji not found"_s);
    if (!slotFree(service, user))
        return noSlot(service);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // A name in the body wins over the source's name, and renameCopies adds its ending to either:
    // "wave" becomes "wave_copy".
    QString name = body.value("name"_L1).toString(it->second.value("name"_L1).toString());
    if (state.renameCopies)
        name += "_copy"_L1;
    const QString id = nextId(state);
    QJsonObject made = newEmoji(service, id, user, name, it->second.value("url"_L1).toString(),
                                it->second.value("type"_L1).toString(u"static"_s));
    state.emojis[id] = made;
    service.stateChanged();
    return Reply::json(outward(service, made), state.copyStatus);
}

// Nothing shows up as an emoji yet; this only hands out the id and the two addresses that create
// relies on later.
Reply uploadUrl(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const QString user = bearerUser(request);
    if (user.isEmpty())
        return Reply::error(401, u"Missing token"_s);
    if (!slotFree(service, user))
        return noSlot(service);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString type = body.value("file_type"_L1).toString();
    const QString id = nextId(state);
    const QString key = u"emoji-"_s + id;
    // Remembers who asked, so that create can refuse the id to another user.
    state.reserved[id] = QJsonObject{{"owner"_L1, user}, {"key"_L1, key}, {"file_type"_L1, type}};
    // Filed under the same key as the reservation, which is also the last part of the upload
    // address.
    service.state<UploadStore>().expectedTypes[key] = type;
    service.stateChanged();
    // The cdn address is handed out early: the picture handler finds nothing under the key until
    // create has stored the bytes.
    QJsonObject answer{{"upload_url"_L1, service
                                             .url(QString::fromLatin1(kUploadPath) + u'/' +
                                                  QString::fromLatin1(QUrl::toPercentEncoding(key)))
                                             .toString()},
                       {"cdn_url"_L1, service.url(cdnPath(key)).toString()}};
    // The same id goes out under one of two field names, chosen by the state's flag.
    answer.insert(state.answerStickerId ? "sticker_id"_L1 : "emoji_id"_L1, id);
    return Reply::json(answer);
}

Reply create(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const QString user = bearerUser(request);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString id = body.value("emoji_id"_L1).toString();
    const auto reserved = state.reserved.find(id);
    // Another user's reservation gets the same answer as an id that was never handed out.
    if (reserved == state.reserved.end() || reserved->second.value("owner"_L1).toString() != user)
        return Reply::error(400, u"Unknown emoji id"_s);
    const QString key = reserved->second.value("key"_L1).toString();
    const UploadStore& store = service.state<UploadStore>();
    const auto object = store.objects.constFind(key);
    if (object == store.objects.cend())
        return Reply::error(400, u"Nothing was uploaded for this emoji"_s);
    // Checked again because the user's slots may have filled up since uploadUrl reserved the id.
    if (!slotFree(service, user))
        return noSlot(service);
    const QString name = body.value("name"_L1).toString().trimmed();
    if (name.isEmpty())
        return Reply::error(400, u"A name is required"_s);
    // Copies the bytes out of UploadStore so that the emoji state holds its pictures itself. They
    // are kept as base64 because JSON can't hold raw bytes.
    state.pictures[key] = QJsonObject{{"content_type"_L1, object->contentType},
                                      {"data"_L1, QString::fromLatin1(object->body.toBase64())}};
    const QJsonObject made =
        newEmoji(service, id, user, name, cdnPath(key), body.value("type"_L1).toString(u"static"_s));
    state.emojis[id] = made;
    // A reservation works once: a second create with this id gets the 400 for an unknown id. The
    // refusals above leave it in place, so the client can try again with the same upload.
    state.reserved.erase(reserved);
    service.stateChanged();
    return Reply::json(outward(service, made), 201);
}

// Undoes the base64 that create applied and sends the content type that came with the upload.
Reply picture(FakeService& service, const Request& request) {
    const EmojisState& state = service.state<EmojisState>();
    const auto it = state.pictures.find(request.param(u"key"_s));
    if (it == state.pictures.end())
        return Reply::error(404, u"No such picture"_s);
    return Reply::text(QByteArray::fromBase64(it->second.value("data"_L1).toString().toLatin1()), 200,
                       it->second.value("content_type"_L1).toString().toUtf8());
}

Reply getPreferences(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty())
        return Reply::error(401, u"Missing token"_s);
    return Reply::json(preferencesOf(service.state<EmojisState>(), user));
}

// The three changes are independent and may come in one request. Removal runs last, so an id that
// is both added to and removed from the favorites ends up removed.
Reply changePreferences(FakeService& service, const Request& request) {
    EmojisState& state = service.state<EmojisState>();
    const QString user = bearerUser(request);
    if (user.isEmpty())
        return Reply::error(401, u"Missing token"_s);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    QJsonObject prefs = preferencesOf(state, user);
    QJsonArray recent = prefs.value("recent_emoji_ids"_L1).toArray();
    QJsonArray favorites = prefs.value("favorite_emoji_ids"_L1).toArray();
    if (const QString id = body.value("add_recent"_L1).toString(); !id.isEmpty()) {
        // Taken out first so that a repeated emoji moves to the front instead of appearing twice:
        // [a, b, c] with c used again becomes [c, a, b].
        recent = withoutId(recent, id);
        recent.prepend(id);
        // The list is newest first, so the emojis dropped beyond 50 are those used longest ago.
        while (recent.size() > 50)
            recent.removeLast();
    }
    if (const QString id = body.value("add_favorite"_L1).toString(); !id.isEmpty()) {
        // Favorites grow at the end, so adding one again moves it to the last place.
        favorites = withoutId(favorites, id);
        favorites.append(id);
    }
    if (const QString id = body.value("remove_favorite"_L1).toString(); !id.isEmpty())
        favorites = withoutId(favorites, id);
    // Replaces the whole entry with the two lists; preferencesOf puts the user id back in for the
    // answer.
    state.preferences[user] =
        QJsonObject{{"recent_emoji_ids"_L1, recent}, {"favorite_emoji_ids"_L1, favorites}};
    service.stateChanged();
    return Reply::json(preferencesOf(state, user));
}

}  // namespace

void addEmojiRoutes(FakeService& service) {
    const auto add = [&service](const QString& method, const QString& path,
                                Reply (*handler)(FakeService&, const Request&)) {
        // The handler is captured by value because add's parameters are gone when a request
        // arrives. The service is captured by reference and must outlive its routes.
        service.route(method, path, [&service, handler](const Request& r) { return handler(service, r); });
    };
    const QString emojis = base::sticker + "/emojis"_L1;
    add(u"GET"_s, emojis + "/<id>"_L1, one);
    add(u"PATCH"_s, emojis + "/<id>"_L1, rename);
    add(u"DELETE"_s, emojis + "/<id>"_L1, remove);
    add(u"POST"_s, emojis + "/<id>/copy"_L1, copy);
    // Added after "/<id>", so they win over it.
    add(u"GET"_s, emojis + "/me"_L1, mine);
    add(u"POST"_s, emojis + "/upload-url"_L1, uploadUrl);
    add(u"POST"_s, emojis, create);
    // Must stay in step with cdnPath, which builds the addresses that lead here.
    add(u"GET"_s, base::sticker + "/cdn/<key>"_L1, picture);
    add(u"GET"_s, base::sticker + "/emoji-preferences"_L1, getPreferences);
    add(u"PATCH"_s, base::sticker + "/emoji-preferences"_L1, changePreferences);
    service.persist<EmojisState>(
        u"emojis"_s, [](const EmojisState& s) { return s.toJson(); },
        [](EmojisState& s, const QJsonObject& json) { s.fromJson(json); });
}

}  // namespace zt::fake
