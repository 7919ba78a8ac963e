/*
 * Declares the SQLite implementation of QaStore, a stateless layer over a shared database handle.
 */
#pragma once
// QaStore over the local SQLite database (table "CachedAiQaMessage").

#include <memory>

#include "features/chat/data/datasources/qa_store.h"

namespace zt::sqlite {
// A forward declaration suffices, as shared_ptr can hold an incomplete type; code that calls the
// database includes its header.
class Database;
}

namespace zt {

class SqliteQaStore final : public QaStore {
public:
    explicit SqliteQaStore(std::shared_ptr<sqlite::Database> db);

    QCoro::Task<QList<QaRecord>> load(QString chatId) override;
    QCoro::Task<void> replace(QString chatId, QList<QaRecord> records) override;
    QCoro::Task<void> clear(QString chatId) override;
    QCoro::Task<void> clearAll() override;

private:
    std::shared_ptr<sqlite::Database> db_;
};

}  // namespace zt
