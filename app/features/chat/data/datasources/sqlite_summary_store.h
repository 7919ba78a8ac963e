/*
 * Declares the SQLite implementation of the summary store interface, which works on a database
 * handle shared with its creator.
 */
#pragma once
// SummaryStore over the local SQLite database (tables "CachedChatSummary" and "CachedSummaryHistory").

#include <memory>

#include "features/chat/data/datasources/summary_store.h"

namespace zt::sqlite {
// A forward declaration is enough for the shared_ptr member and spares includers the database
// header.
class Database;
}

namespace zt {

class SqliteSummaryStore final : public SummaryStore {
public:
    explicit SqliteSummaryStore(std::shared_ptr<sqlite::Database> db);

    QCoro::Task<std::optional<SummaryRecord>> latest(QString chatId) override;
    QCoro::Task<void> saveLatest(SummaryRecord record) override;
    QCoro::Task<void> addToHistory(SummaryHistoryRecord record) override;
    QCoro::Task<QList<SummaryHistoryRecord>> history(QString chatId) override;
    QCoro::Task<void> deleteHistory(QString chatId) override;
    QCoro::Task<void> deleteHistoryEntry(qint64 id) override;
    QCoro::Task<void> clearAll() override;

private:
    // Must not be null, since every method dereferences it; shared ownership keeps the database
    // open for the store's lifetime.
    std::shared_ptr<sqlite::Database> db_;
};

}  // namespace zt
