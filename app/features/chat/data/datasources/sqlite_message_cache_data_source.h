#pragma once
// MessageCacheDataSource over the local SQLite database (tables "CachedMessage" and
// "CachedReadReceipt") and the preferences store (the sync markers). Holds no rows in memory.
//
// A page is one indexed query (chatId, createdAt) that already includes the messages sharing the
// boundary time, plus one existence probe for `more`. Upserts keep the row id of a cached message, so
// messages of equal time keep the order they were first cached in.
//
// Given a write queue, every write goes through it (off the UI thread, in the order made) and every
// read waits until the writes made before it are in the file; without one, writes are made at once.

#include <functional>
#include <memory>

#include "features/chat/data/datasources/message_cache_data_source.h"
#include "libs/async/guard.h"

namespace zt::sqlite {
class Database;
class WriteQueue;
}  // namespace zt::sqlite
namespace zt::prefs {
class Preferences;
}

namespace zt {

class SqliteMessageCacheDataSource final : public MessageCacheDataSource {
public:
    // Page bounds when none is given: the start of year 1 and of year 9999, UTC, in ms.
    static constexpr qint64 kEarliestMs = -62135596800000LL;
    static constexpr qint64 kLatestMs = 253370764800000LL;

    SqliteMessageCacheDataSource(std::shared_ptr<sqlite::Database> db, prefs::Preferences& preferences,
                                 std::shared_ptr<sqlite::WriteQueue> writes = nullptr);

    QCoro::Task<CachedPage> getCachedPage(QString chatId, std::optional<int> limit,
                                          std::optional<QDateTime> before,
                                          std::optional<QDateTime> from) override;
    QCoro::Task<QList<MessageModel>> getCachedMessages(QString chatId) override;
    QCoro::Task<QList<MessageModel>> getCachedByIds(QString chatId, QStringList messageIds) override;
    QCoro::Task<bool> messageExists(QString messageId) override;

    QCoro::Task<void> cacheMessages(QList<MessageModel> messages) override;
    QCoro::Task<void> addMessageToCache(MessageModel message) override;
    QCoro::Task<void> updateCachedAttachments(QString chatId, QString messageId,
                                              QList<Attachment> attachments) override;
    QCoro::Task<void> updateCachedSafetyWarning(QString chatId, QString messageId,
                                                SafetyWarning safetyWarning) override;
    QCoro::Task<void> updateCachedReactions(QString chatId, QString messageId,
                                            ReactionMap reactions) override;
    QCoro::Task<void> deleteMessageFromCache(QString chatId, QString messageId) override;

    QCoro::Task<void> cacheReadReceipts(QString chatId, ReadReceiptMap receipts) override;
    QCoro::Task<void> updateCachedReadReceipt(QString chatId, QString userId, qint64 timestamp) override;
    QCoro::Task<ReadReceiptMap> getCachedReadReceipts(QString chatId) override;
    QCoro::Task<void> clearReadReceiptsCache(QString chatId) override;

    QCoro::Task<void> clearChatCache(QString chatId) override;
    QCoro::Task<void> clearAllCaches() override;

    QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString chatId) override;
    QCoro::Task<void> setSyncedUpTo(QString chatId, QDateTime time) override;
    QCoro::Task<bool> hasFetchedBeginning(QString chatId) override;
    QCoro::Task<void> setFetchedBeginning(QString chatId, bool value) override;
    QCoro::Task<std::optional<qint64>> reactionsSyncedTo(QString chatId) override;
    QCoro::Task<void> setReactionsSyncedTo(QString chatId, qint64 value) override;

private:
    // The work behind the operations of the same names; they throw sqlite::Error.
    CachedPage readPage(const QString& chatId, std::optional<int> limit, std::optional<QDateTime> before,
                        std::optional<QDateTime> from);
    QList<MessageModel> readMessages(const char* sql, const QString& chatId, const QString& second);
    // Runs `job` on the writer (or at once); a failure is logged after `diagnostic` and undoes the job.
    void write(const char* diagnostic, std::function<void(sqlite::Database&)> job);
    // Completes when the writes made so far are in the file.
    QCoro::Task<void> writesDone();

    std::shared_ptr<sqlite::Database> db_;
    prefs::Preferences& preferences_;
    std::shared_ptr<sqlite::WriteQueue> writes_;
    // Last: it ends before any member goes, the queue above among them.
    async::Lifetime lifetime_;
};

}  // namespace zt
