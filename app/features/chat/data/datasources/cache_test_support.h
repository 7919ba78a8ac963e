#pragma once
// Fixtures shared by the local cache's tests: a database with the cache's tables, a preferences store
// in a temporary folder, message and chat builders, and a trigger that makes writes of one row fail.

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "core/storage/cache_schema.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/domain/chat.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"

namespace zt::cache_testing {

inline std::shared_ptr<sqlite::Database> memoryDatabase() {
    std::shared_ptr<sqlite::Database> db = sqlite::Database::openInMemory();
    cache_schema::ensureLayout(*db);
    return db;
}

struct TempPreferences {
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
};

inline QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

inline MessageModel message(const QString& chatId, const QString& id, qint64 createdAtMs,
                            const QString& content = QStringLiteral("hello")) {
    MessageModel m;
    m.messageId = id;
    m.chatId = chatId;
    m.userId = QStringLiteral("u1");
    m.content = content;
    m.createdAt = at(createdAtMs);
    return m;
}

inline Chat chat(const QString& id, qint64 updatedAtMs,
                 std::optional<qint64> lastMessageAtMs = std::nullopt) {
    Chat c;
    c.id = id;
    c.title = QStringLiteral("Chat ") + id;
    c.createdBy = QStringLiteral("owner");
    c.ownerName = QStringLiteral("Owner");
    c.createdAt = at(1'600'000'000'000);
    c.updatedAt = at(updatedAtMs);
    if (lastMessageAtMs) {
        c.lastMessageAt = at(*lastMessageAtMs);
    }
    return c;
}

inline qint64 count(sqlite::Database& db, const QString& sql) {
    auto q = db.prepare(sql.toStdString());
    const qint64 n = q.next() ? q.int64(0) : -1;
    q.reset();
    return n;
}

inline qint64 rows(sqlite::Database& db, const char* table) {
    return count(db, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
}

// Inserting or updating a row of `table` whose chatId is `chatId` fails with "injected failure", so a
// test can see a transaction roll back as a whole.
inline void failWritesFor(sqlite::Database& db, const char* table, const QString& chatId) {
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const char* row = QByteArrayView(event) == "DELETE" ? "OLD" : "NEW";
        db.execute(QStringLiteral(
                       "CREATE TEMP TRIGGER IF NOT EXISTS fail_%1_%2 BEFORE %2 ON %1 WHEN %3.chatId = '%4' "
                       "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                       .arg(QLatin1String(table), QLatin1String(event), QLatin1String(row), chatId)
                       .toStdString());
    }
}

}  // namespace zt::cache_testing
