#pragma once
// ChatCacheDataSource over the local SQLite database (table "CachedChat", one row per chat id) and the
// in-memory list.

#include <memory>

#include "features/chat/data/datasources/chat_cache_data_source.h"

namespace zt::sqlite {
class Database;
}
namespace zt::async {
class Clock;
}

namespace zt {

struct CachedChat;

class SqliteChatCacheDataSource final : public ChatCacheDataSource {
public:
    // Activity times read from cached messages count only after this (2015-01-01T00:00:00Z): earlier
    // ones are placeholder times, not real activity.
    static constexpr qint64 kMinSaneMessageTimeMs = 1420070400000LL;

    // `clock` stamps each row's caching time; it must outlive the data source.
    SqliteChatCacheDataSource(std::shared_ptr<sqlite::Database> db, async::Clock& clock);

    QList<Chat> memoryChats() const override { return memoryChats_; }

    QCoro::Task<void> preloadCache() override;
    QCoro::Task<QList<Chat>> getCachedChats() override;
    QCoro::Task<std::optional<Chat>> getCachedChat(QString chatId) override;
    QCoro::Task<QList<Chat>> cacheChats(QList<Chat> chats) override;
    QCoro::Task<void> updateCachedChat(Chat chat) override;
    QCoro::Task<void> cacheChatActivity(QList<Chat> chats) override;
    QCoro::Task<void> removeCachedChat(QString chatId) override;
    QCoro::Task<QList<Chat>> reloadFromStore() override;
    QCoro::Task<void> clearCache() override;

private:
    QList<Chat> readAll();
    QList<Chat> backfillLastMessageTimes(QList<Chat> chats);
    void writeRows(const QList<Chat>& chats);

    std::shared_ptr<sqlite::Database> db_;
    async::Clock& clock_;
    QList<Chat> memoryChats_;
};

}  // namespace zt
