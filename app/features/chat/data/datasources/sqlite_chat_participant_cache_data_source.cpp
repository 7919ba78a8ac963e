/*
 * Keeps the participants of chats in SQLite, where someone missing from a newer list is marked
 * inactive instead of being deleted. Caching a list is one transaction of three steps that depend
 * on their order: deactivate the unlisted, delete the listed, insert the listed afresh. Both
 * getters share one synchronous query, while the two profile updates go by user id across chats.
 */
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"

#include <QJsonArray>
#include <QSet>

#include "features/chat/data/models/cache_json.h"
#include "features/chat/data/models/cached_chat_participant.h"
#include "libs/sqlite/database.h"

namespace zt {

ChatParticipantCacheDataSource::~ChatParticipantCacheDataSource() = default;

SqliteChatParticipantCacheDataSource::SqliteChatParticipantCacheDataSource(
    std::shared_ptr<sqlite::Database> db)
    : db_(std::move(db)) {}

QCoro::Task<void> SqliteChatParticipantCacheDataSource::cacheParticipants(
    QString chatId, QList<ChatParticipant> participants) {
    QStringList userIds;
    for (const ChatParticipant& p : participants) {
        userIds.append(p.userId);
    }
    // The ids are bound as one JSON array that json_each unpacks in SQL, so their number never
    // meets SQLite's limit on parameters.
    const QString listed = cache_json::text(QJsonArray::fromStringList(userIds));
    sqlite::inTransaction(*db_, [&] {
        // With A, B and C cached and B and D arriving, A and C become inactive here, B is deleted
        // next, then B and D are inserted. An empty list deactivates the whole chat, as NOT IN an
        // empty set holds for each row.
        db_->prepare(
               "UPDATE CachedChatParticipant SET isActive = 0 WHERE chatId = ?1 "
               "AND userId NOT IN (SELECT value FROM json_each(?2))")
            .bind(1, chatId)
            .bind(2, listed)
            .run();
        // Clears the way for the inserts below, which would otherwise add a second row for a
        // participant already cached.
        db_->prepare(
               "DELETE FROM CachedChatParticipant WHERE chatId = ?1 "
               "AND userId IN (SELECT value FROM json_each(?2))")
            .bind(1, chatId)
            .bind(2, listed)
            .run();
        // The eight placeholders must match the number of names in kColumns; a column added there
        // needs one more here.
        auto insert =
            db_->prepare(std::string("INSERT INTO CachedChatParticipant(") + CachedChatParticipant::kColumns +
                         ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const ChatParticipant& p : participants) {
            CachedChatParticipant::fromChatParticipant(chatId, p).bind(insert);
            insert.run();
        }
    });
    co_return;
}

// Returns inactive participants too, since the query does not filter on isActive. A chat without
// rows gives nullopt, never an empty list.
std::optional<QList<ChatParticipant>> SqliteChatParticipantCacheDataSource::getCachedParticipantsSync(
    const QString& chatId) {
    QList<ChatParticipant> participants;
    auto q = db_->prepare(std::string("SELECT id, ") + CachedChatParticipant::kColumns +
                          " FROM CachedChatParticipant WHERE chatId = ?1 ORDER BY id");
    q.bind(1, chatId);
    while (q.next()) {
        participants.append(CachedChatParticipant::read(q).toChatParticipant());
    }
    if (participants.isEmpty()) {
        return std::nullopt;
    }
    return participants;
}

QCoro::Task<std::optional<QList<ChatParticipant>>>
SqliteChatParticipantCacheDataSource::getCachedParticipants(QString chatId) {
    // The query runs inside the coroutine, so an exception from it is held by the task and
    // rethrown to whoever awaits it.
    co_return getCachedParticipantsSync(chatId);
}

QCoro::Task<void> SqliteChatParticipantCacheDataSource::updateUsername(QString userId, QString username) {
    sqlite::inTransaction(*db_, [&] {
        // No chat id in the condition: the new name reaches the user's rows in each chat, inactive
        // ones included, and a user without rows changes nothing.
        db_->prepare("UPDATE CachedChatParticipant SET username = ?1 WHERE userId = ?2")
            .bind(1, username)
            .bind(2, userId)
            .run();
    });
    co_return;
}

QCoro::Task<void> SqliteChatParticipantCacheDataSource::updateProfilePicture(QString userId,
                                                                             QString pictureUrl) {
    sqlite::inTransaction(*db_, [&] {
        db_->prepare("UPDATE CachedChatParticipant SET profilePicture = ?1 WHERE userId = ?2")
            .bind(1, pictureUrl)
            .bind(2, userId)
            .run();
    });
    co_return;
}

QCoro::Task<void> SqliteChatParticipantCacheDataSource::clearAll() {
    sqlite::inTransaction(*db_, [&] { db_->execute("DELETE FROM CachedChatParticipant"); });
    co_return;
}

}  // namespace zt
