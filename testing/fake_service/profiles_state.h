#pragma once
// The stand-in's user profiles: the public face of each account (user name, display name, avatar
// picture) as the profile interface's answers carry it. One instance per service
// (`service.state<ProfilesState>()`); the seed fills it and it lasts in the state folder ("profiles").
//
// A profile object: {"user_id", "username", "display_name", "avatar_url"}. Picture addresses are kept as
// paths of this service ("/files/seed/…"): the port changes between runs, and answers make them absolute
// (FakeService::resolveFilePaths).

#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct ProfilesState {
    std::map<QString, QJsonObject> byUserId;

    const QJsonObject* find(const QString& userId) const {
        const auto it = byUserId.find(userId);
        return it == byUserId.end() ? nullptr : &it->second;
    }
};

}  // namespace zt::fake
