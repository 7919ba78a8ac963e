/*
 * Runs the purges against an in-memory SQLite database and temporary preferences, with an image
 * cache that merely notes what it is asked to remove. Rows are written through the chat feature's
 * own data sources, so the tests meet the tables and marker keys as those sources leave them. A
 * typical test fills one or two chats, awaits a purge, then counts rows, looks up markers and
 * compares the recorded removals, order included.
 */
#include "core/services/cache/sqlite_chat_local_cleanup_service.h"

#include <gtest/gtest.h>

#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_qa_store.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"
#include "libs/async/fake_clock.h"
#include "libs/image_cache/cache_manager.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

// Records every removal; removals of URLs in `failing` fail.
class RecordingImageCache : public image_cache::CacheManager {
public:
    RecordingImageCache() : CacheManager({QStringLiteral("test"), 0, 0}, QStringLiteral("/nonexistent")) {}

    QCoro::Task<void> removeFile(QString key) override {
        // Noted before the possible failure, so the list holds attempts: a URL in `failing` shows
        // up in it too.
        removed << key;
        if (failing.contains(key)) {
            throw image_cache::CacheError("held open");
        }
        // The only coroutine keyword in the body. It makes this a coroutine, so the throw above
        // reaches the caller at its co_await.
        co_return;
    }

    QStringList removed;
    QSet<QString> failing;
};

Attachment attachment(const QString& url, std::optional<QString> thumbnail = std::nullopt) {
    Attachment a;
    a.id = url;
    a.url = url;
    a.type = AttachmentType::image;
    a.fileName = "f";
    a.thumbnailUrl = thumbnail;
    return a;
}

// Members are built in the order declared and destroyed in reverse: the database, preferences and
// image cache must stay above the service and data sources that are handed them.
class CleanupTest : public ::testing::Test {
protected:
    std::shared_ptr<sqlite::Database> db_ = cache_testing::memoryDatabase();
    cache_testing::TempPreferences prefs_;
    async::FakeClock clock_;
    RecordingImageCache images_;
    // No write queue is passed, so write() runs its job directly in a transaction on db_ and
    // writesDone() has nothing to wait for.
    SqliteChatLocalCleanupService cleanup_{db_, images_, prefs_.preferences};
    SqliteMessageCacheDataSource messages_{db_, prefs_.preferences};
    SqliteChatCacheDataSource chats_{db_, clock_};

    // One row of every chat-scoped table for the chat, and its markers.
    void fill(const QString& chatId) {
        await(messages_.cacheMessages({cache_testing::message(chatId, "m", 1000)}));
        await(messages_.cacheReadReceipts(chatId, {{"u", 1}}));
        await(messages_.setSyncedUpTo(chatId, cache_testing::at(1000)));
        await(messages_.setFetchedBeginning(chatId, true));
        SqliteChatParticipantCacheDataSource participants(db_);
        ChatParticipant p;
        p.userId = "u";
        await(participants.cacheParticipants(chatId, {p}));
        SqliteSummaryStore summaries(db_);
        await(summaries.saveLatest(SummaryRecord{chatId, "s", 1, 1, 1, "venice", std::nullopt}));
        await(summaries.addToHistory(SummaryHistoryRecord{0, chatId, "s", "venice", 1, 1}));
        SqliteQaStore qa(db_);
        await(qa.replace(chatId, {{"user", "q", 1}}));
        SqliteChatCharacterStore characters(db_);
        ChatCharacter c;
        c.characterId = "ch";
        c.addedAt = cache_testing::at(1);
        await(characters.replace(chatId, {c}));
    }

    // Goes through the same table list as the purge. fill leaves 7 rows: message, read receipt,
    // participant, latest summary, summary history, question and character. A new table in that
    // list needs a row there and a new total in the tests.
    qint64 rowsOf(const QString& chatId) {
        qint64 total = 0;
        for (const QString& table : cache_schema::chatScopedTables()) {
            total += cache_testing::count(
                *db_, "SELECT count(*) FROM " + table + " WHERE chatId = '" + chatId + "'");
        }
        return total;
    }
};

TEST_F(CleanupTest, PurgeEvictsTheChatsWebPicturesOnceAndDeletesItsRows) {
    Chat chat = cache_testing::chat("c", 100);
    chat.thumbnail = "https://cdn/shared.png";
    chat.backgroundImages = {"/home/me/local.png", "https://cdn/bg.png"};
    await(chats_.cacheChats({chat}));
    fill("c");
    fill("other");
    MessageModel withPictures = cache_testing::message("c", "p", 2000);
    // shared.png is also the chat's thumbnail, so it must be evicted once; the file URL fails the
    // "http" check.
    withPictures.attachments = {attachment("https://cdn/shared.png", "http://cdn/thumb.png"),
                                attachment("file:///tmp/x.png")};
    await(messages_.cacheMessages({withPictures}));
    // A column that is an object, not a list, adds nothing.
    db_->execute(
        "INSERT INTO CachedMessage(messageId, chatId, attachmentsJson) VALUES('q', 'c', "
        "'{\"url\":\"https://no\"}')");
    // One eviction fails midway; the picture after it must still be tried.
    images_.failing = {"https://cdn/bg.png"};

    await(cleanup_.purgeChat("c"));
    // The chat row is read first, thumbnail before backgrounds, then the messages' attachments,
    // hence this order.
    EXPECT_EQ(images_.removed,
              QStringList({"https://cdn/shared.png", "https://cdn/bg.png", "http://cdn/thumb.png"}));
    EXPECT_EQ(rowsOf("c"), 0);
    EXPECT_EQ(rowsOf("other"), 7);
    EXPECT_EQ(cache_testing::rows(*db_, "CachedChat"), 1);  // the chat cache's own row stays
    EXPECT_FALSE(prefs_.preferences.contains("chat_synced_up_to_c"));
    EXPECT_FALSE(prefs_.preferences.contains("chat_fetched_beginning_c"));
    EXPECT_TRUE(prefs_.preferences.contains("chat_synced_up_to_other"));
}

TEST_F(CleanupTest, PicturesGoEvenWhenTheRowsCannotAndTheMarkersThenStay) {
    MessageModel m = cache_testing::message("c", "p", 2000);
    m.attachments = {attachment("https://cdn/a.png")};
    await(messages_.cacheMessages({m}));
    await(messages_.setSyncedUpTo("c", cache_testing::at(2000)));
    await(SqliteQaStore(db_).replace("c", {{"user", "q", 1}}));
    cache_testing::failWritesFor(*db_, "CachedAiQaMessage", "c");  // the last table's delete fails

    await(cleanup_.purgeChat("c"));
    // The pictures went before the transaction began, so its rollback cannot bring them back.
    EXPECT_EQ(images_.removed, QStringList({"https://cdn/a.png"}));
    EXPECT_EQ(await(messages_.getCachedMessages("c")).size(), 1);  // rolled back together
    // write() returned false, so forgetChat was skipped: the messages are still there and the
    // marker still holds for them.
    EXPECT_TRUE(prefs_.preferences.contains("chat_synced_up_to_c"));
}

TEST_F(CleanupTest, AChatWithNothingCachedPurgesQuietly) {
    await(cleanup_.purgeChat("nothing"));
    EXPECT_TRUE(images_.removed.isEmpty());
}

TEST_F(CleanupTest, PurgeChatsGoesInOrderEachFully) {
    for (const QString id : {"a", "b", "c"}) {
        MessageModel m = cache_testing::message(id, "m", 1000);
        m.attachments = {attachment("https://cdn/" + id)};
        await(messages_.cacheMessages({m}));
    }
    // The order differs from both the one written and the alphabetical one, so a sorted or
    // table-order walk would fail the next check.
    await(cleanup_.purgeChats({"c", "a", "b"}));
    EXPECT_EQ(images_.removed, QStringList({"https://cdn/c", "https://cdn/a", "https://cdn/b"}));
    EXPECT_EQ(cache_testing::rows(*db_, "CachedMessage"), 0);
}

TEST_F(CleanupTest, OrphansArePurgedOnlyAgainstACompleteLiveSet) {
    await(chats_.cacheChats({cache_testing::chat("a", 1), cache_testing::chat("b", 1)}));
    fill("a");
    fill("b");

    // An empty set stops the purge even with full coverage; the check below covers this call and
    // the partial one together.
    await(cleanup_.purgeOrphanedRows({}, LiveChatCoverage::all()));
    LiveChatCoverage groupsOnly;
    groupsOnly.groupChats = true;
    await(cleanup_.purgeOrphanedRows({"a"}, groupsOnly));
    EXPECT_EQ(rowsOf("b"), 7);  // direct chats, channels or threads may be missing from such a list

    await(cleanup_.purgeOrphanedRows({"a"}, LiveChatCoverage::all()));
    EXPECT_EQ(rowsOf("a"), 7);
    EXPECT_EQ(rowsOf("b"), 0);
    // CachedChat is not among the chat-scoped tables, so even the orphan's row stays.
    EXPECT_EQ(cache_testing::rows(*db_, "CachedChat"), 2);
    EXPECT_TRUE(prefs_.preferences.contains("chat_synced_up_to_a"));
    EXPECT_FALSE(prefs_.preferences.contains("chat_synced_up_to_b"));
    EXPECT_TRUE(images_.removed.isEmpty());
}

}  // namespace
}  // namespace zt
