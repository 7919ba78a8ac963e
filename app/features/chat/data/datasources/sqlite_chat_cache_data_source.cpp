/*
 * Keeps the chat list twice, in memoryChats_ and as rows of CachedChat, and matches the two by
 * chat id. Changes are packed into jobs that go to the write queue, or run at once in a
 * transaction when there is none. Reads of the chat rows first wait for writesDone(), so they see
 * the writes made before them. Database failures are logged or skipped and not thrown from here,
 * so the memory list keeps serving. Activity updates and reloads only touch chats already in
 * memory, so preloadCache() or cacheChats() has to fill it first.
 */
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"

#include <QHash>

#include "core/storage/cache_log.h"
#include "features/chat/data/models/cached_chat.h"
#include "features/chat/data/models/cached_time.h"
#include "libs/async/clock.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/write_queue.h"

namespace zt {

namespace {

// Both row readers start from this text, so CachedChat::read gets the same column layout from
// each.
const std::string kSelect = std::string("SELECT id, ") + CachedChat::kColumns + " FROM CachedChat ";

// Numbers one placeholder per column: a count of 3 would give VALUES(?1, ?2, ?3). kColumnCount
// must match the names in kColumns, or SQLite rejects the statement.
std::string insertSql() {
    std::string sql = std::string("INSERT OR REPLACE INTO CachedChat(") + CachedChat::kColumns + ") VALUES(";
    for (int i = 1; i <= CachedChat::kColumnCount; ++i) {
        sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
    }
    return sql + ")";
}

// The unique chatId replaces a chat's old row (under a new row id).
const std::string kInsert = insertSql();

void logFailure(const char* text, const std::exception& e) {
    qCDebug(lcCache).noquote() << QLatin1String(text) + QString::fromUtf8(e.what());
}

// Opens no transaction of its own; the code running the job has to supply one if the rows are to
// stand or fall together.
void insertRows(sqlite::Database& db, const QList<Chat>& chats, qint64 now) {
    auto insert = db.prepare(kInsert);
    for (const Chat& chat : chats) {
        CachedChat::fromChat(chat, now).bind(insert);
        insert.run();
    }
}

}  // namespace

SqliteChatCacheDataSource::SqliteChatCacheDataSource(std::shared_ptr<sqlite::Database> db,
                                                     async::Clock& clock,
                                                     std::shared_ptr<sqlite::WriteQueue> writes)
    : db_(std::move(db)), clock_(clock), writes_(std::move(writes)) {}

void SqliteChatCacheDataSource::writeLater(const char* diagnostic, QList<Chat> chats, bool replaceAll) {
    // The job owns its chats and takes the time now, so a queued write carries the time of the
    // call and needs nothing from this object. `diagnostic` is kept as a bare pointer and must
    // outlive the job, which the string literals passed by the callers do.
    const auto job = [diagnostic, chats = std::move(chats), replaceAll,
                      now = clock_.nowMs()](sqlite::Database& db) {
        try {
            // Deleting and inserting belong to the same job, so on the direct path a failed insert
            // also brings the old rows back.
            if (replaceAll) {
                db.execute("DELETE FROM CachedChat");
            }
            insertRows(db, chats, now);
        } catch (const std::exception& e) {
            logFailure(diagnostic, e);
            // Rethrown after logging because swallowing it here would let the transaction commit a
            // half-finished change.
            throw;
        }
    };
    if (writes_) {
        writes_->post(job);
        return;
    }
    try {
        sqlite::inTransaction(*db_, [&] { job(*db_); });
    } catch (const std::exception&) {
        // Logged in the job; memory keeps the list.
    }
}

void SqliteChatCacheDataSource::removeLater(const char* diagnostic, std::optional<QString> chatId) {
    const auto job = [diagnostic, chatId = std::move(chatId)](sqlite::Database& db) {
        try {
            // Without a chat id every row goes; with one, only that chat's row.
            if (chatId) {
                db.prepare("DELETE FROM CachedChat WHERE chatId = ?1").bind(1, *chatId).run();
            } else {
                db.execute("DELETE FROM CachedChat");
            }
        } catch (const std::exception& e) {
            logFailure(diagnostic, e);
            throw;
        }
    };
    if (writes_) {
        writes_->post(job);
        return;
    }
    try {
        sqlite::inTransaction(*db_, [&] { job(*db_); });
    } catch (const std::exception&) {
        // Logged in the job.
    }
}

QCoro::Task<void> SqliteChatCacheDataSource::writesDone() {
    // Without a queue each write has already run by the time its call returns, so there is nothing
    // to wait for.
    if (writes_) {
        co_await writes_->drainedFor(lifetime_);
    }
}

QList<Chat> SqliteChatCacheDataSource::readAll() {
    QList<Chat> chats;
    auto q = db_->prepare(kSelect + "ORDER BY id");
    while (q.next()) {
        chats.append(CachedChat::read(q).toChatModel());
    }
    sortByActivity(chats);
    return chats;
}

// Gives chats without an activity time that of their newest cached message. The limit itself does
// not count: 1420070400000 is ignored, one millisecond more is taken. Only the chats that gained a
// time are written back.
QList<Chat> SqliteChatCacheDataSource::backfillLastMessageTimes(QList<Chat> chats) {
    QHash<QString, qint64> found;
    for (const Chat& chat : chats) {
        if (chat.lastMessageAt) {
            continue;
        }
        try {
            auto q = db_->prepare(
                "SELECT createdAt FROM CachedMessage WHERE chatId = ?1 ORDER BY createdAt DESC LIMIT 1");
            q.bind(1, chat.id);
            if (q.next() && q.int64(0) > kMinSaneMessageTimeMs) {
                found.insert(chat.id, q.int64(0));
            }
            q.reset();
        } catch (const std::exception&) {
            // One chat's failure leaves only that chat without a time.
        }
    }
    if (found.isEmpty()) {
        return chats;
    }
    QList<Chat> changed;
    for (Chat& chat : chats) {
        if (found.contains(chat.id)) {
            chat.lastMessageAt = cachedInstantOrNone(found.value(chat.id));
            changed.append(chat);
        }
    }
    sortByActivity(chats);
    // Behind the rows already handed to the writer, as every other write of the table.
    writeLater("[ChatCacheDataSource] Error persisting backfilled activity: ", changed);
    return chats;
}

QCoro::Task<void> SqliteChatCacheDataSource::preloadCache() {
    QList<Chat> stored = co_await getCachedChats();
    memoryChats_ = backfillLastMessageTimes(std::move(stored));
}

QCoro::Task<QList<Chat>> SqliteChatCacheDataSource::getCachedChats() {
    co_await writesDone();
    try {
        co_return readAll();
    } catch (const std::exception& e) {
        logFailure("[ChatCacheDataSource] Error loading cached chats: ", e);
    }
    // A failed read looks the same as an empty table, so callers cannot take an empty list as
    // proof that nothing is stored.
    co_return QList<Chat>{};
}

QCoro::Task<std::optional<Chat>> SqliteChatCacheDataSource::getCachedChat(QString chatId) {
    co_await writesDone();
    try {
        auto q = db_->prepare(kSelect + "WHERE chatId = ?1");
        q.bind(1, chatId);
        std::optional<Chat> chat;
        if (q.next()) {
            chat = CachedChat::read(q).toChatModel();
        }
        q.reset();
        co_return chat;
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << "[ChatCacheDataSource] Error loading cached chat " + chatId + ": " +
                                          QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<QList<Chat>> SqliteChatCacheDataSource::cacheChats(QList<Chat> chats) {
    // Activity already known in memory is merged in before anything is replaced, so callers should
    // go on with the returned list and not with the one they passed.
    QList<Chat> merged = mergeKnownActivity(chats, memoryChats_);
    memoryChats_ = merged;
    writeLater("[ChatCacheDataSource] Error caching chats: ", merged, true);
    qCDebug(lcCache).noquote() << "[ChatCacheDataSource] Cached" << merged.size() << "chats";
    co_return merged;
}

QCoro::Task<void> SqliteChatCacheDataSource::updateCachedChat(Chat chat) {
    // Only the row is written; memoryChats_ keeps the copy it had.
    writeLater("[ChatCacheDataSource] Error updating cached chat: ", {chat});
    qCDebug(lcCache).noquote() << "[ChatCacheDataSource] Updated cached chat " + chat.id;
    co_return;
}

QCoro::Task<void> SqliteChatCacheDataSource::cacheChatActivity(QList<Chat> chats) {
    // The pointers refer to elements of the `chats` parameter, so that list must not be changed
    // while the map is in use. If an id occurs twice, the later copy wins.
    QHash<QString, const Chat*> byId;
    for (const Chat& chat : chats) {
        byId.insert(chat.id, &chat);
    }
    // Changed in place: a busy account moves a few of its thousands of chats many times a second,
    // and a copy of the whole list to change them made a copy of every chat each time.
    QList<Chat> written;
    for (qsizetype i = 0; i < memoryChats_.size(); ++i) {
        // Chats not in memory are skipped and not written either: with a and b in memory, an
        // update for b and z stores only b. at() is used for the lookup because the non-const
        // operator[] can detach a shared list.
        if (const Chat* fresh = byId.value(memoryChats_.at(i).id)) {
            memoryChats_[i] = *fresh;
            written.append(*fresh);
        }
    }
    if (written.isEmpty()) {
        co_return;
    }
    sortByActivity(memoryChats_);
    writeLater("[ChatCacheDataSource] Error caching chat activity: ", written);
    co_return;
}

QCoro::Task<void> SqliteChatCacheDataSource::removeCachedChat(QString chatId) {
    QList<Chat> kept;
    for (const Chat& chat : std::as_const(memoryChats_)) {
        if (chat.id != chatId) {
            kept.append(chat);
        }
    }
    memoryChats_ = kept;
    removeLater("[ChatCacheDataSource] Error removing cached chat: ", chatId);
    qCDebug(lcCache).noquote() << "[ChatCacheDataSource] Removed cached chat " + chatId;
    co_return;
}

// Takes over stored chats that laterInStore() prefers to the memory copy, and returns just those.
// With a and b in memory and a later b plus an unknown c in the store, it returns b and does not
// add c; a chat missing from the store stays as it is.
QCoro::Task<QList<Chat>> SqliteChatCacheDataSource::reloadFromStore() {
    const QList<Chat> stored = co_await getCachedChats();
    QHash<QString, Chat> byId;
    for (const Chat& chat : stored) {
        byId.insert(chat.id, chat);
    }
    QList<Chat> next;
    QList<Chat> changed;
    for (const Chat& chat : std::as_const(memoryChats_)) {
        std::optional<Chat> storedChat;
        if (auto it = byId.constFind(chat.id); it != byId.constEnd()) {
            storedChat = *it;
        }
        if (auto later = laterInStore(chat, storedChat)) {
            changed.append(*later);
            next.append(*later);
        } else {
            next.append(chat);
        }
    }
    if (changed.isEmpty()) {
        co_return QList<Chat>{};
    }
    sortByActivity(next);
    memoryChats_ = next;
    co_return changed;
}

QCoro::Task<void> SqliteChatCacheDataSource::clearCache() {
    // Memory is emptied before the wait, so no chat is served from it while the delete is still
    // queued. Unlike removeCachedChat, this call finishes only after the queued writes have
    // drained.
    memoryChats_ = QList<Chat>{};
    removeLater("[ChatCacheDataSource] Error clearing chat cache: ", std::nullopt);
    co_await writesDone();
}

}  // namespace zt
