#pragma once
// ChatLocalCleanupService over the local SQLite database, the default image cache and the preferences
// store (the sync markers).

#include <memory>

#include "core/services/cache/chat_local_cleanup_service.h"

namespace zt::sqlite {
class Database;
}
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
                                  prefs::Preferences& preferences);

    QCoro::Task<void> purgeChat(QString chatId) override;
    QCoro::Task<void> purgeChats(QStringList chatIds) override;
    QCoro::Task<void> purgeOrphanedRows(QSet<QString> liveChatIds, LiveChatCoverage coverage) override;

    // The chat's web picture URLs (thumbnail, backdrops, attachments' url, thumbnail_url and
    // preview_url), each once, in the order found. Only texts beginning "http" count: never a local path.
    QStringList collectChatImageUrls(const QString& chatId);

private:
    std::shared_ptr<sqlite::Database> db_;
    image_cache::CacheManager& images_;
    prefs::Preferences& preferences_;
};

}  // namespace zt
