/*
 * These tests check the static merge rules on plain values, then the SQLite chat cache against an
 * in-memory database and a hand-set clock. Persistence is tested by loading a second cache object
 * from the same database, since its list can only have come from the stored rows. The last test
 * drops the table to see which results survive when statements fail.
 */
#include <gtest/gtest.h>

#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using cache_testing::at;
using cache_testing::chat;
using zt::testing::await;

QStringList ids(const QList<Chat>& chats) {
    QStringList out;
    for (const Chat& c : chats) {
        out << c.id;
    }
    return out;
}

// Overwrites all three activity fields, so an argument left out clears the text or sets the count
// to zero, and an empty time removes lastMessageAt.
Chat withLast(Chat c, std::optional<qint64> atMs, std::optional<QString> text = std::nullopt,
              qint64 count = 0) {
    c.lastMessageAt = atMs ? std::optional(at(*atMs)) : std::nullopt;
    c.lastMessage = text;
    c.messageCount = count;
    return c;
}

TEST(ChatCacheRules, MergeKnownActivityKeepsTheNewestFacts) {
    struct Case {
        const char* name;
        std::optional<qint64> fresh;
        std::optional<QString> freshText;
        std::optional<qint64> known;
        std::optional<QString> knownText;
        std::optional<qint64> expected;
        std::optional<QString> expectedText;
    };
    // Time and text are decided separately, which is why "fresh earlier" expects the known time
    // 500 beside the fresh text. An empty text counts as missing, so the last case takes the known
    // one although fresh is later.
    const QList<Case> cases = {
        {"fresh lacks both", std::nullopt, std::nullopt, 500, "known", 500, "known"},
        {"fresh earlier", 400, "fresh", 500, "known", 500, "fresh"},
        {"equal times", 500, "fresh", 500, "known", 500, "fresh"},
        {"fresh later", 600, "fresh", 500, "known", 600, "fresh"},
        {"known lacks time", 600, std::nullopt, std::nullopt, "known", 600, "known"},
        {"fresh text empty", 600, QString(""), 500, "known", 600, "known"},
    };
    for (const Case& c : cases) {
        const QList<Chat> merged =
            ChatCacheDataSource::mergeKnownActivity({withLast(chat("a", 100), c.fresh, c.freshText)},
                                                    {withLast(chat("a", 100), c.known, c.knownText)});
        ASSERT_EQ(merged.size(), 1) << c.name;
        EXPECT_EQ(merged[0].lastMessageAt, c.expected ? std::optional(at(*c.expected)) : std::nullopt)
            << c.name;
        EXPECT_EQ(merged[0].lastMessage, c.expectedText) << c.name;
    }
    // Unknown fresh chats stay as they are, known-only chats are not added, the result is sorted.
    const QList<Chat> merged =
        ChatCacheDataSource::mergeKnownActivity({chat("old", 100), withLast(chat("new", 100), 900)},
                                                {withLast(chat("old", 100), 1000), chat("gone", 5)});
    // By the fresh facts alone "new" (900) would lead "old" (100); the known time 1000 lifts "old"
    // to the front, so the sort has to come after the merge.
    EXPECT_EQ(ids(merged), QStringList({"old", "new"}));
    EXPECT_EQ(merged[0].lastMessageAt, at(1000));
}

TEST(ChatCacheRules, LaterInStoreOnlyAdvances) {
    const Chat memory = withLast(chat("a", 100), 500, "mem", 10);
    EXPECT_EQ(ChatCacheDataSource::laterInStore(memory, std::nullopt), std::nullopt);
    EXPECT_EQ(ChatCacheDataSource::laterInStore(memory, withLast(chat("a", 100), std::nullopt)),
              std::nullopt);
    EXPECT_EQ(ChatCacheDataSource::laterInStore(memory, withLast(chat("a", 100), 500, "same")), std::nullopt);

    // The stored chat is later but has an empty text and a lower count, so only its time may be
    // taken over.
    const auto later =
        ChatCacheDataSource::laterInStore(memory, withLast(chat("a", 100), 600, QString(""), 3));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->lastMessageAt, at(600));
    EXPECT_EQ(later->lastMessage, "mem");  // the stored text was empty
    EXPECT_EQ(later->messageCount, 10);    // never decreases

    // With no time in memory, a stored time of even 1 ms counts as later.
    const auto fromNothing = ChatCacheDataSource::laterInStore(withLast(chat("a", 100), std::nullopt),
                                                               withLast(chat("a", 1), 1, "s", 4));
    ASSERT_TRUE(fromNothing);
    EXPECT_EQ(fromNothing->lastMessage, "s");
    EXPECT_EQ(fromNothing->messageCount, 4);
}

// The members are initialised in the order declared, so db_ and clock_ must stay above cache_,
// which is built from them.
class ChatCacheTest : public ::testing::Test {
protected:
    std::shared_ptr<sqlite::Database> db_ = cache_testing::memoryDatabase();
    async::FakeClock clock_;
    SqliteChatCacheDataSource cache_{db_, clock_};

    // The second cache shares the database and clock but not cache_'s list in memory, so it stands
    // in for a restart of the app.
    QList<Chat> freshCacheLoad() {
        SqliteChatCacheDataSource other(db_, clock_);
        await(other.preloadCache());
        return other.memoryChats();
    }
};

TEST_F(ChatCacheTest, CacheChatsInstallsTheMergedListAndReplacesEveryRow) {
    await(cache_.cacheChats({chat("a", 100), chat("b", 300)}));
    // The second list leaves out "b", which must vanish from memory and from the rows; merging
    // with what is in memory never brings a chat back.
    const QList<Chat> merged = await(cache_.cacheChats({chat("a", 200), chat("c", 50)}));
    EXPECT_EQ(ids(merged), QStringList({"a", "c"}));
    EXPECT_EQ(ids(cache_.memoryChats()), QStringList({"a", "c"}));
    EXPECT_EQ(ids(freshCacheLoad()), QStringList({"a", "c"}));

    // An empty list is a valid full set and clears the table.
    await(cache_.cacheChats({}));
    EXPECT_TRUE(cache_.memoryChats().isEmpty());
    EXPECT_EQ(cache_testing::rows(*db_, "CachedChat"), 0);
}

TEST_F(ChatCacheTest, DirectArchivedAndMutedChatsSurviveARestart) {
    // The update times 300, 200 and 100 put the chats in the order they are passed in, so the
    // whole lists can be compared below, field by field.
    Chat direct = chat("dm", 300);
    direct.kind = ChatKind::direct;
    DirectInfo info;
    info.members = {ChatMember{"me", "Me", std::nullopt}, ChatMember{"you", "You", std::nullopt}};
    direct.direct = info;
    Chat archived = chat("arch", 200);
    archived.archivedAt = at(1'650'000'000'000);
    Chat muted = chat("muted", 100);
    muted.mutedUntil = at(1'900'000'000'000);
    muted.unread = true;
    await(cache_.cacheChats({direct, archived, muted}));

    const QList<Chat> back = freshCacheLoad();
    EXPECT_EQ(back, (QList<Chat>{direct, archived, muted}));
}

TEST_F(ChatCacheTest, PreloadFillsMissingActivityFromCachedMessages) {
    cache_testing::TempPreferences prefs;
    SqliteMessageCacheDataSource messages(db_, prefs.preferences);
    // The two messages sit on either side of the limit: one 5000 ms above it, which counts as
    // activity, and one exactly on it, which does not.
    const qint64 sane = SqliteChatCacheDataSource::kMinSaneMessageTimeMs;
    await(messages.cacheMessages({cache_testing::message("late", "m", sane + 5000),
                                  cache_testing::message("placeholder", "m", sane)}));
    // Rows written now carry 1000 as cachedAtMs; moving the clock to 2000 before the preload makes
    // any row it writes again stand out.
    clock_.setNowMs(1000);
    await(cache_.cacheChats(
        {chat("late", 10), chat("placeholder", 20), chat("bare", 30), chat("has", 5, sane)}));
    clock_.setNowMs(2000);

    const QList<Chat> loaded = freshCacheLoad();
    // "late" leads with sane + 5000 and "has" follows with sane. The other two still have no
    // message time and fall back to updatedAt, 30 before 20.
    EXPECT_EQ(ids(loaded), QStringList({"late", "has", "bare", "placeholder"}));
    EXPECT_EQ(loaded[0].lastMessageAt, at(sane + 5000));
    EXPECT_EQ(loaded[3].lastMessageAt, std::nullopt);  // exactly 2015-01-01 is not activity
    // Only the backfilled chat's row was written again.
    EXPECT_EQ(cache_testing::count(*db_, "SELECT count(*) FROM CachedChat WHERE cachedAtMs = 2000"), 1);
    EXPECT_EQ(cache_testing::count(*db_,
                                   "SELECT count(*) FROM CachedChat WHERE chatId = 'late' AND "
                                   "lastMessageAtMs IS NOT NULL"),
              1);
}

TEST_F(ChatCacheTest, ReloadTakesUpWhatAnotherWriterAdvanced) {
    await(cache_.cacheChats(
        {withLast(chat("a", 100), 1000, "a1", 1), withLast(chat("b", 100), 2000, "b1", 1)}));
    // The store holds just what memory holds, and equal times are no advance, so nothing is
    // reported.
    EXPECT_TRUE(await(cache_.reloadFromStore()).isEmpty());
    EXPECT_EQ(ids(cache_.memoryChats()), QStringList({"b", "a"}));

    // Another writer moves chat a ahead in the store.
    db_->execute(
        "UPDATE CachedChat SET lastMessageAtMs = 3000, lastMessage = 'a2', messageCount = 2 "
        "WHERE chatId = 'a'");
    // Chat "a" goes from 1000 to 3000 and passes "b" at 2000, so memory must be reordered as well
    // as updated, while the unchanged "b" is not returned.
    const QList<Chat> changed = await(cache_.reloadFromStore());
    ASSERT_EQ(ids(changed), QStringList({"a"}));
    EXPECT_EQ(changed[0].lastMessage, "a2");
    EXPECT_EQ(ids(cache_.memoryChats()), QStringList({"a", "b"}));
}

TEST_F(ChatCacheTest, SingleChatWritesKeepOneRowAndLeaveMemoryAlone) {
    await(cache_.cacheChats({chat("a", 100)}));
    // The new time lets the check on cachedAtMs below prove that the row was really written again.
    clock_.setNowMs(5000);
    Chat renamed = chat("a", 100);
    renamed.title = "Renamed";
    await(cache_.updateCachedChat(renamed));
    EXPECT_EQ(cache_testing::rows(*db_, "CachedChat"), 1);
    EXPECT_EQ(await(cache_.getCachedChat("a"))->title, "Renamed");
    // The count helper returns the first column of the first row, so it can read a plain value
    // too; this relies on the table having one row.
    EXPECT_EQ(cache_testing::count(*db_, "SELECT cachedAtMs FROM CachedChat"), 5000);
    // The rename reached the row only; memory keeps the old title.
    EXPECT_EQ(cache_.memoryChats().first().title, "Chat a");

    await(cache_.removeCachedChat("unknown"));
    EXPECT_EQ(cache_testing::rows(*db_, "CachedChat"), 1);
    // Unlike updateCachedChat, removal changes both the row and the list in memory.
    await(cache_.removeCachedChat("a"));
    EXPECT_TRUE(cache_.memoryChats().isEmpty());
    EXPECT_EQ(await(cache_.getCachedChat("a")), std::nullopt);
}

TEST_F(ChatCacheTest, DatabaseFailuresKeepTheListInMemory) {
    // From here on every statement that uses this table fails, while the database itself stays
    // open.
    db_->execute("DROP TABLE CachedChat");
    // The list is installed in memory before the rows are written, so the failed write still
    // returns and keeps the merged chats.
    const QList<Chat> merged = await(cache_.cacheChats({chat("a", 100)}));
    EXPECT_EQ(ids(merged), QStringList({"a"}));
    EXPECT_EQ(ids(cache_.memoryChats()), QStringList({"a"}));
    EXPECT_TRUE(await(cache_.getCachedChats()).isEmpty());
    EXPECT_EQ(await(cache_.getCachedChat("a")), std::nullopt);
    EXPECT_TRUE(await(cache_.reloadFromStore()).isEmpty());
    // Clearing must empty the memory list even though deleting the rows fails.
    await(cache_.clearCache());
    EXPECT_TRUE(cache_.memoryChats().isEmpty());
}

}  // namespace
}  // namespace zt
