#include "core/storage/local_stores.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "features/chat/data/datasources/cache_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/image_cache/cache_manager.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

class LocalStoresTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath("preferences.json")};
    async::FakeClock clock_;
    image_cache::CacheManager images_{{"images", 0, 0}, dir_.filePath("cache")};

    QString databasePath() const { return dir_.filePath("db/default.sqlite"); }

    LocalStores open() {
        StoreOptions options;
        options.directory = dir_.filePath("db");
        options.images = &images_;
        options.clock = &clock_;
        return await(openStores(prefs_, options));
    }

    // One row in each of the eight tables and markers for chat "c".
    void fillEverything(LocalStores& s) {
        await(s.chatCache->cacheChats({cache_testing::chat("c", 100)}));
        await(s.messageCache->cacheMessages({cache_testing::message("c", "m", 1000)}));
        await(s.messageCache->cacheReadReceipts("c", {{"u", 1}}));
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
    }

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
    EXPECT_EQ(prefs_.getInt("isar_cache_schema_version"), 8);
    EXPECT_EQ(stores.database->userVersion(), cache_schema::kLayoutVersion);
    EXPECT_TRUE(QFileInfo::exists(databasePath()));
    EXPECT_EQ(QFileInfo(databasePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(stores.chatCache && stores.messageCache && stores.participantCache && stores.cleanup &&
                stores.summaryStore && stores.qaStore && stores.characterStore);
}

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
        EXPECT_EQ(rows.value("CachedAiQaMessage"), 1);
        EXPECT_EQ(rows.value("CachedSummaryHistory"), 1);
        EXPECT_EQ(prefs_.contains("chat_synced_up_to_c"), !c.reset) << label.toStdString();
        EXPECT_EQ(prefs_.getInt("isar_cache_schema_version"), 8);
        await(stores.qaStore->clearAll());
        await(stores.summaryStore->clearAll());
    }
}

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
    clock_.setNowMs(1'700'000'000'000);
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::recreated);
    EXPECT_FALSE(stores.report.problem.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(stores.report.movedAsidePath));
    EXPECT_TRUE(stores.report.movedAsidePath.startsWith(databasePath() + ".corrupt-"));
    EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c"));  // the history they described is gone
    await(stores.messageCache->cacheMessages({cache_testing::message("c", "m", 1)}));
    EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1);
}

TEST_F(LocalStoresTest, DamagedTablesBehindASoundHeaderAreFoundToo) {
    {
        LocalStores stores = open();
        fillEverything(stores);
    }
    {
        QFile f(databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 8192);
        f.seek(4096);  // the first page (header and schema) stays, every table page is overwritten
        f.write(QByteArray(size - 4096, '\x13'));
    }
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::recreated)
        << stores.report.problem.toStdString();
    EXPECT_TRUE(stores.chatCache->memoryChats().isEmpty());
}

TEST_F(LocalStoresTest, AFileThatCannotBeOpenedIsLeftAloneAndTheRunUsesMemory) {
    QDir().mkpath(databasePath());  // a folder where the file should be
    LocalStores stores = open();
    EXPECT_EQ(stores.report.outcome, StoreOpenReport::Outcome::inMemory);
    EXPECT_TRUE(QFileInfo(databasePath()).isDir());
    await(stores.messageCache->cacheMessages({cache_testing::message("c", "m", 1)}));
    EXPECT_EQ(await(stores.messageCache->getCachedMessages("c")).size(), 1);
}

TEST_F(LocalStoresTest, SignOutClearsEveryStoreEvenWhenOneFails) {
    LocalStores stores = open();
    fillEverything(stores);
    stores.database->execute("DROP TABLE CachedChatParticipant");
    EXPECT_FALSE(await(clearUserDataCaches(stores)));
    for (const char* table : {"CachedMessage", "CachedReadReceipt", "CachedChatSummary",
                              "CachedSummaryHistory", "CachedAiQaMessage", "CachedChatCharacter"}) {
        EXPECT_EQ(cache_testing::rows(*stores.database, table), 0) << table;
    }
    EXPECT_FALSE(prefs_.contains("chat_synced_up_to_c"));
    EXPECT_EQ(prefs_.getInt("isar_cache_schema_version"), 8);
}

}  // namespace
}  // namespace zt
