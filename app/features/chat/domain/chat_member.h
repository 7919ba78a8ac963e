#pragma once
// A person carried inside a chat record: the members of a direct conversation and the people carried
// over into a thread.

#include <QString>
#include <optional>

namespace zt {

struct ChatMember {
    QString id;                      // user id
    QString name;                    // display name
    std::optional<QString> picture;  // URL; never the empty text

    bool operator==(const ChatMember&) const = default;
};

}  // namespace zt
