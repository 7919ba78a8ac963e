#pragma once
// The characters taking part in each chat, as last fetched (table "CachedChatCharacter"), so a chat shows
// its characters before the service answers. Reached through LocalStores::characterStore.
//
// Nothing is caught here: a database failure ends the operation with sqlite::Error; a failed replace
// leaves the chat's previous rows.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

#include "features/chat/domain/chat_character.h"

namespace zt::sqlite {
class Database;
}

namespace zt {

class SqliteChatCharacterStore {
public:
    explicit SqliteChatCharacterStore(std::shared_ptr<sqlite::Database> db);

    // The chat's characters (exact, case-sensitive chat id) in the order of the last replace.
    QCoro::Task<QList<ChatCharacter>> load(QString chatId);
    // Replaces the chat's characters in one transaction: readers see the old set or the new one.
    QCoro::Task<void> replace(QString chatId, QList<ChatCharacter> characters);
    QCoro::Task<void> clearAll();

private:
    std::shared_ptr<sqlite::Database> db_;
};

}  // namespace zt
