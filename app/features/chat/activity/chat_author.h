#pragma once
// Somebody a user can jump to in a conversation: a member, or a character that wrote in the chat.
// The conversation view's jump sheet fills in the rest of what it shows.

#include <QString>

namespace zt {

struct ChatAuthor {
    QString id;  // a user id, or a character id when `isCharacter`
    QString name;
    bool isCharacter = false;

    bool operator==(const ChatAuthor&) const = default;
};

}  // namespace zt
