#pragma once
// The stand-in's folder sets of the profile interface, one for chats and one for characters, each
// with a version that every accepted save raises. One instance per service
// (`service.state<FoldersState>()`); every account shares these sets here.
//
//   GET base::profile/profile/chat-folders       → 200 {"folders": [{"id","name","chat_ids"}], "updated_at"}
//   PUT base::profile/profile/chat-folders       {"folders", "based_on"} → 200 the saved set;
//                                                409 {"error"} when "based_on" is not the current version
//   GET/PUT base::profile/profile/character-folders   the same with "character_ids"

#include <QJsonArray>
#include <QString>

namespace zt::fake {

struct FoldersState {
    struct Set {
        QJsonArray folders;  // as the last save sent them
        qint64 version = 0;
    };
    Set chats;
    Set characters;
};

}  // namespace zt::fake
