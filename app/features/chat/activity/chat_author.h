#pragma once
// Somebody a user can jump to in a conversation: a member, or a character that wrote in the chat.
// The conversation view's jump sheet fills in the rest of what it shows.

#include <QHashFunctions>
#include <QString>

namespace zt {

struct ChatAuthor {
    QString id;  // a user id, or a character id when `isCharacter`
    QString name;
    bool isCharacter = false;

    // One author per id and kind: the name is what is shown, not who it is.
    bool operator==(const ChatAuthor& other) const {
        return id == other.id && isCharacter == other.isCharacter;
    }
};

inline size_t qHash(const ChatAuthor& author, size_t seed = 0) {
    return qHashMulti(seed, author.id, author.isCharacter);
}

}  // namespace zt
