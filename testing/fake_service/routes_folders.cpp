// The stand-in's folder routes of the profile interface (folders_state.h).

#include <utility>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/folders_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Both routes and the saved state use this one shape, so the version a client reads here as
// updated_at is the number it must send back as based_on.
QJsonObject wire(const FoldersState::Set& set) {
    return QJsonObject{{"folders"_L1, set.folders}, {"updated_at"_L1, set.version}};
}

// The pointer to member picks which of the caller's two sets the handlers work on, so one pair of
// handlers serves both paths. The handlers hold the service by reference, so it must outlive its
// routes.
void addFolderSet(FakeService& service, const QString& path, FoldersState::Set FoldersState::Sets::*set) {
    service.route(u"GET"_s, path, [&service, set](const Request& request) {
        const QString user = bearerUser(request);
        if (user.isEmpty()) {
            return Reply::error(401, u"Missing token"_s);
        }
        return Reply::json(wire(service.state<FoldersState>().of(user).*set));
    });
    service.route(u"PUT"_s, path, [&service, set](const Request& request) {
        const QString user = bearerUser(request);
        if (user.isEmpty()) {
            return Reply::error(401, u"Missing token"_s);
        }
        FoldersState::Set& current = service.state<FoldersState>().of(user).*set;
        // A body that is no JSON object turns into an empty one and so fails the check below with
        // 400.
        const QJsonObject body = request.jsonObject().value_or(QJsonObject());
        // The number check matters because toInteger() would read a missing based_on as 0, which
        // could pass for a real version.
        if (!body.value("folders"_L1).isArray() || !body.value("based_on"_L1).isDouble()) {
            return Reply::error(400, u"folders and based_on are required"_s);
        }
        // Guards against lost updates. With version 4 stored, a PUT based on 4 is taken and makes
        // it 5; a second client still sending 4 gets 409 and changes nothing.
        if (body.value("based_on"_L1).toInteger() != current.version) {
            return Reply::error(409, u"Folders changed meanwhile"_s, u"stale"_s);
        }
        current.folders = body.value("folders"_L1).toArray();
        ++current.version;
        return Reply::json(wire(current));
    });
}

QJsonObject foldersToJson(const FoldersState& state) {
    QJsonObject users;
    for (const auto& [user, sets] : state.users) {
        users.insert(user,
                     QJsonObject{{"chats"_L1, wire(sets.chats)}, {"characters"_L1, wire(sets.characters)}});
    }
    return {{"users"_L1, users}};
}

// A world saved before the sets were the accounts' own kept one shared pair: nobody's, so it is left
// out rather than handed to every account again.
void foldersFromJson(FoldersState& state, const QJsonObject& json) {
    // Without a "users" object this is empty and the loop does not run.
    const QJsonObject users = json.value("users"_L1).toObject();
    for (auto user = users.begin(); user != users.end(); ++user) {
        FoldersState::Sets& sets = state.of(user.key());
        const QJsonObject stored = user.value().toObject();
        // Pairing key and target lets one body restore both sets. A missing set reads as no
        // folders at version 0.
        for (auto [key, set] :
             {std::pair{"chats"_L1, &sets.chats}, std::pair{"characters"_L1, &sets.characters}}) {
            const QJsonObject one = stored.value(key).toObject();
            set->folders = one.value("folders"_L1).toArray();
            set->version = one.value("updated_at"_L1).toInteger();
        }
    }
}

}  // namespace

void addFoldersRoutes(FakeService& service) {
    service.persist<FoldersState>(u"folders"_s, foldersToJson, foldersFromJson);
    addFolderSet(service, base::profile + "/profile/chat-folders"_L1, &FoldersState::Sets::chats);
    addFolderSet(service, base::profile + "/profile/character-folders"_L1, &FoldersState::Sets::characters);
}

}  // namespace zt::fake
