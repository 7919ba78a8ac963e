#pragma once
// The stand-in's folder sets of the profile interface, one for chats and one for characters per
// account, each with a version that every accepted save raises. One instance per service
// (`service.state<FoldersState>()`); the routes serve the caller's own sets (the bearer token's
// user), so one account's folders never show up for another.
//
//   GET base::profile/profile/chat-folders       → 200 {"folders": [{"id","name","chat_ids"}], "updated_at"}
//   PUT base::profile/profile/chat-folders       {"folders", "based_on"} → 200 the saved set;
//                                                409 {"error"} when "based_on" is not the current version
//   GET/PUT base::profile/profile/character-folders   the same with "character_ids"
//   Both answer 401 without a bearer token.

#include <QJsonArray>
#include <QString>
#include <map>

namespace zt::fake {

struct FoldersState {
    struct Set {
        QJsonArray folders;  // as the last save sent them
        qint64 version = 0;
    };
    struct Sets {
        Set chats;
        Set characters;
    };
    std::map<QString, Sets> users;  // user id → that account's sets

    // The sets of `user`, made empty on first use.
    Sets& of(const QString& user) { return users[user]; }
};

}  // namespace zt::fake
