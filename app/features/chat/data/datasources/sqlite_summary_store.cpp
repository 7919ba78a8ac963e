/*
 * Keeps chat summaries in two tables through statements on one shared database handle: a single
 * row per chat for the latest summary, and a growing list of history rows. Writes run inside
 * sqlite::inTransaction, while the two reads prepare and step their statement directly. The
 * functions are coroutines whose bodies contain no co_await, so their SQL runs in one go and an
 * error surfaces where the task is awaited. Saving a latest summary does not touch the history, so
 * a caller that wants both must make both calls.
 */
#include "features/chat/data/datasources/sqlite_summary_store.h"

#include "libs/sqlite/database.h"

namespace zt {

// The interface's only virtual function that is not pure, defined here so that SummaryStore needs
// no source file of its own; anything deriving from it has to link this one.
SummaryStore::~SummaryStore() = default;

SqliteSummaryStore::SqliteSummaryStore(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {}

QCoro::Task<std::optional<SummaryRecord>> SqliteSummaryStore::latest(QString chatId) {
    auto q = db_->prepare(
        "SELECT chatId, summary, messageCountAtGeneration, lastMessageTimestampMs, generatedAtMs, provider, "
        "previousSummary FROM CachedChatSummary WHERE chatId = ?1");
    q.bind(1, chatId);
    std::optional<SummaryRecord> record;
    if (q.next()) {
        // The record is filled by position: the SELECT list, the column indexes and the field
        // order of SummaryRecord must change together.
        record =
            SummaryRecord{q.text(0), q.text(1), q.int64(2), q.int64(3), q.int64(4), q.text(5), q.optText(6)};
    }
    // next() ran at most once, so the SELECT may not have reached its end, and SQLite keeps a read
    // open until a statement finishes or is reset. history() steps until next() returns false
    // instead.
    q.reset();
    co_return record;
}

QCoro::Task<void> SqliteSummaryStore::saveLatest(SummaryRecord r) {
    sqlite::inTransaction(*db_, [&] {
        // The unique chatId replaces the chat's previous row.
        db_->prepare(
               "INSERT OR REPLACE INTO CachedChatSummary(chatId, summary, messageCountAtGeneration, "
               "lastMessageTimestampMs, generatedAtMs, provider, previousSummary) VALUES(?1, ?2, ?3, ?4, ?5, "
               "?6, ?7)")
            .bind(1, r.chatId)
            .bind(2, r.summary)
            .bind(3, r.messageCountAtGeneration)
            .bind(4, r.lastMessageTimestampMs)
            .bind(5, r.generatedAtMs)
            .bind(6, r.provider)
            .bind(7, r.previousSummary)
            .run();
    });
    co_return;
}

QCoro::Task<void> SqliteSummaryStore::addToHistory(SummaryHistoryRecord r) {
    sqlite::inTransaction(*db_, [&] {
        // The id column is left out and r.id is ignored, which lets the database number the entry.
        db_->prepare(
               "INSERT INTO CachedSummaryHistory(chatId, summary, provider, generatedAtMs, "
               "messageCountAtGeneration) VALUES(?1, ?2, ?3, ?4, ?5)")
            .bind(1, r.chatId)
            .bind(2, r.summary)
            .bind(3, r.provider)
            .bind(4, r.generatedAtMs)
            .bind(5, r.messageCountAtGeneration)
            .run();
    });
    co_return;
}

QCoro::Task<QList<SummaryHistoryRecord>> SqliteSummaryStore::history(QString chatId) {
    QList<SummaryHistoryRecord> records;
    // The id settles ties in time: entries 4 and 7 made at 1000 and entry 5 made at 2000 come back
    // as 5, 7, 4.
    auto q = db_->prepare(
        "SELECT id, chatId, summary, provider, generatedAtMs, messageCountAtGeneration FROM "
        "CachedSummaryHistory "
        "WHERE chatId = ?1 ORDER BY generatedAtMs DESC, id DESC");
    q.bind(1, chatId);
    while (q.next()) {
        records.append(
            SummaryHistoryRecord{q.int64(0), q.text(1), q.text(2), q.text(3), q.int64(4), q.int64(5)});
    }
    co_return records;
}

QCoro::Task<void> SqliteSummaryStore::deleteHistory(QString chatId) {
    sqlite::inTransaction(*db_, [&] {
        db_->prepare("DELETE FROM CachedSummaryHistory WHERE chatId = ?1").bind(1, chatId).run();
    });
    co_return;
}

QCoro::Task<void> SqliteSummaryStore::deleteHistoryEntry(qint64 id) {
    sqlite::inTransaction(
        *db_, [&] { db_->prepare("DELETE FROM CachedSummaryHistory WHERE id = ?1").bind(1, id).run(); });
    co_return;
}

QCoro::Task<void> SqliteSummaryStore::clearAll() {
    // Both deletes share one transaction, so a failure in the second also undoes the first.
    sqlite::inTransaction(*db_, [&] {
        db_->execute("DELETE FROM CachedChatSummary");
        db_->execute("DELETE FROM CachedSummaryHistory");
    });
    co_return;
}

}  // namespace zt
