/*
 * Runs the opening, reopening and sign-out of the local cache against real SQLite files in a
 * temporary folder. Most tests follow one pattern: open the stores, fill them, let them close,
 * change the file or the preferences, then open again as a second start and check the report, the
 * row counts and the sync marker of chat "c". The fixture owns the folder, preferences, clock and
 * image cache, so these carry over from one opening to the next within a test. The later tests
 * work on a single opening instead: damage met while running, deletes that overtake queued writes,
 * and reads still waiting when the stores go away.
 */
#include "core/storage/local_stores.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>

#include "features/chat/data/datasources/cache_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/async/guard.h"
#include "libs/image_cache/cache_manager.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/write_queue.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

// Calling open() twice in one test stands for two starts of the client, because both calls use the
// same folder and the same preferences. A bundle from the first start has to be gone before the
// second, which is why many tests put it in an inner block.
class LocalStoresTest : public ::testing::Test {
protected:
    // Declared first because prefs_ and images_ build their paths from it. Members are destroyed
    // in reverse order, so the folder is removed after the objects that use it.
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath("preferences.json")};
    async::FakeClock clock_;
    image_cache::CacheManager images_{{"images", 0, 0}, dir_.filePath("cache")};

    QString databasePath() const { return dir_.filePath("db/default.sqlite"); }

    // Fills in all three options, so openStores falls back neither to the real application support
    // folder nor to the shared image cache or the default clock.
    StoreOptions options() {
        StoreOptions options;
        options.directory = dir_.filePath("db");
        options.images = &images_;
        options.clock = &clock_;
        return options;
    }

    LocalStores open() { return await(openStores(prefs_, options())); }

    // One row in each of the eight tables and markers for chat "c".
    void fillEverything(LocalStores& s) {
        await(s.chatCache->cacheChats({cache_testing::chat("c", 100)}));
        await(s.messageCache->cacheMessages({cache_testing::message("c", "m", 1000)}));
        await(s.messageCache->cacheReadReceipts("c", {{"u", 1}}));
        // This writes the preference "chat_synced_up_to_c", which the tests look up to see whether
        // the markers were forgotten. It lives outside the database, so emptying or replacing
        // tables does not remove it by itself.
        await(s.messageCache->setSyncedUpTo("c", cache_testing::at(1000)));
        ChatParticipant p;
        p.userId = "u";
        await(s.participantCache->cacheParticipants("c", {p}));
        ChatCharacter ch;
        ch.characterId = "ch";
        ch.addedAt = cache_testing::at(1);
        await(s.characterStore->replace("c", {ch}));
        await(s.summaryStore->saveLatest(SummaryRecord{"c", "s", 1, 1, 1, "venice", std::nullopt}));
        await(s.summaryStore->addToHistory(SummaryHistoryRecord{0, "c", "s", "venice", 1, 1}));
        await(s.qaStore->replace("c", {{"user", "q", 1}}));
        // The caches write off the UI thread: the rows are in the file before a test looks at it.
        await(s.writes->drained());
    }

    // Row count per table name. It reads through the given connection, so queued writes have to be
    // drained first to be counted.
    QMap<QString, qint64> tableRows(sqlite::Database& db) {
        QMap<QString, qint64> rows;
        for (const QString& table : cache_schema::tableNames()) {
            rows.insert(table, cache_testing::rows(db, table.toUtf8().constData()));
        }
        return rows;
    }
};

TEST_F(LocalStoresTest, AFirstStartStoresTheSchemaVersionInAPrivateFile) {
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::opened);
    EXPECT_EQ(stores.report.layout, cache_schema::LayoutOutcome::created);
    // Nothing is stored before the first start, so the version reads as 0. That differs from 8, so
    // the still empty chat tables are emptied and 8 is written.
    EXPECT_EQ(prefs_.getInt("isar_cache_schema_version"), 8);
    EXPECT_EQ(stores.database->userVersion(), cache_schema::kLayoutVersion);
    EXPECT_TRUE(QFileInfo::exists(databasePath()));
    // Neither the group nor others may read the file; openOptions() asks for this with ownerOnly.
    EXPECT_EQ(QFileInfo(databasePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(stores.chatCache && stores.messageCache && stores.participantCache && stores.cleanup &&
                stores.summaryStore && stores.qaStore && stores.characterStore);
    // The new file's tables were written without waiting for the disk; by the time the stores are
    // handed out, the connection flushes as WAL's NORMAL does (read past the wrapper, which would
    // settle it on this read).
    int synchronous = -1;
    // sqlite3_exec passes values to the callback as text, hence the atoi. The starting value of -1
    // remains if no row arrives, so a missing answer cannot pass for a real setting.
    sqlite3_exec(
        stores.database->handle(), "PRAGMA synchronous",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
            // Any value other than 0 would make sqlite3_exec stop and return an error.
            return 0;
        },
        &synchronous, nullptr);
    EXPECT_EQ(synchronous, 1) << "NORMAL";
}

// At start-up the account's first keyring requests run beside the opening: their answers are handled
// on the UI thread while the file is made, not once it is ready.
TEST_F(LocalStoresTest, TheUiThreadHandlesItsEventsWhileAFirstStartMakesTheFile) {
    bool opened = false;
    bool handledWhileOpening = false;
    // Queued before the opening begins, so it runs on the first turn of the event loop. If
    // openStores did all its work without giving up the UI thread, `opened` would already be true
    // by then and the flag would stay false.
    QMetaObject::invokeMethod(
        qApp, [&] { handledWhileOpening = !opened; }, Qt::QueuedConnection);
    // The closure is kept in a named variable because the coroutine reaches its captures through
    // it after each suspension; it has to live until the task has ended.
    const auto openThenMark = [&]() -> QCoro::Task<LocalStores> {
        LocalStores stores = co_await openStores(prefs_, options());
        opened = true;
        co_return stores;
    };
    const LocalStores stores = await(openThenMark());
    EXPECT_TRUE(handledWhileOpening);
    EXPECT_EQ(stores.report.layout, cache_schema::LayoutOutcome::created);
    EXPECT_EQ(stores.database->userVersion(), cache_schema::kLayoutVersion);
}

// Compares the stored version for equality, not order: 7, 9 and no value (read as 0) all empty the
// six chat tables, and only 8 keeps them. The table layout is the same throughout, so the version
// alone decides here.
TEST_F(LocalStoresTest, TheSchemaVersionDecidesWhatSurvivesAnOpen) {
    struct Case {
        std::optional<qint64> stored;
        bool reset;
    };
    for (const Case& c : {Case{7, true}, Case{8, false}, Case{9, true}, Case{std::nullopt, true}}) {
        {
            LocalStores stores = open();
            fillEverything(stores);
        }
        // Set after the first bundle is gone, since every opening leaves 8 behind and would
        // overwrite an earlier value.
        if (c.stored) {
            prefs_.setInt("isar_cache_schema_version", *c.stored);
        } else {
            prefs_.remove("isar_cache_schema_version");
        }
        LocalStores stores = open();
        const auto rows = tableRows(*stores.database);
        const QString label = c.stored ? QString::number(*c.stored) : QString("none");
        EXPECT_EQ(stores.report.chatDataReset, c.reset) << label.toStdString();
        for (const QString& table : cache_schema::chatCollections()) {
            EXPECT_EQ(rows.value(table), c.reset ? 0 : 1)
                << table.toStdString() << " at " << label.toStdString();
        }
        // These two tables are outside chatCollections(), so they keep their row in all four
        // cases.
        EXPECT_EQ(rows.value("CachedAiQaMessage"), 1);
        EXPECT_EQ(rows.value("CachedSummaryHistory"), 1);
        // The marker must share the fate of the message rows. If it outlived them, the client
        // would take the history for already fetched and show gaps.
        EXPECT_EQ(prefs_.contains("chat_synced_up_to_c"), !c.reset) << label.toStdString();
        EXPECT_EQ(prefs_.getInt("isar_cache_schema_version"), 8);
        // Both tables survive the reset, and the rounds share one file. They are emptied here so
        // that the next round again finds exactly the one row it adds to each.
        await(stores.qaStore->clearAll());
        await(stores.summaryStore->clearAll());
    }
}

// The older chat is handed in first, so the expected order (900 before 100) cannot come from
// insertion order. The list is read without another load because openStores awaits preloadCache()
// before it returns.
TEST_F(LocalStoresTest, ThePreviousRunsChatsAreInMemoryNewestFirst) {
    {
        LocalStores stores = open();
        await(
            stores.chatCache->cacheChats({cache_testing::chat("old", 100), cache_testing::chat("new", 900)}));
    }
    LocalStores stores = open();
    const QList<Chat> chats = stores.chatCache->memoryChats();
    ASSERT_EQ(chats.size(), 2);
    EXPECT_EQ(chats[0].id, "new");
    EXPECT_EQ(chats[1].id, "old");
}

// A file numbered 2 when this build expects 1 loses the rows of all eight tables, including the
// question-and-answer and summary-history rows that a change of schema version would keep.
TEST_F(LocalStoresTest, AnotherTableLayoutIsRebuiltAndItsMarkersForgotten) {
    {
        LocalStores stores = open();
        fillEverything(stores);
        stores.database->setUserVersion(cache_schema::kLayoutVersion + 1);  // as a newer build leaves it
    }
    LocalStores stores = open();
    EXPECT_EQ(stores.report.layout, cache_schema::LayoutOutcome::rebuilt);
    for (qint64 n : tableRows(*stores.database)) {
        EXPECT_EQ(n, 0);
    }
    // The file itself opened normally and the schema version still matches; the markers go because
    // the layout outcome is not `kept`.
    EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c"));
    EXPECT_EQ(stores.database->userVersion(), cache_schema::kLayoutVersion);
}

TEST_F(LocalStoresTest, ACorruptFileIsKeptAsideAndStartUpGoesOn) {
    {
        LocalStores stores = open();
        fillEverything(stores);
    }
    {
        QFile f(databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write(QByteArray(4096, '\x5a'));  // the header and the first page are gone
    }
    // The name of the file set aside takes its time from this clock.
    clock_.setNowMs(1'700'000'000'000);
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::recreated);
    EXPECT_FALSE(stores.report.problem.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(stores.report.movedAsidePath));
    EXPECT_TRUE(stores.report.movedAsidePath.startsWith(databasePath() + ".corrupt-"));
    EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c"));  // the history they described is gone
    // Shows that the stores are built on the fresh file and that it takes writes in the same run.
    await(stores.messageCache->cacheMessages({cache_testing::message("c", "m", 1)}));
    EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1);
}

// With the first page intact, the file still looks like a SQLite database, so it is the check of
// the pages that has to find the damage before the stores are built.
TEST_F(LocalStoresTest, DamagedTablesBehindASoundHeaderAreFoundToo) {
    {
        LocalStores stores = open();
        fillEverything(stores);
    }
    {
        QFile f(databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // Makes sure there are pages after the first one to overwrite; otherwise the test would
        // damage little or nothing.
        ASSERT_GT(size, 8192);
        f.seek(4096);  // the first page (header and schema) stays, every table page is overwritten
        f.write(QByteArray(size - 4096, '\x13'));
    }
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::recreated)
        << stores.report.problem.toStdString();
    // The chat list is loaded from the new file, so the chat stored before the damage is not in
    // memory either.
    EXPECT_TRUE(stores.chatCache->memoryChats().isEmpty());
}

// Overwrites the pages of one table in the closed file (its rows fit the root page here).
void damageTablePages(const QString& path, const char* table) {
    // Returns void because the ASSERT macros leave the function they stand in with a plain return.
    // The connection lives in an inner block, so it is closed before the bytes are overwritten.
    qint64 root = 0;
    qint64 pageSize = 4096;
    {
        auto db = sqlite::Database::open(path);
        auto q = db->prepare("SELECT rootpage FROM sqlite_master WHERE name = ?1");
        q.bind(1, QString::fromLatin1(table));
        ASSERT_TRUE(q.next());
        root = q.int64(0);
        // An unfinished SELECT keeps a read transaction open, and SQLite refuses a checkpoint on a
        // connection that has one. Both statements are therefore reset before the checkpoint
        // below.
        q.reset();
        auto size = db->prepare("PRAGMA page_size");
        ASSERT_TRUE(size.next());
        pageSize = size.int64(0);
        size.reset();
        // Moves everything from the write-ahead log into the main file and cuts the log to zero
        // length. A page still in the log would be read from there, and the damage in the main
        // file would go unseen.
        db->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page 5 with 4096-byte pages begins at byte 4 * 4096 = 16384.
    ASSERT_TRUE(f.seek((root - 1) * pageSize));
    f.write(QByteArray(pageSize, '\x13'));
}

// The chat list is preloaded at start-up but the messages are not, so without the full page check
// this damage would only show once a chat is read.
TEST_F(LocalStoresTest, DamagedMessagePagesAfterACleanCloseAreFoundAtOpen) {
    {
        LocalStores stores = open();
        fillEverything(stores);
    }
    damageTablePages(databasePath(), cache_schema::kMessages);
    // The log must be missing or empty, or SQLite could take sound copies of the damaged page from
    // it.
    ASSERT_FALSE(QFileInfo::exists(databasePath() + "-wal") && QFileInfo(databasePath() + "-wal").size() > 0);
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::recreated);
    await(stores.messageCache->cacheMessages({cache_testing::message("c", "m", 1)}));
    EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1);
}

TEST_F(LocalStoresTest, DamageMetDuringTheRunReplacesTheFileOnTheNextTurn) {
    LocalStores stores = open();
    fillEverything(stores);
    const QString path = databasePath();
    qint64 root = 0;
    {
        // The inner block ends the statement before the checkpoint, which cannot run while this
        // connection is still reading.
        auto q = stores.database->prepare("SELECT rootpage FROM sqlite_master WHERE name = 'CachedMessage'");
        ASSERT_TRUE(q.next());
        root = q.int64(0);
    }
    stores.database->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((root - 1) * 4096));
        f.write(QByteArray(4096, '\x13'));
    }
    stores.database->execute("PRAGMA shrink_memory");  // the next read goes to the file
    // The damaged read gives an empty result instead of an exception. It also reports the damage,
    // which schedules the replacement for a later turn of the event loop.
    EXPECT_TRUE(await(stores.messageCache->getCachedMessages("c")).isEmpty());
    // The replacement runs in a zero-length timer on this thread. By the time this condition sees
    // the file set aside, the whole callback has finished, including the new tables and the
    // forgotten markers.
    EXPECT_TRUE(zt::testing::spinUntil(
        [&] { return !QDir(dir_.filePath("db")).entryList({"*.corrupt-*"}).isEmpty(); }));
    EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c"));
    // The same database object now works on the new file, so the stores built earlier need no
    // rebuilding.
    EXPECT_TRUE(stores.database->quickCheck().isEmpty());
    await(stores.messageCache->cacheMessages({cache_testing::message("c", "m2", 1)}));
    EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1);
    // Still a file: the next start finds what this run stored.
    stores = {};
    LocalStores reopened = open();
    EXPECT_EQ(reopened.report.outcome, StoreOpenReport::Outcome::opened);
    EXPECT_EQ(await(reopened.messageCache->getCachedMessages("c")).size(), 1);
}

// Each change leaves `user_version` as it was, so only the comparison of columns and unique
// indexes can notice it.
TEST_F(LocalStoresTest, TablesOfAnotherShapeUnderTheRightLayoutNumberAreRebuilt) {
    struct Case {
        const char* name;
        const char* change;  // on a filled file of this build's layout number
        const char* table;
    };
    // The second case repeats every column with its type and default and copies the rows back, so
    // the missing unique constraint is the only difference left to find. Its helper table `old` is
    // dropped again.
    const std::vector<Case> cases = {
        {"a column missing",
         "DROP TABLE CachedMessage; CREATE TABLE CachedMessage(id INTEGER PRIMARY KEY, messageId TEXT NOT "
         "NULL, "
         "chatId TEXT NOT NULL, UNIQUE(messageId, chatId))",
         cache_schema::kMessages},
        {"a unique constraint missing",
         "ALTER TABLE CachedChatSummary RENAME TO old; CREATE TABLE CachedChatSummary(id INTEGER PRIMARY "
         "KEY, "
         "chatId TEXT NOT NULL, summary TEXT NOT NULL DEFAULT '', messageCountAtGeneration INTEGER NOT NULL "
         "DEFAULT -9223372036854775808, lastMessageTimestampMs INTEGER NOT NULL DEFAULT "
         "-9223372036854775808, "
         "generatedAtMs INTEGER NOT NULL DEFAULT -9223372036854775808, provider TEXT NOT NULL DEFAULT '', "
         "previousSummary TEXT); INSERT INTO CachedChatSummary SELECT * FROM old; DROP TABLE old",
         cache_schema::kSummaries},
        {"an extra column", "ALTER TABLE CachedChat ADD COLUMN extra TEXT", cache_schema::kChats},
    };
    for (const Case& c : cases) {
        // Each case starts without a database file. The preferences stay, but they hold 8 once the
        // first opening is done, so the second opening does not empty the chat tables and the
        // other rows can be expected to survive.
        ASSERT_TRUE(QDir(dir_.filePath("db")).removeRecursively());
        {
            LocalStores stores = open();
            fillEverything(stores);
            stores.database->execute(c.change);
        }
        LocalStores stores = open();
        EXPECT_EQ(stores.report.layout, cache_schema::LayoutOutcome::repaired) << c.name;
        EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::opened) << c.name;
        const QMap<QString, qint64> rows = tableRows(*stores.database);
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            // Only the changed table is made again and therefore empty; the other seven keep their
            // one row.
            EXPECT_EQ(it.value(), it.key() == QLatin1String(c.table) ? 0 : 1)
                << c.name << " " << it.key().toStdString();
        }
        // The markers go even when the repaired table holds summaries or chats, because any layout
        // outcome other than `kept` forgets them.
        EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c")) << c.name;
        await(stores.messageCache->cacheMessages({cache_testing::message("c", "m", 1)}));
        await(stores.summaryStore->saveLatest(SummaryRecord{"c", "s2", 2, 2, 2, "venice", std::nullopt}));
        EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1) << c.name;
        stores = {};
        LocalStores again = open();
        // A remade table must match the expected shape exactly. If it did not, it would be dropped
        // and emptied on every start.
        EXPECT_EQ(again.report.layout, cache_schema::LayoutOutcome::kept) << c.name;
    }
}

// SQLite cannot open a folder as a database, and that error does not count as corruption. So
// nothing is moved aside, and the stores get a database in memory.
TEST_F(LocalStoresTest, AFileThatCannotBeOpenedIsLeftAloneAndTheRunUsesMemory) {
    QDir().mkpath(databasePath());  // a folder where the file should be
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::inMemory);
    EXPECT_TRUE(QFileInfo(databasePath()).isDir());
    await(stores.messageCache->cacheMessages({cache_testing::message("c", "m", 1)}));
    EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1);
}

TEST_F(LocalStoresTest, ADeleteMadeWhileTheChatsWritesAreQueuedLeavesNoRowsOfIt) {
    struct Case {
        const char* name;
        std::function<void(LocalStores&)> remove;
        // Whether the message of chat "keep" must still be there after the removal; only sign-out
        // takes it too.
        bool keepsOtherChats;
    };
    const Case cases[] = {
        {"the chat deleted from the list",
         [](LocalStores& s) {
             await(s.chatCache->removeCachedChat("c"));
             await(s.cleanup->purgeChat("c"));
         },
         true},
        {"chats gone from the service", [](LocalStores& s) { await(s.cleanup->purgeChats({"c"})); }, true},
        {"orphaned rows",
         [](LocalStores& s) { await(s.cleanup->purgeOrphanedRows({"keep"}, LiveChatCoverage::all())); },
         true},
        {"the chat's history cleared",
         [](LocalStores& s) {
             await(s.messageCache->clearChatCache("c"));
             await(s.messageCache->clearReadReceiptsCache("c"));
         },
         true},
        {"sign-out",
         [](LocalStores& s) {
             // clearUserDataCaches does not touch the chat list, so sign-out needs this separate
             // call to empty it.
             await(s.chatCache->clearCache());
             EXPECT_TRUE(await(clearUserDataCaches(s)));
         },
         false},
    };
    for (const Case& c : cases) {
        LocalStores stores = open();
        // Handed to the writer in this turn and not waited for: the delete comes while they are queued.
        (void)stores.chatCache->cacheChats({cache_testing::chat("c", 100), cache_testing::chat("keep", 200)});
        (void)stores.messageCache->cacheMessages(
            {cache_testing::message("c", "m1", 1000), cache_testing::message("keep", "k1", 1000)});
        (void)stores.messageCache->cacheReadReceipts("c", {{"u", 1}});
        (void)stores.messageCache->updateCachedReactions("c", "m1", {});
        (void)stores.messageCache->setSyncedUpTo("c", cache_testing::at(1000));

        c.remove(stores);
        // Waits until the queue is empty before counting. A write that ran after the delete would
        // bring a row of the deleted chat back, and the counts below would show it.
        await(stores.writes->drained());

        sqlite::Database& db = *stores.database;
        EXPECT_EQ(cache_testing::count(db, "SELECT count(*) FROM CachedMessage WHERE chatId = 'c'"), 0)
            << c.name;
        EXPECT_EQ(cache_testing::count(db, "SELECT count(*) FROM CachedReadReceipt WHERE chatId = 'c'"), 0)
            << c.name;
        EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c")) << c.name;
        EXPECT_EQ(cache_testing::count(db, "SELECT count(*) FROM CachedMessage WHERE chatId = 'keep'"),
                  c.keepsOtherChats ? 1 : 0)
            << c.name;
        // The chat's own row is checked only where the case also removes it from the chat list.
        // The view compares the text of the name, where comparing the plain pointers would not.
        if (QByteArrayView(c.name) == "the chat deleted from the list" || !c.keepsOtherChats) {
            EXPECT_EQ(cache_testing::count(db, "SELECT count(*) FROM CachedChat WHERE chatId = 'c'"), 0)
                << c.name;
        }
        // All cases share one file, so both calls are needed to leave the next one without rows
        // from this one.
        EXPECT_TRUE(await(clearUserDataCaches(stores)));
        await(stores.chatCache->clearCache());
    }
}

// How a read ended; `ended` stays false while it is suspended.
struct Ending {
    // `failure` stays null when the read ends normally, so the two fields tell apart a suspended
    // read, a finished one and a failed one.
    bool ended = false;
    std::exception_ptr failure;

    // An exception_ptr does not reveal its type, so it is rethrown and caught here. A read that is
    // still suspended, succeeded or failed with another exception gives false.
    bool endedWithOwnerGone() const {
        if (!ended || !failure) {
            return false;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const async::OwnerGone&) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

template <typename T>
QCoro::Task<void> recordEnd(QCoro::Task<T> read, Ending& ending) {
    // Inside namespace zt, `testing` means zt::testing and not GoogleTest's namespace, which the
    // fixture reaches with a leading `::`. The result is written through references, so `ending`
    // has to outlive the read.
    return testing::recordEnd(std::move(read), ending.ended, ending.failure);
}

TEST_F(LocalStoresTest, ReadsWaitingForTheWritesOfStoresThatCloseEndWithoutReadingThem) {
    // The queue goes inside the last cache that holds it, or is held elsewhere and reports later.
    for (const bool queueOutlivesTheStores : {false, true}) {
        SCOPED_TRACE(queueOutlivesTheStores ? "the queue outlives the stores" : "the queue goes with them");
        // An optional, so that the whole bundle can be destroyed in the middle of the test while
        // reads are suspended.
        std::optional<LocalStores> stores = open();
        (void)stores->chatCache->cacheChats({cache_testing::chat("c", 100)});
        (void)stores->messageCache->cacheMessages({cache_testing::message("c", "m", 1000)});
        // Declared before the tasks that fill them, so they are destroyed after those tasks.
        Ending chats;
        Ending page;
        Ending purge;
        QCoro::Task<void> readingChats = recordEnd(stores->chatCache->getCachedChats(), chats);
        QCoro::Task<void> readingPage =
            recordEnd(stores->messageCache->getCachedPage("c", 10, std::nullopt, std::nullopt), page);
        QCoro::Task<void> purging = recordEnd(stores->cleanup->purgeChat("c"), purge);
        ASSERT_FALSE(chats.ended || page.ended || purge.ended) << "each waits for the writes";

        // Holds the database on its own, so the rows can still be counted after the stores are
        // gone.
        const std::shared_ptr<sqlite::Database> db = stores->database;
        std::shared_ptr<sqlite::WriteQueue> writes = queueOutlivesTheStores ? stores->writes : nullptr;
        stores.reset();
        if (writes) {
            // With the queue kept alive, its report comes through the event loop, so the waiting
            // reads end during this wait. In the other round they must have ended by the time
            // reset() returns.
            await(writes->drained());
            writes.reset();
        }
        // Ended, and not with what a read of the closed stores would have given (an answer here, a
        // freed object read there): nobody is told the cache is empty.
        EXPECT_TRUE(chats.endedWithOwnerGone());
        EXPECT_TRUE(page.endedWithOwnerGone());
        EXPECT_TRUE(purge.endedWithOwnerGone());
        // What was handed before the close is in the file all the same, and the purge never started.
        EXPECT_EQ(cache_testing::rows(*db, "CachedChat"), 1);
        // The count is 1 in the second round too: the same chat and message are stored again over
        // the rows left by the first.
        EXPECT_EQ(cache_testing::rows(*db, "CachedMessage"), 1);
    }
}

// Dropping the participant table makes the second of the five steps fail, so the empty summary,
// answer and character tables prove that the later steps still ran.
TEST_F(LocalStoresTest, SignOutClearsEveryStoreEvenWhenOneFails) {
    LocalStores stores = open();
    fillEverything(stores);
    stores.database->execute("DROP TABLE CachedChatParticipant");
    EXPECT_FALSE(await(clearUserDataCaches(stores)));
    // CachedChatParticipant is left out because it no longer exists, and CachedChat because
    // clearUserDataCaches does not empty it.
    for (const char* table : {"CachedMessage", "CachedReadReceipt", "CachedChatSummary",
                              "CachedSummaryHistory", "CachedAiQaMessage", "CachedChatCharacter"}) {
        EXPECT_EQ(cache_testing::rows(*stores.database, table), 0) << table;
    }
    EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c"));
    EXPECT_EQ(prefs_.getInt("isar_cache_schema_version"), 8);
}

}  // namespace
}  // namespace zt
