#pragma once
// ChatCacheDataSource over the local SQLite database (table "CachedChat", one row per chat id) and the
// in-memory list.
//
// Given a write queue, the rows are written through it (off the UI thread, in the order made) and
// every read of the table waits until the writes made before it are in the file; without one, writes
// are made at once.

#include <memory>
#include <optional>

#include "features/chat/data/datasources/chat_cache_data_source.h"
#include "libs/async/guard.h"

namespace zt::sqlite {
class Database;
class WriteQueue;
}  // namespace zt::sqlite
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
    SqliteChatCacheDataSource(std::shared_ptr<sqlite::Database> db, async::Clock& clock,
                              std::shared_ptr<sqlite::WriteQueue> writes = nullptr);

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

    // Writes `chats` as rows (after deleting every row, for `replaceAll`) on the writer, or at once;
    // a failure is logged after `diagnostic`.
    void writeLater(const char* diagnostic, QList<Chat> chats, bool replaceAll = false);
    void removeLater(const char* diagnostic, std::optional<QString> chatId);
    QCoro::Task<void> writesDone();

    std::shared_ptr<sqlite::Database> db_;
    async::Clock& clock_;
    std::shared_ptr<sqlite::WriteQueue> writes_;
    QList<Chat> memoryChats_;
    // Last: it ends before any member goes, the queue above among them.
    async::Lifetime lifetime_;
};

}  // namespace zt
