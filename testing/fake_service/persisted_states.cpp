// The lasting forms of the states of the first route files (social accounts, messages, roles, the
// realtime message ids, uploads, profile preferences). Later route files register their own states next to
// their routes.

#include <QJsonArray>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/notifications_state.h"
#include "testing/fake_service/profile_auth_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/upload_store.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a token hash into one flat JSON object, which keeps its keys sorted, so the hash's
// changing order doesn't reach the output. The overload below reads it back; the argument type
// picks the direction.
QJsonObject stringHash(const QHash<QString, QString>& hash) {
    QJsonObject json;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        json.insert(it.key(), it.value());
    }
    return json;
}

// A missing value or one that is not an object gives an empty hash, as toObject() then yields an
// empty object. An entry that is not a string stays under its key with an empty text: {"t1": 7}
// becomes t1 → "".
QHash<QString, QString> stringHash(const QJsonValue& value) {
    QHash<QString, QString> hash;
    const QJsonObject json = value.toObject();
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        hash.insert(it.key(), it.value().toString());
    }
    return hash;
}

// Accounts go into a list because each row carries its own user id, from which the reader rebuilds
// the key. The expiry and rotation knobs are not written.
QJsonObject socialToJson(const ProfileAuthState& state) {
    QJsonArray accounts;
    for (const SocialAccount& a : state.accounts) {
        QJsonObject json{{"user_id"_L1, a.userId},
                         {"email"_L1, a.email},
                         {"name"_L1, a.name},
                         {"picture"_L1, a.picture},
                         {"has_password_set"_L1, a.hasPasswordSet}};
        // Written only when set, so the member's presence alone carries the optional: even an
        // empty ban object comes back as a ban.
        if (a.ban) {
            json.insert("ban"_L1, *a.ban);
        }
        accounts.append(json);
    }
    return {{"accounts"_L1, accounts},
            {"refresh_tokens"_L1, stringHash(state.refreshTokens)},
            {"id_tokens"_L1, stringHash(state.idTokens)},
            {"deleted_accounts"_L1, QJsonArray::fromStringList(state.deletedAccounts)}};
}

void socialFromJson(ProfileAuthState& state, const QJsonObject& json) {
    for (const QJsonValue& value : json.value("accounts"_L1).toArray()) {
        const QJsonObject a = value.toObject();
        // Filled by position, so this must follow the order of SocialAccount's fields; swapping
        // two of the strings there would still compile and mix them up here.
        SocialAccount account{a.value("user_id"_L1).toString(),        a.value("email"_L1).toString(),
                              a.value("name"_L1).toString(),           a.value("picture"_L1).toString(),
                              a.value("has_password_set"_L1).toBool(), std::nullopt};
        if (a.value("ban"_L1).isObject()) {
            account.ban = a.value("ban"_L1).toObject();
        }
        // The user id is the key, so a row without one is dropped; of two rows with the same id
        // the later wins.
        if (!account.userId.isEmpty()) {
            state.accounts.insert(account.userId, account);
        }
    }
    // Both token hashes are replaced outright, while accounts are added to those present and
    // deleted ids are appended. Loading twice into one state would therefore list each deleted id
    // twice.
    state.refreshTokens = stringHash(json.value("refresh_tokens"_L1));
    state.idTokens = stringHash(json.value("id_tokens"_L1));
    for (const QJsonValue& id : json.value("deleted_accounts"_L1).toArray()) {
        state.deletedAccounts.append(id.toString());
    }
}

// The messages are written in full under their chats; the temporary ids keep only the "message_id"
// they point to, which the reader resolves against those chats.
QJsonObject messagesToJson(const MessagesState& state) {
    QJsonObject byTempId;
    for (const auto& [tempId, message] : state.byTempId) {
        byTempId.insert(tempId, message.value("message_id"_L1));
    }
    QJsonObject chats;
    for (const auto& [chat, messages] : state.chats) {
        QJsonArray list;
        for (const QJsonObject& m : messages) {
            list.append(m);
        }
        chats.insert(chat, list);
    }
    QJsonArray gone;
    for (const QString& chat : state.goneChats) {
        gone.append(chat);
    }
    return {{"chats"_L1, chats},
            {"by_temp_id"_L1, byTempId},
            {"gone_chats"_L1, gone},
            {"next_id"_L1, state.nextId}};
}

void messagesFromJson(MessagesState& state, const QJsonObject& json) {
    const QJsonObject chats = json.value("chats"_L1).toObject();
    std::map<QString, QJsonObject> byId;
    for (auto it = chats.constBegin(); it != chats.constEnd(); ++it) {
        // Indexing creates the chat even when its list is empty, so a chat without messages
        // survives the round trip. Messages are appended behind whatever the list already holds.
        QList<QJsonObject>& list = state.chats[it.key()];
        for (const QJsonValue& m : it.value().toArray()) {
            list.append(m.toObject());
            // Covers the messages of all chats, so the lookup below needs no chat id; it must be
            // complete before the temporary ids are read.
            byId[m.toObject().value("message_id"_L1).toString()] = m.toObject();
        }
    }
    // A repeated send must still find the message it made in an earlier run.
    const QJsonObject byTempId = json.value("by_temp_id"_L1).toObject();
    // With {"t1": "m5"}, t1 gets the m5 object read from the chats above. When no chat holds m5,
    // t1 is skipped rather than tied to an empty message.
    for (auto it = byTempId.constBegin(); it != byTempId.constEnd(); ++it) {
        const auto found = byId.find(it.value().toString());
        if (found != byId.end()) {
            state.byTempId.emplace(it.key(), found->second);
        }
    }
    for (const QJsonValue& chat : json.value("gone_chats"_L1).toArray()) {
        state.goneChats.insert(chat.toString());
    }
    // The counter never moves back: a saved 12 against a current 1 gives 12, and a missing value
    // reads as 0 and leaves the current one. A lower counter could hand out ids that loaded
    // messages already use.
    state.nextId = std::max(state.nextId, json.value("next_id"_L1).toInt());
}

QJsonObject rolesToJson(const RolesState& state) {
    QJsonObject chats;
    for (const auto& [chat, roles] : state.chats) {
        chats.insert(chat, QJsonObject{{"roles"_L1, roles.roles},
                                       {"member_roles"_L1, roles.memberRoles},
                                       {"rev"_L1, roles.rev}});
    }
    QJsonObject requests;
    for (const auto& [request, role] : state.byRequestId) {
        requests.insert(request, role);
    }
    return {{"chats"_L1, chats}, {"by_request_id"_L1, requests}, {"next_id"_L1, state.nextId}};
}

void rolesFromJson(RolesState& state, const QJsonObject& json) {
    const QJsonObject chats = json.value("chats"_L1).toObject();
    for (auto it = chats.constBegin(); it != chats.constEnd(); ++it) {
        const QJsonObject chat = it.value().toObject();
        // Replaces the chat's whole entry, filled by position. A missing "rev" reads as 1, not as
        // toInt()'s usual 0.
        state.chats[it.key()] = {chat.value("roles"_L1).toArray(), chat.value("member_roles"_L1).toObject(),
                                 chat.value("rev"_L1).toInt(1)};
    }
    const QJsonObject requests = json.value("by_request_id"_L1).toObject();
    for (auto it = requests.constBegin(); it != requests.constEnd(); ++it) {
        state.byRequestId[it.key()] = it.value().toString();
    }
    state.nextId = std::max(state.nextId, json.value("next_id"_L1).toInt());
}

// Writes only the known message ids and their counter. Chat membership is left out, as it refers
// to connections of the running service, and so are the knobs.
QJsonObject realtimeToJson(const RealtimeState& state) {
    QJsonArray messages;
    for (const QString& id : state.messages) {
        messages.append(id);
    }
    return {{"messages"_L1, messages}, {"next_message"_L1, state.nextMessage}};
}

void realtimeFromJson(RealtimeState& state, const QJsonObject& json) {
    for (const QJsonValue& id : json.value("messages"_L1).toArray()) {
        state.messages.insert(id.toString());
    }
    // With a current value of 1, a saved 8 gives 8 and a missing one, read as 0, leaves 1.
    state.nextMessage = std::max(state.nextMessage, json.value("next_message"_L1).toInt());
}

// JSON has no type for raw bytes, so bodies are written as Base64, four characters for every three
// bytes. That text is plain ASCII, so the Latin-1 conversions lose nothing either way.
QJsonObject uploadsToJson(const UploadStore& store) {
    QJsonObject objects;
    for (auto it = store.objects.cbegin(); it != store.objects.cend(); ++it) {
        objects.insert(it.key(), QJsonObject{{"body"_L1, QString::fromLatin1(it->body.toBase64())},
                                             {"content_type"_L1, it->contentType},
                                             {"cache_control"_L1, it->cacheControl}});
    }
    return {{"objects"_L1, objects}};
}

void uploadsFromJson(UploadStore& store, const QJsonObject& json) {
    const QJsonObject objects = json.value("objects"_L1).toObject();
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const QJsonObject object = it.value().toObject();
        // The last member is not among those written by uploadsToJson, so it starts empty after a
        // load. An object already stored under the same key is replaced.
        store.objects.insert(it.key(), {QByteArray::fromBase64(object.value("body"_L1).toString().toLatin1()),
                                        object.value("content_type"_L1).toString(),
                                        object.value("cache_control"_L1).toString(), QByteArray()});
    }
}

QJsonObject preferencesToJson(const ProfilePreferencesState& state) {
    QJsonObject documents;
    for (const auto& [user, document] : state.documents) {
        documents.insert(user, document);
    }
    return {{"documents"_L1, documents}};
}

// A loaded document replaces the user's current one whole, without merging members; users absent
// from the JSON keep theirs.
void preferencesFromJson(ProfilePreferencesState& state, const QJsonObject& json) {
    const QJsonObject documents = json.value("documents"_L1).toObject();
    for (auto it = documents.constBegin(); it != documents.constEnd(); ++it) {
        state.documents[it.key()] = it.value().toObject();
    }
}

// Only the switches and device rows last. The scripted `answers`, the request counts, the last PUT
// and the list of deleted devices stay with the running instance.
QJsonObject notificationsToJson(const NotificationsState& state) {
    QJsonObject switches;
    for (const auto& [user, values] : state.switches) {
        switches.insert(user, values);
    }
    QJsonObject devices;
    for (const auto& [id, body] : state.devices) {
        devices.insert(id, body);
    }
    return {{"switches"_L1, switches}, {"devices"_L1, devices}};
}

void notificationsFromJson(NotificationsState& state, const QJsonObject& json) {
    const QJsonObject switches = json.value("switches"_L1).toObject();
    for (auto it = switches.constBegin(); it != switches.constEnd(); ++it) {
        state.switches[it.key()] = it.value().toObject();
    }
    const QJsonObject devices = json.value("devices"_L1).toObject();
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        state.devices[it.key()] = it.value().toObject();
    }
}

}  // namespace

// Ties each state type to a name and its writer and reader. The two functions spell the JSON
// member names separately, so a name changed in only one makes the reader fall back to its default
// without any error; a new field has to be added to both.
void addPersistedStates(FakeService& service) {
    service.persist<ProfileAuthState>(u"social_accounts"_s, socialToJson, socialFromJson);
    service.persist<MessagesState>(u"messages"_s, messagesToJson, messagesFromJson);
    service.persist<RolesState>(u"roles"_s, rolesToJson, rolesFromJson);
    service.persist<RealtimeState>(u"realtime"_s, realtimeToJson, realtimeFromJson);
    service.persist<UploadStore>(u"uploads"_s, uploadsToJson, uploadsFromJson);
    service.persist<ProfilePreferencesState>(u"profile_preferences"_s, preferencesToJson,
                                             preferencesFromJson);
    service.persist<NotificationsState>(u"notifications"_s, notificationsToJson, notificationsFromJson);
}

}  // namespace zt::fake
