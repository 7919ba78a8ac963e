// The stand-in's folder routes of the profile interface (folders_state.h).

#include <utility>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/folders_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject wire(const FoldersState::Set& set) {
    return QJsonObject{{"folders"_L1, set.folders}, {"updated_at"_L1, set.version}};
}

void addFolderSet(FakeService& service, const QString& path, FoldersState::Set FoldersState::*set) {
    service.route(u"GET"_s, path, [&service, set](const Request&) {
        return Reply::json(wire(service.state<FoldersState>().*set));
    });
    service.route(u"PUT"_s, path, [&service, set](const Request& request) {
        FoldersState::Set& current = service.state<FoldersState>().*set;
        const QJsonObject body = request.jsonObject().value_or(QJsonObject());
        if (!body.value("folders"_L1).isArray() || !body.value("based_on"_L1).isDouble()) {
            return Reply::error(400, u"folders and based_on are required"_s);
        }
        if (body.value("based_on"_L1).toInteger() != current.version) {
            return Reply::error(409, u"Folders changed meanwhile"_s, u"stale"_s);
        }
        current.folders = body.value("folders"_L1).toArray();
        ++current.version;
        return Reply::json(wire(current));
    });
}

QJsonObject foldersToJson(const FoldersState& state) {
    return {{"chats"_L1, wire(state.chats)}, {"characters"_L1, wire(state.characters)}};
}

void foldersFromJson(FoldersState& state, const QJsonObject& json) {
    for (auto [key, set] :
         {std::pair{"chats"_L1, &state.chats}, std::pair{"characters"_L1, &state.characters}}) {
        const QJsonObject stored = json.value(key).toObject();
        set->folders = stored.value("folders"_L1).toArray();
        set->version = stored.value("updated_at"_L1).toInteger();
    }
}

}  // namespace

void addFoldersRoutes(FakeService& service) {
    service.persist<FoldersState>(u"folders"_s, foldersToJson, foldersFromJson);
    addFolderSet(service, base::profile + "/profile/chat-folders"_L1, &FoldersState::chats);
    addFolderSet(service, base::profile + "/profile/character-folders"_L1, &FoldersState::characters);
}

}  // namespace zt::fake
