/*
 * Caches messages and read receipts in SQLite and keeps three sync markers per chat in
 * preferences. Row changes are built as jobs over copied data and go through write, which posts
 * them to the queue or runs them at once in a transaction. Row reads await writesDone, then query
 * inside guarded, which turns a failure into a logged fallback value. The SELECT and upsert texts
 * are built from the column list of CachedMessage, so both follow a change to it. The marker
 * getters and setters use neither the queue nor guarded.
 */
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"

#include <QJsonArray>
#include <algorithm>

#include "core/storage/cache_log.h"
#include "features/chat/data/datasources/sync_markers.h"
#include "features/chat/data/models/cache_json.h"
#include "features/chat/data/models/cached_time.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/write_queue.h"

namespace zt {

namespace {

// Rows come back as "id, <columns>" in the order CachedMessage::read expects.
const std::string kSelect = std::string("SELECT id, ") + CachedMessage::kColumns + " FROM CachedMessage ";

// Builds the insert-or-update text from kColumns. The count in kColumnCount includes the id, which
// kColumns leaves out, hence the minus one: a count of 4 would give "?1, ?2, ?3". The conflict
// clause needs a unique index on (messageId, chatId).
std::string upsertSql() {
    std::string sql = std::string("INSERT INTO CachedMessage(") + CachedMessage::kColumns + ") VALUES(";
    for (int i = 1; i <= CachedMessage::kColumnCount - 1; ++i) {
        sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
    }
    // Every column is rewritten from the message; the row (and so its id) stays.
    sql += ") ON CONFLICT(messageId, chatId) DO UPDATE SET ";
    // Relies on the names in kColumns being separated by exactly a comma and one space; other
    // spacing would leave names joined or padded, and the key columns would not be recognised
    // below.
    const QStringList columns = QString::fromLatin1(CachedMessage::kColumns).split(QStringLiteral(", "));
    // Tracks the first column written rather than the first in the list, as the skipped key
    // columns may lead it and must not leave a stray comma.
    bool first = true;
    for (const QString& column : columns) {
        // The key columns are what the two rows conflicted on, so they are equal already.
        if (column == QLatin1String("messageId") || column == QLatin1String("chatId")) {
            continue;
        }
        // In SQLite "excluded" is the row the insert tried to add, so a column c becomes "c =
        // excluded.c", the incoming value.
        sql += (first ? "" : ", ") + column.toStdString() + " = excluded." + column.toStdString();
        first = false;
    }
    return sql;
}

// Built once during static initialisation. The constants below that start with kSelect depend on
// it being defined above them, as initialisation follows the order within the file.
const std::string kUpsert = upsertSql();

// The time range is half open: ?2 is included and ?3 is not, so passing a page's oldest time as
// the next upper bound neither repeats nor skips a message.
const std::string kPage = kSelect +
                          "WHERE chatId = ?1 AND createdAt >= ?2 AND createdAt < ?3 "
                          "ORDER BY createdAt DESC, id DESC LIMIT ?4";
// The rest of a full page's oldest time: rows of that time that were cached earlier than the page's
// oldest row.
const std::string kPageRest =
    kSelect + "WHERE chatId = ?1 AND createdAt = ?2 AND id < ?3 ORDER BY createdAt DESC, id DESC";
// Sorted oldest first already, so readMessages hands the rows out as they come, without the
// reversal that readPage needs.
const std::string kAllOfChat = kSelect + "WHERE chatId = ?1 ORDER BY createdAt, id";
// The result follows message time, not the order of the ids asked for, and an id without a row in
// this chat is simply absent.
const std::string kByIds =
    kSelect + "WHERE chatId = ?1 AND messageId IN (SELECT value FROM json_each(?2)) ORDER BY createdAt, id";

bool isTemporary(const Message& m) {
    return m.messageId.startsWith(QLatin1String("temp_"));
}

// Runs work and returns its result, or logs the exception text and returns the fallback. The
// caller cannot tell a failed read from one that yields the same value, such as an empty list.
// Exceptions not derived from std::exception pass through.
template <typename T, typename Work>
T guarded(const char* diagnostic, T fallback, Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << QLatin1String(diagnostic) + QString::fromUtf8(e.what());
        return fallback;
    }
}

// The variant for work without a result. Steps of work that come after the one that threw are
// skipped, so unrelated steps belong in separate calls.
template <typename Work>
void guarded(const char* diagnostic, Work&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << QLatin1String(diagnostic) + QString::fromUtf8(e.what());
    }
}

// Writes in list order, which gives new rows of equal time their order by id. It opens no
// transaction itself; write supplies one, so a failure midway does not leave half the list.
void writeMessages(sqlite::Database& db, const QList<MessageModel>& messages) {
    auto upsert = db.prepare(kUpsert);
    auto removeTemporary = db.prepare("DELETE FROM CachedMessage WHERE messageId = ?1 AND chatId = ?2");
    for (const MessageModel& m : messages) {
        // A temporary message in any other status falls through to the upsert and is kept, so
        // unsent messages are still there after a restart.
        if (isTemporary(m) && m.status == MessageStatus::sent) {
            // Delivered: the service's id will carry it. A row under the temporary id would come back
            // after a restart as a second, delivered-looking copy.
            removeTemporary.bind(1, m.messageId).bind(2, m.chatId).run();
            continue;
        }
        CachedMessage::fromMessageModel(m).bind(upsert);
        upsert.run();
    }
}

// Sets one column of one message. The SQL must number its parameters as value, message id, chat
// id, which differs from the argument order here. A message without a row stays uncached, as an
// UPDATE adds nothing.
void updateColumn(sqlite::Database& db, const char* sql, const QString& chatId, const QString& messageId,
                  const std::optional<QByteArray>& value) {
    db.prepare(sql).bind(1, value).bind(2, messageId).bind(3, chatId).run();
}

}  // namespace

MessageCacheDataSource::~MessageCacheDataSource() = default;

// Preferences are held by reference and must outlive this object. A null queue is valid and
// selects immediate writes.
SqliteMessageCacheDataSource::SqliteMessageCacheDataSource(std::shared_ptr<sqlite::Database> db,
                                                           prefs::Preferences& preferences,
                                                           std::shared_ptr<sqlite::WriteQueue> writes)
    : db_(std::move(db)), preferences_(preferences), writes_(std::move(writes)) {}

// With a queue this returns before the job has run, so a job must own its data. The diagnostic is
// kept as a bare pointer and read later, which is why it has to be a string literal or live as
// long.
void SqliteMessageCacheDataSource::write(const char* diagnostic, std::function<void(sqlite::Database&)> job) {
    const auto logged = [diagnostic, job = std::move(job)](sqlite::Database& db) {
        try {
            job(db);
        } catch (const std::exception& e) {
            qCDebug(lcCache).noquote() << QLatin1String(diagnostic) + QString::fromUtf8(e.what());
            // Rethrown so that the surrounding transaction rolls back; swallowing it here would
            // commit a half-finished job.
            throw;
        }
    };
    if (writes_) {
        writes_->post(logged);
        return;
    }
    try {
        sqlite::inTransaction(*db_, [&] { logged(*db_); });
    } catch (const std::exception&) {
        // Logged above; the cache goes on without this write.
    }
}

QCoro::Task<void> SqliteMessageCacheDataSource::writesDone() {
    // Without a queue there is nothing to wait for: write has finished its transaction by the time
    // it returns.
    if (writes_) {
        co_await writes_->drainedFor(lifetime_);
    }
}

// Take rows 1 to 4 with times 10, 20, 20 and 30 and a limit of 2. The first query reads rows 4 and
// 3, leaving boundary 20 and oldestId 3; the second adds row 2, and the reversal gives 2, 3, 4.
// Row 1 is older than 20, so more is true, and a next call with before at 20 returns it. A page
// can thus exceed its limit.
CachedPage SqliteMessageCacheDataSource::readPage(const QString& chatId, std::optional<int> limit,
                                                  std::optional<QDateTime> before,
                                                  std::optional<QDateTime> from) {
    // An invalid QDateTime counts as no bound, the same as an absent one.
    const qint64 lower = from && from->isValid() ? cachedEpochMs(*from) : kEarliestMs;
    const qint64 upper = before && before->isValid() ? cachedEpochMs(*before) : kLatestMs;
    CachedPage page;
    page.messages.reserve(limit ? *limit + 1 : 0);
    qint64 boundary = lower;  // the page's oldest time; the lower bound for an empty page
    qint64 oldestId = 0;
    const auto readRows = [&](sqlite::Statement& q) {
        while (q.next()) {
            const CachedMessage row = CachedMessage::read(q, 0, &chatId);
            // Rows arrive newest first, so the values left after the loop belong to the oldest row
            // read. The second query cannot move boundary, since it selects that very time.
            boundary = row.createdAt;
            oldestId = row.id;
            page.messages.append(row.toMessageModel());
        }
    };
    // A limit of zero or less reads no rows; boundary then stays at the lower bound and only the
    // probe for more runs.
    if (!limit || *limit > 0) {
        auto q = db_->prepare(kPage);
        // SQLite takes a negative LIMIT as no limit.
        q.bind(1, chatId).bind(2, lower).bind(3, upper).bind(4, limit ? *limit : -1);
        readRows(q);
    }
    // A page shorter than its limit has exhausted the range, so no message of its oldest time can
    // be left over.
    if (limit && *limit > 0 && page.messages.size() == *limit) {
        // A full page takes every message of its oldest time, so messages sharing the boundary time are
        // never split between pages.
        auto q = db_->prepare(kPageRest);
        q.bind(1, chatId).bind(2, boundary).bind(3, oldestId);
        readRows(q);
    }
    // Read newest first (equal times by highest row id), handed out oldest first.
    std::reverse(page.messages.begin(), page.messages.end());
    {
        auto q =
            db_->prepare("SELECT EXISTS(SELECT 1 FROM CachedMessage WHERE chatId = ?1 AND createdAt < ?2)");
        // The probe ignores from: with from at 20 and a page ending there, a row at 10 still makes
        // more true.
        q.bind(1, chatId).bind(2, boundary);
        page.more = q.next() && q.boolean(0);
        // The statement was stepped once, not to its end; resetting it ends the read that SQLite
        // keeps open for an unfinished statement.
        q.reset();
    }
    return page;
}

QList<MessageModel> SqliteMessageCacheDataSource::readMessages(const char* sql, const QString& chatId,
                                                               const QString& second) {
    QList<MessageModel> messages;
    auto q = db_->prepare(sql);
    q.bind(1, chatId);
    // A null string means the SQL has no second parameter. The test is for null, not for empty, so
    // an empty string would still be bound.
    if (!second.isNull()) {
        q.bind(2, second);
    }
    while (q.next()) {
        messages.append(CachedMessage::read(q, 0, &chatId).toMessageModel());
    }
    return messages;
}

QCoro::Task<CachedPage> SqliteMessageCacheDataSource::getCachedPage(QString chatId, std::optional<int> limit,
                                                                    std::optional<QDateTime> before,
                                                                    std::optional<QDateTime> from) {
    co_await writesDone();
    co_return guarded("Error loading cached messages: ", CachedPage{},
                      [&] { return readPage(chatId, limit, before, from); });
}

QCoro::Task<QList<MessageModel>> SqliteMessageCacheDataSource::getCachedMessages(QString chatId) {
    co_await writesDone();
    co_return guarded("Error loading cached messages: ", QList<MessageModel>{},
                      [&] { return readMessages(kAllOfChat.c_str(), chatId, QString()); });
}

QCoro::Task<QList<MessageModel>> SqliteMessageCacheDataSource::getCachedByIds(QString chatId,
                                                                              QStringList messageIds) {
    // Answered before the wait, so an empty request is not held up by pending writes.
    if (messageIds.isEmpty()) {
        co_return QList<MessageModel>{};
    }
    // The ids travel as one JSON array: any number of them, all bound as a value.
    const QString ids = cache_json::text(QJsonArray::fromStringList(messageIds));
    co_await writesDone();
    co_return guarded("Error loading cached messages by id: ", QList<MessageModel>{},
                      [&] { return readMessages(kByIds.c_str(), chatId, ids); });
}

// Looks the id up across all chats, although rows are keyed by message and chat together. A failed
// query answers false, like a missing message.
QCoro::Task<bool> SqliteMessageCacheDataSource::messageExists(QString messageId) {
    co_await writesDone();
    co_return guarded("Error checking message existence: ", false, [&] {
        auto q = db_->prepare("SELECT EXISTS(SELECT 1 FROM CachedMessage WHERE messageId = ?1)");
        q.bind(1, messageId);
        const bool exists = q.next() && q.boolean(0);
        q.reset();
        return exists;
    });
}

QCoro::Task<void> SqliteMessageCacheDataSource::cacheMessages(QList<MessageModel> messages) {
    // The list is copied into the job, which may run after this coroutine has ended. Completion
    // means the write was handed over, not that a queued one succeeded.
    write("Error caching messages: ", [messages](sqlite::Database& db) { writeMessages(db, messages); });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::addMessageToCache(MessageModel message) {
    // Takes the same path as a list, so the removal of delivered temporary messages applies here
    // too.
    write("Error caching messages: ", [message](sqlite::Database& db) { writeMessages(db, {message}); });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::updateCachedAttachments(QString chatId, QString messageId,
                                                                        QList<Attachment> attachments) {
    write("Error updating cached attachments: ",
          [chatId, messageId, value = CachedMessage::attachmentsToJson(attachments)](sqlite::Database& db) {
              updateColumn(
                  db, "UPDATE CachedMessage SET attachmentsJson = ?1 WHERE messageId = ?2 AND chatId = ?3",
                  chatId, messageId, value);
          });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::updateCachedSafetyWarning(QString chatId, QString messageId,
                                                                          SafetyWarning safetyWarning) {
    write(
        "Error updating cached safety warning: ",
        [chatId, messageId, value = CachedMessage::safetyWarningJsonOf(safetyWarning)](sqlite::Database& db) {
            updateColumn(
                db, "UPDATE CachedMessage SET safetyWarningJson = ?1 WHERE messageId = ?2 AND chatId = ?3",
                chatId, messageId, value);
        });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::updateCachedReactions(QString chatId, QString messageId,
                                                                      ReactionMap reactions) {
    // Overwrites the stored reactions as a whole; a caller with a single change has to pass the
    // full map.
    write("Error updating cached reactions: ",
          [chatId, messageId, value = CachedMessage::reactionsToJson(reactions)](sqlite::Database& db) {
              updateColumn(db,
                           "UPDATE CachedMessage SET reactionsJson = ?1 WHERE messageId = ?2 AND chatId = ?3",
                           chatId, messageId, value);
          });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::deleteMessageFromCache(QString chatId, QString messageId) {
    write("Error deleting message from cache: ", [chatId, messageId](sqlite::Database& db) {
        db.prepare("DELETE FROM CachedMessage WHERE messageId = ?1 AND chatId = ?2")
            .bind(1, messageId)
            .bind(2, chatId)
            .run();
    });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::cacheReadReceipts(QString chatId, ReadReceiptMap receipts) {
    write("Error caching read receipts: ",
          [chatId, rows = CachedReadReceipt::fromMap(chatId, receipts)](sqlite::Database& db) {
              // The given map replaces the chat's receipts, so users missing from it lose theirs
              // and an empty map clears them. Both steps share one job and succeed or fail
              // together.
              db.prepare("DELETE FROM CachedReadReceipt WHERE chatId = ?1").bind(1, chatId).run();
              auto insert =
                  db.prepare("INSERT INTO CachedReadReceipt(chatId, userId, timestamp) VALUES(?1, ?2, ?3)");
              for (const CachedReadReceipt& row : rows) {
                  insert.bind(1, row.chatId).bind(2, row.userId).bind(3, row.timestamp).run();
              }
          });
    qCDebug(lcCache).noquote() << "Cached" << receipts.size() << "read receipts for chat" << chatId;
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::updateCachedReadReceipt(QString chatId, QString userId,
                                                                        qint64 timestamp) {
    write("Error updating cached read receipt: ", [chatId, userId, timestamp](sqlite::Database& db) {
        // Adds the user's receipt or overwrites its time, with no comparison: a stored 500
        // followed by 400 ends as 400. The conflict clause needs a unique index on (chatId,
        // userId).
        db.prepare(
              "INSERT INTO CachedReadReceipt(chatId, userId, timestamp) VALUES(?1, ?2, ?3) "
              "ON CONFLICT(chatId, userId) DO UPDATE SET timestamp = excluded.timestamp")
            .bind(1, chatId)
            .bind(2, userId)
            .bind(3, timestamp)
            .run();
    });
    co_return;
}

QCoro::Task<ReadReceiptMap> SqliteMessageCacheDataSource::getCachedReadReceipts(QString chatId) {
    co_await writesDone();
    co_return guarded("Error loading cached read receipts: ", ReadReceiptMap{}, [&] {
        QList<CachedReadReceipt> rows;
        auto q = db_->prepare(
            "SELECT id, chatId, userId, timestamp FROM CachedReadReceipt WHERE chatId = ?1 "
            "ORDER BY id");
        q.bind(1, chatId);
        while (q.next()) {
            rows.append(CachedReadReceipt{q.int64(0), q.text(1), q.text(2), q.int64(3)});
        }
        return CachedReadReceipt::toMap(rows);
    });
}

QCoro::Task<void> SqliteMessageCacheDataSource::clearReadReceiptsCache(QString chatId) {
    write("Error clearing read receipts cache: ", [chatId](sqlite::Database& db) {
        db.prepare("DELETE FROM CachedReadReceipt WHERE chatId = ?1").bind(1, chatId).run();
    });
    co_return;
}

// Removes the chat's messages and their sync markers but leaves its read receipts, which
// clearReadReceiptsCache handles.
QCoro::Task<void> SqliteMessageCacheDataSource::clearChatCache(QString chatId) {
    write("Error clearing chat cache: ", [chatId](sqlite::Database& db) {
        db.prepare("DELETE FROM CachedMessage WHERE chatId = ?1").bind(1, chatId).run();
    });
    // Rows and markers live in different stores with no common transaction, so each has its own
    // error handling. A marker that outlived the rows would still report the beginning as fetched
    // for a chat with nothing cached.
    guarded("Error clearing chat cache: ", [&] {
        preferences_.setBool(sync_markers::fetchedBeginningKey(chatId), false);
        preferences_.remove(sync_markers::syncedUpToKey(chatId));
        preferences_.remove(sync_markers::reactionsSyncedToKey(chatId));
    });
    co_return;
}

QCoro::Task<void> SqliteMessageCacheDataSource::clearAllCaches() {
    // Sign-out: a failure to empty the rows must not leave the markers of the signed-out user behind,
    // nor the other way round. The rows are gone before this completes, so nothing of the signed-out
    // user is read after it.
    write("Error clearing all caches: ", [](sqlite::Database& db) {
        db.execute("DELETE FROM CachedMessage");
        db.execute("DELETE FROM CachedReadReceipt");
    });
    guarded("Error clearing all caches: ", [&] { sync_markers::forgetAll(preferences_); });
    co_await writesDone();
}

// Markers are read straight from preferences, which the write queue does not carry, so there is no
// wait for pending writes. An unset marker gives nullopt.
QCoro::Task<std::optional<QDateTime>> SqliteMessageCacheDataSource::syncedUpTo(QString chatId) {
    const auto ms = preferences_.getInt(sync_markers::syncedUpToKey(chatId));
    if (!ms) {
        co_return std::nullopt;
    }
    co_return cachedInstantOrNone(*ms);
}

QCoro::Task<void> SqliteMessageCacheDataSource::setSyncedUpTo(QString chatId, QDateTime time) {
    // Stored as epoch milliseconds through the same conversion that gives readPage its bounds, so
    // marker and row times stay comparable.
    preferences_.setInt(sync_markers::syncedUpToKey(chatId), cachedEpochMs(time));
    co_return;
}

QCoro::Task<bool> SqliteMessageCacheDataSource::hasFetchedBeginning(QString chatId) {
    // An unset marker counts as false, the same answer as after clearChatCache.
    co_return preferences_.getBool(sync_markers::fetchedBeginningKey(chatId)).value_or(false);
}

QCoro::Task<void> SqliteMessageCacheDataSource::setFetchedBeginning(QString chatId, bool value) {
    preferences_.setBool(sync_markers::fetchedBeginningKey(chatId), value);
    co_return;
}

QCoro::Task<std::optional<qint64>> SqliteMessageCacheDataSource::reactionsSyncedTo(QString chatId) {
    // Passes an unset marker on as nullopt, so a caller can tell it from a stored 0.
    co_return preferences_.getInt(sync_markers::reactionsSyncedToKey(chatId));
}

QCoro::Task<void> SqliteMessageCacheDataSource::setReactionsSyncedTo(QString chatId, qint64 value) {
    preferences_.setInt(sync_markers::reactionsSyncedToKey(chatId), value);
    co_return;
}

}  // namespace zt
