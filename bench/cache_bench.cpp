// The local message cache against raw SQLite on the same schema and rows (the physical floor here):
//  - writing 100,000 messages in pages of 100, each page one cacheMessages() call handed on a turn of
//    its own, as the application writes them: through the write queue, on the writer's thread, timed
//    until the last page is in the file (what a read of them waits for), against the same upserts
//    bound from ready-made rows with the C API, 100 per transaction, on the timing thread;
//  - reading a page of 100 messages of one chat (with the boundary completion and the `more` probe),
//    against one prepared SELECT of the same 100 rows read into plain values.
// Both run on a file in WAL mode with synchronous=NORMAL, as the application opens it. The writes are
// timed by the wall clock (the cache's run on a thread of their own, and both wait on the disk) with
// their repetitions interleaved, so both meet the same minutes of a shared machine's disk. Prints
// "ratio=<ours/baseline>" for each pair, the page read last.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "bench/bench_support.h"
#include "core/storage/cache_schema.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/models/cached_message.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/write_queue.h"

namespace {

constexpr int kMessages = 100'000;
constexpr int kChats = 10;
constexpr int kPage = 100;
constexpr qint64 kStartMs = 1'700'000'000'000;

zt::MessageModel makeMessage(int i) {
    zt::MessageModel m;
    m.messageId = QStringLiteral("9f1c2e4a-5b6d-4e7f-8a9b-%1").arg(i, 12, 10, QLatin1Char('0'));
    m.chatId = QStringLiteral("chat-%1").arg(i % kChats);
    m.userId = QStringLiteral("user-%1").arg(i % 7);
    m.content = QStringLiteral("Line %1: the party reaches the gate and waits for the others").arg(i);
    m.messageType = i % 3 == 0 ? zt::MessageType::ooc : zt::MessageType::ic;
    m.createdAt = QDateTime::fromMSecsSinceEpoch(kStartMs + i * 1000LL);
    m.characterId = QStringLiteral("ch-%1").arg(i % 4);
    m.username = QStringLiteral("Player %1").arg(i % 7);
    if (i % 10 == 0) {
        zt::Attachment a;
        a.id = QStringLiteral("a%1").arg(i);
        a.url = QStringLiteral("https://cdn.example.com/a/%1.png").arg(i);
        a.type = zt::AttachmentType::image;
        a.fileName = QStringLiteral("%1.png").arg(i);
        a.fileSize = 120000;
        a.width = 1024;
        a.height = 768;
        m.attachments = {a};
    }
    if (i % 5 == 0) {
        m.reactions.insert(QStringLiteral("user-2"), {QString::fromUtf8("\U0001F525")});
    }
    return m;
}

const QList<zt::MessageModel>& messages() {
    static const QList<zt::MessageModel> all = [] {
        QList<zt::MessageModel> list;
        list.reserve(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            list.append(makeMessage(i));
        }
        return list;
    }();
    return all;
}

// The rows the baseline binds: the same values, converted once outside the measurement.
const QList<zt::CachedMessage>& rows() {
    static const QList<zt::CachedMessage> all = [] {
        QList<zt::CachedMessage> list;
        list.reserve(kMessages);
        for (const auto& m : messages()) {
            list.append(zt::CachedMessage::fromMessageModel(m));
        }
        return list;
    }();
    return all;
}

QString databasePath(const QTemporaryDir& dir, int n) {
    return dir.filePath(QStringLiteral("bench-%1.sqlite").arg(n));
}

// Drops a finished round's files so the runs do not fill the disk.
void removeDatabase(const QTemporaryDir& dir, int n) {
    for (const char* ending : {"", "-wal", "-shm"}) {
        QFile::remove(databasePath(dir, n) + QLatin1String(ending));
    }
}

std::shared_ptr<zt::sqlite::Database> freshDatabase(const QTemporaryDir& dir, int n) {
    const QString path = databasePath(dir, n);
    std::shared_ptr<zt::sqlite::Database> db = zt::sqlite::Database::open(path);
    zt::cache_schema::ensureLayout(*db);
    return db;
}

QCoro::Task<void> writeAll(zt::SqliteMessageCacheDataSource& cache) {
    const QList<zt::MessageModel>& all = messages();
    for (int start = 0; start < kMessages; start += kPage) {
        co_await cache.cacheMessages(all.mid(start, kPage));
    }
}

// Each page on a turn of its own, as pages come one response at a time: the turn hands it to the
// writer, which commits what it was handed while the next pages come.
void writeThroughQueue(zt::SqliteMessageCacheDataSource& cache, zt::sqlite::WriteQueue& writes) {
    const QList<zt::MessageModel>& all = messages();
    for (int start = 0; start < kMessages; start += kPage) {
        QCoro::waitFor(cache.cacheMessages(all.mid(start, kPage)));
        QCoreApplication::processEvents();
    }
    QCoro::waitFor(writes.drained());
}

void BM_CacheWrite(benchmark::State& state) {
    QTemporaryDir dir;
    zt::prefs::Preferences preferences(dir.filePath(QStringLiteral("p.json")));
    messages();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto db = freshDatabase(dir, n);
            auto writes = std::make_shared<zt::sqlite::WriteQueue>(db);
            zt::SqliteMessageCacheDataSource cache(db, preferences, writes);
            state.ResumeTiming();
            writeThroughQueue(cache, *writes);
            state.PauseTiming();
        }
        removeDatabase(dir, n++);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CacheWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void bindText(sqlite3_stmt* s, int i, const QString& v) {
    sqlite3_bind_text16(s, i, v.utf16(), static_cast<int>(v.size() * 2), SQLITE_TRANSIENT);
}
void bindText(sqlite3_stmt* s, int i, const std::optional<QString>& v) {
    if (v) {
        bindText(s, i, *v);
    } else {
        sqlite3_bind_null(s, i);
    }
}

void BM_RawWrite(benchmark::State& state) {
    QTemporaryDir dir;
    rows();
    const std::string sql =
        std::string("INSERT INTO CachedMessage(") + zt::CachedMessage::kColumns +
        ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
        "?21, "
        "?22, ?23) ON CONFLICT(messageId, chatId) DO UPDATE SET userId = excluded.userId, content = "
        "excluded.content, messageType = excluded.messageType, createdAt = excluded.createdAt, updatedAt = "
        "excluded.updatedAt, edited = excluded.edited, deleted = excluded.deleted, status = excluded.status, "
        "characterId = excluded.characterId, isReadByMe = excluded.isReadByMe, attachmentsJson = "
        "excluded.attachmentsJson, replyToMessageId = excluded.replyToMessageId, triggeredBy = "
        "excluded.triggeredBy, senderUsername = excluded.senderUsername, diceRollJson = "
        "excluded.diceRollJson, "
        "reactionsJson = excluded.reactionsJson, mentionsJson = excluded.mentionsJson, chatEventJson = "
        "excluded.chatEventJson, gameJson = excluded.gameJson, coinFlipJson = excluded.coinFlipJson, "
        "safetyWarningJson = excluded.safetyWarningJson";
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = freshDatabase(dir, 1000 + n++);
        sqlite3* h = db->handle();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(h, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        state.ResumeTiming();
        const QList<zt::CachedMessage>& all = rows();
        for (int start = 0; start < kMessages; start += kPage) {
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int i = start; i < start + kPage; ++i) {
                const zt::CachedMessage& r = all[i];
                bindText(s, 1, r.messageId);
                bindText(s, 2, r.chatId);
                bindText(s, 3, r.userId);
                bindText(s, 4, r.content);
                bindText(s, 5, r.messageType);
                sqlite3_bind_int64(s, 6, r.createdAt);
                sqlite3_bind_null(s, 7);
                sqlite3_bind_int64(s, 8, r.edited);
                sqlite3_bind_int64(s, 9, r.deleted);
                bindText(s, 10, r.status);
                bindText(s, 11, r.characterId);
                sqlite3_bind_int64(s, 12, r.isReadByMe);
                bindText(s, 13, r.attachmentsJson);
                bindText(s, 14, r.replyToMessageId);
                bindText(s, 15, r.triggeredBy);
                bindText(s, 16, r.senderUsername);
                bindText(s, 17, r.diceRollJson);
                bindText(s, 18, r.reactionsJson);
                bindText(s, 19, r.mentionsJson);
                bindText(s, 20, r.chatEventJson);
                bindText(s, 21, r.gameJson);
                bindText(s, 22, r.coinFlipJson);
                bindText(s, 23, r.safetyWarningJson);
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        }
        state.PauseTiming();
        sqlite3_finalize(s);
        db.reset();
        removeDatabase(dir, 1000 + n - 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One database of all messages, shared by both page reads.
struct ReadFixture {
    QTemporaryDir dir;
    zt::prefs::Preferences preferences{dir.filePath(QStringLiteral("p.json"))};
    std::shared_ptr<zt::sqlite::Database> db = freshDatabase(dir, 0);
    zt::SqliteMessageCacheDataSource cache{db, preferences};
    // A page from the middle of a chat's history.
    QDateTime before = QDateTime::fromMSecsSinceEpoch(kStartMs + (kMessages / 2) * 1000LL);

    ReadFixture() { QCoro::waitFor(writeAll(cache)); }
};

ReadFixture& readFixture() {
    static ReadFixture fixture;
    return fixture;
}

QCoro::Task<int> readPages(zt::SqliteMessageCacheDataSource& cache, QDateTime before, int times) {
    int total = 0;
    for (int i = 0; i < times; ++i) {
        const zt::CachedPage page =
            co_await cache.getCachedPage(QStringLiteral("chat-3"), kPage, before, std::nullopt);
        total += static_cast<int>(page.messages.size()) + (page.more ? 1 : 0);
    }
    co_return total;
}

void BM_CachePage(benchmark::State& state) {
    ReadFixture& f = readFixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(readPages(f.cache, f.before, 100)));
    }
}
BENCHMARK(BM_CachePage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

struct RawRow {
    qint64 id;
    QString messageId, chatId, userId, content, messageType;
    qint64 createdAt;
    std::optional<qint64> updatedAt;
    bool edited, deleted;
    QString status;
    std::optional<QString> texts[12];
    bool isReadByMe;
};

std::optional<QString> optText(sqlite3_stmt* s, int c) {
    if (sqlite3_column_type(s, c) == SQLITE_NULL) {
        return std::nullopt;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                             sqlite3_column_bytes(s, c));
}
QString text(sqlite3_stmt* s, int c) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                             sqlite3_column_bytes(s, c));
}

void BM_RawPage(benchmark::State& state) {
    ReadFixture& f = readFixture();
    sqlite3* h = f.db->handle();
    const std::string sql =
        std::string("SELECT id, ") + zt::CachedMessage::kColumns +
        " FROM CachedMessage WHERE chatId = ?1 AND createdAt < ?2 ORDER BY createdAt DESC, id "
        "DESC LIMIT ?3";
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(h, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    const QString chat = QStringLiteral("chat-3");
    for (auto _ : state) {
        int total = 0;
        for (int i = 0; i < 100; ++i) {
            QList<RawRow> page;
            page.reserve(kPage);
            bindText(s, 1, chat);
            sqlite3_bind_int64(s, 2, f.before.toMSecsSinceEpoch());
            sqlite3_bind_int64(s, 3, kPage);
            while (sqlite3_step(s) == SQLITE_ROW) {
                RawRow r;
                r.id = sqlite3_column_int64(s, 0);
                r.messageId = text(s, 1);
                r.chatId = text(s, 2);
                r.userId = text(s, 3);
                r.content = text(s, 4);
                r.messageType = text(s, 5);
                r.createdAt = sqlite3_column_int64(s, 6);
                if (sqlite3_column_type(s, 7) != SQLITE_NULL) {
                    r.updatedAt = sqlite3_column_int64(s, 7);
                }
                r.edited = sqlite3_column_int64(s, 8) != 0;
                r.deleted = sqlite3_column_int64(s, 9) != 0;
                r.status = text(s, 10);
                r.texts[0] = optText(s, 11);
                r.isReadByMe = sqlite3_column_int64(s, 12) != 0;
                for (int c = 13; c <= 23; ++c) {
                    r.texts[c - 12] = optText(s, c);
                }
                page.append(std::move(r));
            }
            sqlite3_reset(s);
            total += static_cast<int>(page.size());
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_RawPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zt::bench::interleaveRepetitions();
    return zt::bench::runWithRatios(argc, argv,
                                    {{"BM_CacheWrite", "BM_RawWrite"}, {"BM_CachePage", "BM_RawPage"}});
}
