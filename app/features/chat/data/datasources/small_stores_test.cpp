// The participant cache, the chat character store, the summary store and the question-and-answer store.
#include <gtest/gtest.h>

#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_qa_store.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

ChatParticipant member(const QString& id, const QString& name = QStringLiteral("Name")) {
    ChatParticipant p;
    p.userId = id;
    p.username = name;
    return p;
}

// Without activeOnly the members who left are listed too, which lets a test tell an inactive row
// from a missing one.
QStringList userIds(const QList<ChatParticipant>& list, bool activeOnly = false) {
    QStringList out;
    for (const auto& p : list) {
        if (!activeOnly || p.isActive) {
            out << p.userId;
        }
    }
    return out;
}

TEST(ParticipantCache, MembersWhoLeftStayInactiveAndComeBackFresh) {
    SqliteChatParticipantCacheDataSource cache(cache_testing::memoryDatabase());
    EXPECT_EQ(cache.getCachedParticipantsSync("c"), std::nullopt);  // never cached: none, not empty
    EXPECT_EQ(await(cache.getCachedParticipants("c")), std::nullopt);

    await(cache.cacheParticipants("c", {member("a"), member("b")}));
    // "b" is missing from the second list, so its row stays but turns inactive. "a" is stored anew
    // and therefore follows it, giving b, a.
    await(cache.cacheParticipants("c", {member("a")}));
    auto list = *cache.getCachedParticipantsSync("c");
    EXPECT_EQ(userIds(list), QStringList({"b", "a"}));
    EXPECT_EQ(userIds(list, true), QStringList({"a"}));

    // The returning member's inactive row is dropped and "a" becomes the inactive one. Repeated
    // names in the input are not merged, hence two active rows for "b".
    await(cache.cacheParticipants("c", {member("b"), member("b")}));  // b returns, named twice
    list = *await(cache.getCachedParticipants("c"));
    EXPECT_EQ(userIds(list), QStringList({"a", "b", "b"}));
    EXPECT_EQ(userIds(list, true), QStringList({"b", "b"}));

    // An empty list makes everyone inactive but deletes nothing: the three rows remain, so the
    // chat still counts as cached and does not go back to no value.
    await(cache.cacheParticipants("c", {}));
    EXPECT_TRUE(userIds(*cache.getCachedParticipantsSync("c"), true).isEmpty());
    EXPECT_EQ(cache.getCachedParticipantsSync("c")->size(), 3);
}

TEST(ParticipantCache, ProfileChangesReachEveryChatOfTheUser) {
    SqliteChatParticipantCacheDataSource cache(cache_testing::memoryDatabase());
    for (const QString chat : {"c1", "c2", "c3"}) {
        await(cache.cacheParticipants(chat, {member("u", "Old"), member("v", "Other")}));
    }
    await(cache.updateUsername("u", "New"));
    await(cache.updateProfilePicture("u", "https://cdn/u.png"));
    // A user without rows is no error; the update just matches nothing.
    await(cache.updateUsername("nobody", "X"));
    for (const QString chat : {"c1", "c2", "c3"}) {
        const auto list = *cache.getCachedParticipantsSync(chat);
        EXPECT_EQ(list[0].username, "New");
        EXPECT_EQ(list[0].profilePicture, "https://cdn/u.png");
        EXPECT_EQ(list[1].username, "Other");
    }
    await(cache.clearAll());
    // clearAll removes the rows themselves, so the chat is back to never cached, unlike after
    // caching an empty list.
    EXPECT_EQ(cache.getCachedParticipantsSync("c1"), std::nullopt);
}

TEST(ParticipantCache, FailuresReachTheCallerAndLeaveTheRows) {
    auto db = cache_testing::memoryDatabase();
    SqliteChatParticipantCacheDataSource cache(db);
    await(cache.cacheParticipants("c", {member("a")}));
    cache_testing::failWritesFor(*db, "CachedChatParticipant", "c");
    // Unlike the message cache, this one passes the error on. "a" being still active afterwards
    // shows that marking it as left was undone together with the failed insert.
    EXPECT_THROW(await(cache.cacheParticipants("c", {member("b")})), sqlite::Error);
    EXPECT_EQ(userIds(*cache.getCachedParticipantsSync("c"), true), QStringList({"a"}));
}

ChatCharacter character(const QString& id) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = "o";
    // A fixed time makes two characters with the same id equal, which the comparisons against a
    // freshly built character need.
    c.addedAt = QDateTime::fromMSecsSinceEpoch(1000);
    return c;
}

TEST(ChatCharacterStore, ReplaceKeepsExactlyTheLastListPerChat) {
    SqliteChatCharacterStore store(cache_testing::memoryDatabase());
    EXPECT_TRUE(await(store.load("c")).isEmpty());

    // "x" appears twice and the list is stored twice. Getting exactly these three entries back
    // proves that duplicates and order are kept and that the second replace did not append.
    const QList<ChatCharacter> list = {character("x"), character("y"), character("x")};
    await(store.replace("c", list));
    await(store.replace("c", list));
    await(store.replace("other", {character("z")}));
    EXPECT_EQ(await(store.load("c")), list);
    EXPECT_TRUE(await(store.load("C")).isEmpty());  // ids compare exactly

    await(store.replace("c", {}));
    EXPECT_TRUE(await(store.load("c")).isEmpty());
    EXPECT_EQ(await(store.load("other")).size(), 1);
    await(store.clearAll());
    EXPECT_TRUE(await(store.load("other")).isEmpty());
}

TEST(ChatCharacterStore, AFailedReplaceKeepsThePreviousSet) {
    auto db = cache_testing::memoryDatabase();
    SqliteChatCharacterStore store(db);
    await(store.replace("c", {character("x")}));
    cache_testing::failWritesFor(*db, "CachedChatCharacter", "c");
    // Replacing means removing the old set and adding the new one, so a failure must bring "x"
    // back and not leave the chat empty.
    EXPECT_THROW(await(store.replace("c", {character("y")})), sqlite::Error);
    EXPECT_EQ(await(store.load("c")), QList<ChatCharacter>{character("x")});
}

TEST(SummaryStore, KeepsOneLatestPerChatAndTheWholeHistory) {
    auto db = cache_testing::memoryDatabase();
    SqliteSummaryStore store(db);
    EXPECT_EQ(await(store.latest("c")), std::nullopt);

    const SummaryRecord first{"c", "one", 10, 100, 1000, "venice", std::nullopt};
    const SummaryRecord second{"c", "two", 20, 200, 2000, "unknown", std::nullopt};
    await(store.saveLatest(first));
    // The second save overwrites the first, which the single row below confirms; earlier summaries
    // survive only if they are added to the history.
    await(store.saveLatest(second));
    EXPECT_EQ(await(store.latest("c")), second);
    EXPECT_EQ(await(store.latest("C")), std::nullopt);
    EXPECT_EQ(cache_testing::rows(*db, "CachedChatSummary"), 1);

    // The id is passed as 0 because the store assigns it. Times run from 1000 to 1009 and the
    // history lists the newest first, so "9" leads and "0" ends.
    for (int i = 0; i < 10; ++i) {
        await(store.addToHistory(SummaryHistoryRecord{0, "c", QString::number(i), "venice", 1000 + i, i}));
    }
    await(store.addToHistory(SummaryHistoryRecord{0, "d", "d", "venice", 5, 1}));
    const auto history = await(store.history("c"));
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.first().summary, "9");
    EXPECT_EQ(history.last().summary, "0");

    await(store.deleteHistoryEntry(history.first().id));
    // Deleting an id that does not exist is ignored, so only one of the ten entries is gone.
    await(store.deleteHistoryEntry(999'999));
    EXPECT_EQ(await(store.history("c")).size(), 9);
    // An id once handed out is never given to a new entry.
    await(store.addToHistory(SummaryHistoryRecord{0, "c", "new", "venice", 3000, 1}));
    EXPECT_GT(await(store.history("c")).first().id, history.first().id);

    // History is deleted per chat and apart from the latest summary: the entry of "d" and the
    // latest of "c" both stay until clearAll removes the two kinds together.
    await(store.deleteHistory("c"));
    EXPECT_TRUE(await(store.history("c")).isEmpty());
    EXPECT_EQ(await(store.history("d")).size(), 1);
    EXPECT_EQ(await(store.latest("c")), second);
    await(store.clearAll());
    EXPECT_EQ(await(store.latest("c")), std::nullopt);
    EXPECT_TRUE(await(store.history("d")).isEmpty());
}

TEST(QaStore, ReplacesTheConversationAndReadsItInTimeOrder) {
    SqliteQaStore store(cache_testing::memoryDatabase());
    EXPECT_TRUE(await(store.load("c")).isEmpty());
    // The records are given newest first, so reading them back in the order 100, 200, 300 can only
    // come from sorting by time and not from insertion order.
    const QList<QaRecord> records = {{"user", "q2", 300}, {"assistant", "a1", 200}, {"user", "q1", 100}};
    await(store.replace("c", records));
    await(store.replace("c", records));
    await(store.replace("other", {{"user", "x", 1}}));
    EXPECT_EQ(await(store.load("c")), (QList<QaRecord>{records[2], records[1], records[0]}));
    EXPECT_TRUE(await(store.load("C")).isEmpty());

    await(store.clear("c"));
    EXPECT_TRUE(await(store.load("c")).isEmpty());
    EXPECT_EQ(await(store.load("other")).size(), 1);
    // Replacing with an empty list leaves the same state as clear: nothing to load.
    await(store.replace("other", {}));
    EXPECT_TRUE(await(store.load("other")).isEmpty());
}

}  // namespace
}  // namespace zt
