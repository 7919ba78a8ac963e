#pragma once
// ChatLocalCleanupService over the local SQLite database, the default image cache and the preferences
// store (the sync markers).
//
// Given the caches' write queue, its deletes go through it: a message or read mark handed to the queue
// before a purge can never land after it and bring a purged chat's rows back. Its reads wait until the
// queue's earlier writes are in the file, and a purge completes once its rows are gone from the file.

#include <functional>
#include <memory>

#include "core/services/cache/chat_local_cleanup_service.h"
#include "libs/async/guard.h"

namespace zt::sqlite {
class Database;
class WriteQueue;
}  // namespace zt::sqlite
namespace zt::image_cache {
class CacheManager;
}
namespace zt::prefs {
class Preferences;
}

namespace zt {

class SqliteChatLocalCleanupService final : public ChatLocalCleanupService {
public:
    // `images` and `preferences` must outlive the service.
    SqliteChatLocalCleanupService(std::shared_ptr<sqlite::Database> db, image_cache::CacheManager& images,
                                  prefs::Preferences& preferences,
                                  std::shared_ptr<sqlite::WriteQueue> writes = nullptr);

    QCoro::Task<void> purgeChat(QString chatId) override;
    QCoro::Task<void> purgeChats(QStringList chatIds) override;
    QCoro::Task<void> purgeOrphanedRows(QSet<QString> liveChatIds, LiveChatCoverage coverage) override;

    // The chat's web picture URLs (thumbnail, backdrops, attachments' url, thumbnail_url and
    // preview_url), each once, in the order found. Only texts beginning "http" count: never a local path.
    QStringList collectChatImageUrls(const QString& chatId);

private:
    // Runs `job` in a transaction after the queue's earlier writes and completes once it ran; true
    // when it did not throw (a failure is logged after `diagnostic`).
    QCoro::Task<bool> write(QString diagnostic, std::function<void(sqlite::Database&)> job);
    QCoro::Task<void> writesDone();

    std::shared_ptr<sqlite::Database> db_;
    image_cache::CacheManager& images_;
    prefs::Preferences& preferences_;
    std::shared_ptr<sqlite::WriteQueue> writes_;
    // Last: it ends before any member goes, the queue above among them.
    async::Lifetime lifetime_;
};

}  // namespace zt
