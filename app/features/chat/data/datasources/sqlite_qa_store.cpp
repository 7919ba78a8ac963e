/*
 * Stores each chat's question-and-answer records as SQLite rows, replaced as a whole set and read
 * back by time. Writes run in a transaction, so a failed replace keeps the previous records.
 * Errors are not caught here and reach the awaiting caller through the task.
 */
#include "features/chat/data/datasources/sqlite_qa_store.h"

#include "libs/sqlite/database.h"

namespace zt {

QaStore::~QaStore() = default;

SqliteQaStore::SqliteQaStore(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {}

QCoro::Task<QList<QaRecord>> SqliteQaStore::load(QString chatId) {
    QList<QaRecord> records;
    // Time decides the order and the id settles ties: records replaced with times 200, 100, 100
    // load as the second, the third, then the first.
    auto q = db_->prepare(
        "SELECT role, content, timestampMs FROM CachedAiQaMessage WHERE chatId = ?1 ORDER BY timestampMs, "
        "id");
    q.bind(1, chatId);
    while (q.next()) {
        records.append(QaRecord{q.text(0), q.text(1), q.int64(2)});
    }
    co_return records;
}

QCoro::Task<void> SqliteQaStore::replace(QString chatId, QList<QaRecord> records) {
    sqlite::inTransaction(*db_, [&] {
        // Deleting first makes an empty list equivalent to clear.
        db_->prepare("DELETE FROM CachedAiQaMessage WHERE chatId = ?1").bind(1, chatId).run();
        auto insert = db_->prepare(
            "INSERT INTO CachedAiQaMessage(chatId, role, content, timestampMs) VALUES(?1, ?2, ?3, ?4)");
        for (const QaRecord& r : records) {
            insert.bind(1, chatId).bind(2, r.role).bind(3, r.content).bind(4, r.timestampMs).run();
        }
    });
    co_return;
}

QCoro::Task<void> SqliteQaStore::clear(QString chatId) {
    sqlite::inTransaction(
        *db_, [&] { db_->prepare("DELETE FROM CachedAiQaMessage WHERE chatId = ?1").bind(1, chatId).run(); });
    co_return;
}

QCoro::Task<void> SqliteQaStore::clearAll() {
    sqlite::inTransaction(*db_, [&] { db_->execute("DELETE FROM CachedAiQaMessage"); });
    co_return;
}

}  // namespace zt
