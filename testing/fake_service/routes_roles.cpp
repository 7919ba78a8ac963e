// The stand-in's roles routes (roles_state.h).

#include <QJsonDocument>
#include <QSet>

#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// The code goes out twice, as the machine-readable code and inside the text, for example "Refused:
// role_limit".
Reply refusal(int status, const QString& code) {
    return Reply::error(status, u"Refused: "_s + code, code);
}

// Gives the role's position in the chat's display order, or -1 when the chat has no such role.
qsizetype indexOfRole(const QJsonArray& roles, const QString& id) {
    for (qsizetype i = 0; i < roles.size(); ++i) {
        if (roles.at(i).toObject().value("id"_L1).toString() == id) {
            return i;
        }
    }
    return -1;
}

// After trimming, a name must have 1 to 24 UTF-16 units and must not be "Owner" in any letter
// case, so " owner " is refused too.
bool validName(const QString& name) {
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= 24 &&
           trimmed.compare(u"Owner"_s, Qt::CaseInsensitive) != 0;
}

// A role name with one of the chats' refused words is a content refusal, as chat texts are.
std::optional<Reply> refusedName(FakeService& service, const QString& name) {
    // An empty optional means that the name may be used; otherwise it holds the reply to send.
    return wordRefusal(service.state<ChatsState>().refusedWords, name, u"name"_s);
}

// Compares without regard to case and trims only the new name, since createRole and updateRole
// store names already trimmed. `exceptId` lets a role keep or re-case its own name; creation
// passes an empty one.
bool nameTaken(const QJsonArray& roles, const QString& name, const QString& exceptId) {
    for (const QJsonValue& r : roles) {
        const QJsonObject role = r.toObject();
        if (role.value("id"_L1).toString() != exceptId &&
            role.value("name"_L1).toString().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Works out every role's "member_count" afresh from memberRoles and raises the revision. Call it
// after any change to who holds what, and do not raise the revision separately as well.
void recount(RolesState::ChatRoles& chat) {
    QJsonArray roles;
    for (const QJsonValue& r : chat.roles) {
        QJsonObject role = r.toObject();
        const QString id = role.value("id"_L1).toString();
        int count = 0;
        for (const QJsonValue& held : chat.memberRoles) {
            // A member counts once per role, even if the stored list names the role twice.
            count += held.toArray().contains(id) ? 1 : 0;
        }
        role.insert("member_count"_L1, count);
        roles.append(role);
    }
    chat.roles = roles;
    ++chat.rev;
}

// Returns null for a chat without roles state, which the handlers answer with 404 "roles_off". The
// lookup does not create an entry. The pointer leads into the shared state, so changes made
// through it last beyond the request.
RolesState::ChatRoles* chatOf(FakeService& service, const Request& request) {
    auto& chats = service.state<RolesState>().chats;
    const auto it = chats.find(request.param(u"id"_s));
    return it == chats.end() ? nullptr : &it->second;
}

Reply getRoles(FakeService& service, const Request& request) {
    RolesState::ChatRoles* chat = chatOf(service, request);
    if (!chat) {
        return refusal(404, u"roles_off"_s);
    }
    return Reply::json(QJsonObject{
        {"roles"_L1, chat->roles}, {"member_roles"_L1, chat->memberRoles}, {"roles_rev"_L1, chat->rev}});
}

// Creates a role, or returns the one that the same "request_id" created earlier, so a client can
// repeat a request after a lost answer without getting two roles. The answer is 201 for a new role
// and 200 for a repeat.
Reply createRole(FakeService& service, const Request& request) {
    RolesState& state = service.state<RolesState>();
    RolesState::ChatRoles* chat = chatOf(service, request);
    if (!chat) {
        return refusal(404, u"roles_off"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString requestId = body.value("request_id"_L1).toString();
    if (!requestId.isEmpty() && state.byRequestId.count(requestId)) {
        const qsizetype i = indexOfRole(chat->roles, state.byRequestId[requestId]);
        // The remembered role may have been deleted since, or belong to another chat. The request
        // then goes on as a new one, and its id is remembered in place of the old.
        if (i >= 0) {
            return Reply::json(QJsonObject{{"role"_L1, chat->roles.at(i)}}, 200);
        }
    }
    const QString name = body.value("name"_L1).toString();
    if (!validName(name)) {
        return refusal(400, u"role_name_invalid"_s);
    }
    if (auto refused = refusedName(service, name)) {
        return *refused;
    }
    if (nameTaken(chat->roles, name, {})) {
        return refusal(409, u"role_name_taken"_s);
    }
    // Comes after the name checks, so a full chat still reports a bad or taken name first.
    if (chat->roles.size() >= RolesState::kLimit) {
        return refusal(409, u"role_limit"_s);
    }
    // The counter is shared by the chats, so role ids do not repeat between them.
    const QString id = u"role_%1"_s.arg(state.nextId++);
    QJsonObject role{{"id"_L1, id},
                     {"name"_L1, name.trimmed()},
                     {"color"_L1, body.value("color"_L1)},
                     {"perms"_L1, body.value("perms"_L1).toArray()},
                     {"member_count"_L1, 0}};
    chat->roles.append(role);
    ++chat->rev;
    if (!requestId.isEmpty()) {
        state.byRequestId[requestId] = id;
    }
    return Reply::json(QJsonObject{{"role"_L1, role}}, 201);
}

// Changes just the fields that the body contains; a missing one keeps its value, and "perms" that
// is not an array becomes an empty list.
Reply updateRole(FakeService& service, const Request& request) {
    RolesState::ChatRoles* chat = chatOf(service, request);
    if (!chat) {
        return refusal(404, u"roles_off"_s);
    }
    const QString id = request.param(u"roleId"_s);
    const qsizetype i = indexOfRole(chat->roles, id);
    if (i < 0) {
        return refusal(404, u"role_not_found"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // A copy, written back after the last check. A refusal halfway through therefore leaves the
    // stored role and the revision untouched.
    QJsonObject role = chat->roles.at(i).toObject();
    if (body.contains("name"_L1)) {
        const QString name = body.value("name"_L1).toString();
        if (!validName(name)) {
            return refusal(400, u"role_name_invalid"_s);
        }
        if (auto refused = refusedName(service, name)) {
            return *refused;
        }
        if (nameTaken(chat->roles, name, id)) {
            return refusal(409, u"role_name_taken"_s);
        }
        role.insert("name"_L1, name.trimmed());
    }
    if (body.contains("color"_L1)) {
        role.insert("color"_L1, body.value("color"_L1));
    }
    if (body.contains("perms"_L1)) {
        role.insert("perms"_L1, body.value("perms"_L1).toArray());
    }
    chat->roles.replace(i, role);
    ++chat->rev;
    return Reply::json(QJsonObject{{"role"_L1, role}});
}

// Removes the role and then takes it from every member who held it, so memberRoles does not point
// at a role that is gone.
Reply deleteRole(FakeService& service, const Request& request) {
    RolesState::ChatRoles* chat = chatOf(service, request);
    if (!chat) {
        return refusal(404, u"roles_off"_s);
    }
    const QString id = request.param(u"roleId"_s);
    const qsizetype i = indexOfRole(chat->roles, id);
    if (i < 0) {
        return refusal(404, u"role_not_found"_s);
    }
    chat->roles.removeAt(i);
    QJsonObject members;
    for (auto it = chat->memberRoles.begin(); it != chat->memberRoles.end(); ++it) {
        QJsonArray held;
        for (const QJsonValue& role : it.value().toArray()) {
            if (role.toString() != id) {
                held.append(role);
            }
        }
        // Members left without roles are dropped, matching setMemberRoles. Deleting a from {u1:
        // [a], u2: [a, b]} leaves {u2: [b]}.
        if (!held.isEmpty()) {
            members.insert(it.key(), held);
        }
    }
    chat->memberRoles = members;
    // Also raises the revision, which is why this handler does not do so itself.
    recount(*chat);
    return Reply::empty(204);
}

// Accepts an order only if it names each current role exactly once. A client working from an
// outdated list gets "roles_changed" and nothing moves.
Reply reorderRoles(FakeService& service, const Request& request) {
    RolesState::ChatRoles* chat = chatOf(service, request);
    if (!chat) {
        return refusal(404, u"roles_off"_s);
    }
    const QJsonArray ids = request.jsonObject().value_or(QJsonObject()).value("ids"_L1).toArray();
    QSet<QString> wanted;
    for (const QJsonValue& id : ids) {
        wanted.insert(id.toString());
    }
    // For roles a, b, c, the list [a, b] fails on length and [a, a, b] on its two distinct ids out
    // of three. [a, b, x] passes here and fails at the lookup below.
    if (ids.size() != chat->roles.size() || wanted.size() != ids.size()) {
        return refusal(409, u"roles_changed"_s);
    }
    QJsonArray ordered;
    for (const QJsonValue& id : ids) {
        const qsizetype i = indexOfRole(chat->roles, id.toString());
        if (i < 0) {
            return refusal(409, u"roles_changed"_s);
        }
        ordered.append(chat->roles.at(i));
    }
    // The new order is built apart and put in place once every id has been found, so a refusal
    // cannot leave it half applied.
    chat->roles = ordered;
    ++chat->rev;
    return Reply::json(QJsonObject{{"roles"_L1, ordered}});
}

// Replaces the member's whole list of roles rather than adding to it. All ids are checked before
// anything is stored, so one unknown id refuses the lot.
Reply setMemberRoles(FakeService& service, const Request& request) {
    RolesState::ChatRoles* chat = chatOf(service, request);
    if (!chat) {
        return refusal(404, u"roles_off"_s);
    }
    const QJsonArray ids = request.jsonObject().value_or(QJsonObject()).value("role_ids"_L1).toArray();
    for (const QJsonValue& id : ids) {
        if (indexOfRole(chat->roles, id.toString()) < 0) {
            return refusal(404, u"role_not_found"_s);
        }
    }
    const QString user = request.param(u"userId"_s);
    // An empty list removes the member's entry instead of storing an empty array.
    if (ids.isEmpty()) {
        chat->memberRoles.remove(user);
    } else {
        chat->memberRoles.insert(user, ids);
    }
    recount(*chat);
    return Reply::json(QJsonObject{{"role_ids"_L1, ids}});
}

// Every accepted change tells the connected clients that the chat's roles changed.
template <typename Handler>
auto announcing(FakeService& service, Handler handler) {
    // The handler is captured by value because the returned function is stored by the route and
    // used long after this call.
    return [&service, handler](const Request& r) {
        Reply reply = handler(service, r);
        // The handler has run by now, so a client that reloads the roles on hearing the event
        // finds the new state. Any 2xx reply counts, including the 200 for a repeated creation,
        // while refusals are not announced.
        if (reply.status >= 200 && reply.status < 300) {
            announceChatSettingsUpdated(service, r.param(u"id"_s), QJsonObject{{"roles_changed"_L1, true}});
        }
        return reply;
    };
}

}  // namespace

// Registers the read route plainly and wraps the changing ones in announcing(). That wrapper and
// chatOf both read the chat from the parameter "id", so each pattern must call it <id>.
void addRolesRoutes(FakeService& service) {
    const QString roles = base::chat + "/chats/<id>/roles"_L1;
    service.route(u"GET"_s, roles, [&service](const Request& r) { return getRoles(service, r); });
    service.route(u"POST"_s, roles, announcing(service, createRole));
    service.route(u"PUT"_s, roles + "/<roleId>"_L1, announcing(service, updateRole));
    service.route(u"DELETE"_s, roles + "/<roleId>"_L1, announcing(service, deleteRole));
    // Added after "/<roleId>" so that it wins for "order".
    service.route(u"PUT"_s, roles + "/order"_L1, announcing(service, reorderRoles));
    // Lies under the chat's members rather than its roles, yet works on the same roles state, with
    // the member taken from <userId>.
    service.route(u"PUT"_s, base::chat + "/chats/<id>/members/<userId>/roles"_L1,
                  announcing(service, setMemberRoles));
}

}  // namespace zt::fake
