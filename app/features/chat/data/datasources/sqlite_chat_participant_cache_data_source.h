/*
 * Declares the SQLite implementation of the participant cache, which holds no rows itself and
 * works through a shared database handle.
 */
#pragma once
// ChatParticipantCacheDataSource over the local SQLite database (table "CachedChatParticipant").

#include <memory>

#include "features/chat/data/datasources/chat_participant_cache_data_source.h"

namespace zt::sqlite {
class Database;
}

namespace zt {

class SqliteChatParticipantCacheDataSource final : public ChatParticipantCacheDataSource {
public:
    explicit SqliteChatParticipantCacheDataSource(std::shared_ptr<sqlite::Database> db);

    // The coroutines take their strings and lists by value, because a coroutine's frame may
    // outlive the caller's arguments; the synchronous getter can take a reference.
    QCoro::Task<void> cacheParticipants(QString chatId, QList<ChatParticipant> participants) override;
    QCoro::Task<std::optional<QList<ChatParticipant>>> getCachedParticipants(QString chatId) override;
    std::optional<QList<ChatParticipant>> getCachedParticipantsSync(const QString& chatId) override;
    QCoro::Task<void> updateUsername(QString userId, QString username) override;
    QCoro::Task<void> updateProfilePicture(QString userId, QString pictureUrl) override;
    QCoro::Task<void> clearAll() override;

private:
    // Shared ownership keeps the database alive for as long as this cache exists.
    std::shared_ptr<sqlite::Database> db_;
};

}  // namespace zt
