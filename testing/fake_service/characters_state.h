#pragma once
// The stand-in's characters: each character row by id ("character_id", "owner_id", "name",
// "description", "avatar_url", "is_public", "is_ai", "created_at"), as the seed makes them. One instance
// per service (`service.state<CharactersState>()`); lasts in the state folder ("characters"). The
// character routes add to it.

#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct CharactersState {
    std::map<QString, QJsonObject> byId;
};

}  // namespace zt::fake
