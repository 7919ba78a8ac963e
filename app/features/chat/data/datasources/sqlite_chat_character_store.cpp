/*
 * Stores a chat's characters as SQLite rows, converting each through CachedChatCharacter on the
 * way in and out. Replacing deletes the old rows and inserts the new list in one transaction, and
 * loading sorts by row id, so the list's order is carried by the order of insertion alone. The
 * coroutine bodies await nothing: their database work runs to its end on the thread that runs
 * them.
 */
#include "features/chat/data/datasources/sqlite_chat_character_store.h"

#include "features/chat/data/models/cached_chat_character.h"
#include "libs/sqlite/database.h"

namespace zt {

SqliteChatCharacterStore::SqliteChatCharacterStore(std::shared_ptr<sqlite::Database> db)
    : db_(std::move(db)) {}

QCoro::Task<QList<ChatCharacter>> SqliteChatCharacterStore::load(QString chatId) {
    QList<ChatCharacter> characters;
    auto q = db_->prepare(
        "SELECT id, chatId, characterId, ownerId, isPublic, addedAtMs, isAi, aiPrompt FROM "
        "CachedChatCharacter "
        "WHERE chatId = ?1 ORDER BY id");
    // Parameters count from 1, while the columns read below count from 0 in the order of the
    // SELECT list; a column added in the middle shifts the indexes after it.
    q.bind(1, chatId);
    while (q.next()) {
        CachedChatCharacter row;
        row.id = q.int64(0);
        row.chatId = q.text(1);
        row.characterId = q.text(2);
        row.ownerId = q.text(3);
        row.isPublic = q.boolean(4);
        row.addedAtMs = q.int64(5);
        row.isAi = q.boolean(6);
        row.aiPrompt = q.optText(7);
        characters.append(row.toEntity());
    }
    co_return characters;
}

QCoro::Task<void> SqliteChatCharacterStore::replace(QString chatId, QList<ChatCharacter> characters) {
    sqlite::inTransaction(*db_, [&] {
        // Runs before the inserts and whatever the list holds, so an empty list leaves the chat
        // without rows.
        db_->prepare("DELETE FROM CachedChatCharacter WHERE chatId = ?1").bind(1, chatId).run();
        auto insert = db_->prepare(
            "INSERT INTO CachedChatCharacter(chatId, characterId, ownerId, isPublic, addedAtMs, isAi, "
            "aiPrompt) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // One prepared insert serves all rows. It names no id, leaving the database to assign the
        // one that load sorts by.
        for (const ChatCharacter& character : characters) {
            const CachedChatCharacter row = CachedChatCharacter::fromEntity(chatId, character);
            insert.bind(1, row.chatId)
                .bind(2, row.characterId)
                .bind(3, row.ownerId)
                .bind(4, row.isPublic)
                .bind(5, row.addedAtMs)
                .bind(6, row.isAi)
                .bind(7, row.aiPrompt)
                .run();
        }
    });
    co_return;
}

QCoro::Task<void> SqliteChatCharacterStore::clearAll() {
    sqlite::inTransaction(*db_, [&] { db_->execute("DELETE FROM CachedChatCharacter"); });
    co_return;
}

}  // namespace zt
