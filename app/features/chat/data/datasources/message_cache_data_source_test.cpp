/*
 * Checks SqliteMessageCacheDataSource for paging, upserts, single-column updates, read receipts,
 * sync markers and clearing. Messages and receipts end up as database rows while the markers end
 * up in preferences, so the clearing tests look at both places. Every test gets its own database
 * and preferences through the fixture, stores some messages and reads them back through the same
 * cache object. The failure tests break the database on purpose, with failing triggers or dropped
 * tables, and expect the cache to absorb the error instead of throwing.
 */
#include <gtest/gtest.h>

#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/datasources/sync_markers.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using cache_testing::at;
using cache_testing::message;
using zt::testing::await;

class MessageCacheTest : public ::testing::Test {
protected:
    // Declaration order matters: cache_ is built from db_ and prefs_, and C++ initialises members
    // from top to bottom, so both must stay above it.
    std::shared_ptr<sqlite::Database> db_ = cache_testing::memoryDatabase();
    cache_testing::TempPreferences prefs_;
    SqliteMessageCacheDataSource cache_{db_, prefs_.preferences};

    void store(QList<MessageModel> messages) { await(cache_.cacheMessages(std::move(messages))); }

    // The upper bound comes before the lower one, so page("c", std::nullopt, at(3000), at(1000))
    // reads from 1000 up to, but not including, 3000.
    CachedPage page(const QString& chatId, std::optional<int> limit,
                    std::optional<QDateTime> before = std::nullopt,
                    std::optional<QDateTime> from = std::nullopt) {
        return await(cache_.getCachedPage(chatId, limit, before, from));
    }

    static QStringList ids(const QList<MessageModel>& messages) {
        QStringList out;
        for (const auto& m : messages) {
            out << m.messageId;
        }
        return out;
    }
};

TEST_F(MessageCacheTest, PagesWalkBackThroughHistoryOldestFirst) {
    QList<MessageModel> messages;
    for (int i = 1; i <= 30; ++i) {
        messages << message("c", QString("m%1").arg(i), i * 1000);
    }
    store(messages);

    // A limited page takes the newest messages but lists them oldest first: of 30 messages the
    // limit of 20 leaves m11 to m30, and m1 to m10 make `more` true.
    const CachedPage first = page("c", 20);
    ASSERT_EQ(first.messages.size(), 20);
    EXPECT_EQ(first.messages.first().messageId, "m11");
    EXPECT_EQ(first.messages.last().messageId, "m30");
    EXPECT_TRUE(first.more);

    // The oldest time of one page is the cursor for the next. The bound is exclusive, so m11 at
    // 11000 is not repeated, and the ten messages left also end the history.
    const CachedPage second = page("c", 20, first.messages.first().createdAt);
    ASSERT_EQ(second.messages.size(), 10);
    EXPECT_EQ(second.messages.first().messageId, "m1");
    EXPECT_EQ(second.messages.last().messageId, "m10");
    EXPECT_FALSE(second.more);
}

TEST_F(MessageCacheTest, MessagesOfTheBoundaryTimeAreNeverSplitBetweenPages) {
    // Newest first: m25..m22 at distinct times, then m21..m18 share time 5000 (the 20th/21st newest
    // are among them when the page is 20 long with 16 newer messages).
    QList<MessageModel> messages;
    for (int i = 1; i <= 16; ++i) {
        messages << message("c", QString("new%1").arg(i), 10'000 + i);
    }
    for (int i = 1; i <= 6; ++i) {
        messages << message("c", QString("same%1").arg(i), 5000);
    }
    messages << message("c", "old1", 4000) << message("c", "old2", 3000);
    store(messages);

    const CachedPage p = page("c", 20);
    // The limit would cut after the fourth of the six messages at 5000, yet all six come back, so
    // a page can be longer than its limit. The next page asks for times before 5000, and a message
    // left out here would never be reached again.
    ASSERT_EQ(p.messages.size(), 22);  // 16 newer + all 6 of the shared time
    EXPECT_EQ(ids(p.messages).mid(0, 6), QStringList({"same1", "same2", "same3", "same4", "same5", "same6"}));
    EXPECT_TRUE(p.more);  // only old1 and old2 are older

    const CachedPage next = page("c", 20, p.messages.first().createdAt);
    // Only times 3000 and 4000 remain below the cursor, and old2 leads because it is the earlier
    // one, although it was stored last.
    EXPECT_EQ(ids(next.messages), QStringList({"old2", "old1"}));
    EXPECT_FALSE(next.more);
}

TEST_F(MessageCacheTest, BoundsIncludeFromAndExcludeBefore) {
    store({message("c", "a", 1000), message("c", "b", 2000), message("c", "c", 3000)});
    // The message at 1000 sits exactly on the lower bound and is kept; the one at 3000 sits
    // exactly on the upper bound and is left out.
    EXPECT_EQ(ids(page("c", std::nullopt, at(3000), at(1000)).messages), QStringList({"a", "b"}));
    EXPECT_EQ(ids(page("c", std::nullopt, at(2000)).messages), QStringList({"a"}));
    EXPECT_EQ(ids(page("c", std::nullopt, std::nullopt, at(2000)).messages), QStringList({"b", "c"}));

    const CachedPage empty = page("c", 20, at(1500), at(1200));
    EXPECT_TRUE(empty.messages.isEmpty());
    EXPECT_TRUE(empty.more);  // "a" is older than the empty range's lower bound

    // A chat without rows has nothing older either, so here an empty page does mean the end of the
    // history, unlike the empty range above.
    const CachedPage none = page("nothing-here", 20);
    EXPECT_TRUE(none.messages.isEmpty());
    EXPECT_FALSE(none.more);
}

TEST_F(MessageCacheTest, UpsertsKeepTheFirstCachedOrderAmongEqualTimes) {
    store({message("c", "a", 1000, "first"), message("c", "b", 1000), message("c", "x", 1000)});
    // All three messages share time 1000, so only the order of first caching separates them. An
    // upsert that gave "a" a new place would return b, x, a.
    store({message("c", "a", 1000, "edited"), message("c", "a", 1000, "edited twice")});

    const CachedPage p = page("c", 10);
    EXPECT_EQ(ids(p.messages), QStringList({"a", "b", "x"}));
    EXPECT_EQ(p.messages.first().content, "edited twice");  // the later copy in one list wins
    EXPECT_EQ(cache_testing::rows(*db_, "CachedMessage"), 3);
}

TEST_F(MessageCacheTest, TheSameMessageIdInTwoChatsIsTwoRows) {
    // A row is identified by chat and message id together; if the message id alone were the key,
    // the second message would overwrite the first.
    store({message("c1", "m", 1000, "in one"), message("c2", "m", 1000, "in two")});
    EXPECT_EQ(cache_testing::rows(*db_, "CachedMessage"), 2);
    // messageExists takes no chat, so a copy in either chat is enough for a yes.
    EXPECT_TRUE(await(cache_.messageExists("m")));

    await(cache_.deleteMessageFromCache("c1", "m"));
    EXPECT_TRUE(await(cache_.getCachedMessages("c1")).isEmpty());
    // Ids that are not cached are left out of the result, so it can be shorter than the list asked
    // for and must not be matched to it by position.
    const auto byId = await(cache_.getCachedByIds("c2", {"m", "unknown"}));
    ASSERT_EQ(byId.size(), 1);
    EXPECT_EQ(byId.first().content, "in two");
    EXPECT_TRUE(await(cache_.getCachedByIds("c1", {"m"})).isEmpty());
}

TEST_F(MessageCacheTest, DeletedAndUnsentLinesComeBackAsTheyWere) {
    MessageModel deleted = message("c", "gone", 1000);
    deleted.deleted = true;
    MessageModel sending = message("c", "temp_1", 2000);
    sending.status = MessageStatus::sending;
    MessageModel failed = message("c", "temp_2", 3000);
    failed.status = MessageStatus::failed;
    store({deleted, sending, failed});

    auto back = await(cache_.getCachedMessages("c"));
    ASSERT_EQ(back.size(), 3);
    EXPECT_TRUE(back[0].deleted);
    EXPECT_EQ(back[1].status, MessageStatus::sending);
    EXPECT_EQ(back[2].status, MessageStatus::failed);

    // Delivered: the temporary copy goes and is never stored as sent.
    MessageModel delivered = sending;
    delivered.status = MessageStatus::sent;
    store({delivered, message("c", "server-id", 2000)});
    // "server-id" takes the place of temp_1 at time 2000, while temp_2 stays because its failed
    // state has not changed.
    EXPECT_EQ(ids(await(cache_.getCachedMessages("c"))), QStringList({"gone", "server-id", "temp_2"}));
}

TEST_F(MessageCacheTest, PartUpdatesChangeOneColumnAndNeverCreateRows) {
    MessageModel m = message("c", "m", 1000, "text");
    m.reactions.insert("u2", {"👍"});
    store({m});

    // An empty map removes the reactions stored with the message; the column then holds NULL,
    // which the count query below confirms.
    await(cache_.updateCachedReactions("c", "m", ReactionMap{}));
    await(cache_.updateCachedSafetyWarning("c", "m", SafetyWarning::selling));
    Attachment a;
    a.id = "a1";
    a.url = "https://cdn/x.png";
    a.type = AttachmentType::image;
    a.fileName = "x.png";
    await(cache_.updateCachedAttachments("c", "m", {a}));
    // This message has no row, so the update must do nothing; the row count below would be 2 if
    // updates also inserted.
    await(cache_.updateCachedReactions("c", "not-cached", m.reactions));

    EXPECT_EQ(cache_testing::rows(*db_, "CachedMessage"), 1);
    EXPECT_EQ(cache_testing::count(*db_, "SELECT count(*) FROM CachedMessage WHERE reactionsJson IS NULL"),
              1);
    const MessageModel back = await(cache_.getCachedMessages("c")).first();
    // The text was stored before the three updates and must survive them, as each may touch only
    // its own column.
    EXPECT_EQ(back.content, "text");
    EXPECT_TRUE(back.reactions.isEmpty());
    EXPECT_EQ(back.safetyWarning, SafetyWarning::selling);
    ASSERT_EQ(back.attachments.size(), 1);
    EXPECT_EQ(back.attachments.first().url, "https://cdn/x.png");
}

TEST_F(MessageCacheTest, ReadReceiptsAreReplacedPerChatAndOverwrittenPerUser) {
    await(cache_.cacheReadReceipts("c", {{"u1", 100}, {"u2", 200}}));
    await(cache_.cacheReadReceipts("other", {{"u1", 5}}));
    await(cache_.updateCachedReadReceipt("c", "u2", 50));  // earlier, still written
    await(cache_.updateCachedReadReceipt("c", "u3", 300));
    EXPECT_EQ(await(cache_.getCachedReadReceipts("c")),
              (ReadReceiptMap{{"u1", 100}, {"u2", 50}, {"u3", 300}}));

    // Caching receipts replaces the chat's whole set, so an empty map removes all three users of
    // "c" and leaves "other" alone.
    await(cache_.cacheReadReceipts("c", {}));
    EXPECT_TRUE(await(cache_.getCachedReadReceipts("c")).isEmpty());
    EXPECT_EQ(await(cache_.getCachedReadReceipts("other")), (ReadReceiptMap{{"u1", 5}}));
    await(cache_.clearReadReceiptsCache("other"));
    EXPECT_EQ(cache_testing::rows(*db_, "CachedReadReceipt"), 0);
}

TEST_F(MessageCacheTest, AFailedWriteLeavesNoneOfItsMessages) {
    store({message("c", "kept", 1000)});
    // The failing chat sits in the middle of the next list: "new" comes before it and "newer"
    // after it. Neither may remain, which shows that one call is one transaction, and store()
    // returns normally although the write failed.
    cache_testing::failWritesFor(*db_, "CachedMessage", "broken");
    store({message("c", "new", 2000), message("broken", "x", 2000), message("c", "newer", 3000)});
    EXPECT_EQ(ids(await(cache_.getCachedMessages("c"))), QStringList({"kept"}));
}

TEST_F(MessageCacheTest, AnUnusableDatabaseGivesNeutralAnswers) {
    store({message("c", "m", 1000)});
    // With both tables gone, reads must answer as if nothing were cached and writes must return
    // without an exception.
    db_->execute("DROP TABLE CachedMessage; DROP TABLE CachedReadReceipt");

    EXPECT_EQ(page("c", 20), CachedPage{});
    EXPECT_TRUE(await(cache_.getCachedMessages("c")).isEmpty());
    // An empty id list is checked separately because it has to give an empty result too, whether
    // or not the table can be read.
    EXPECT_TRUE(await(cache_.getCachedByIds("c", {})).isEmpty());
    EXPECT_TRUE(await(cache_.getCachedByIds("c", {"m"})).isEmpty());
    EXPECT_FALSE(await(cache_.messageExists("m")));
    EXPECT_TRUE(await(cache_.getCachedReadReceipts("c")).isEmpty());
    EXPECT_NO_THROW(store({message("c", "n", 2000)}));
    EXPECT_NO_THROW(await(cache_.cacheReadReceipts("c", {{"u", 1}})));
}

TEST_F(MessageCacheTest, MarkersRoundTripWithWholeMilliseconds) {
    // An unset marker reads as no value, or false for the fetched flag, so callers can tell "never
    // synced" from a stored time.
    EXPECT_EQ(await(cache_.syncedUpTo("c")), std::nullopt);
    EXPECT_FALSE(await(cache_.hasFetchedBeginning("c")));
    EXPECT_EQ(await(cache_.reactionsSyncedTo("c")), std::nullopt);

    // 1234 is not a whole number of seconds, so a marker that dropped the milliseconds would come
    // back as 1000 and fail.
    await(cache_.setSyncedUpTo("c", at(1234)));
    await(cache_.setFetchedBeginning("c", true));
    await(cache_.setReactionsSyncedTo("c", 777));
    EXPECT_EQ(await(cache_.syncedUpTo("c")), at(1234));
    EXPECT_TRUE(await(cache_.hasFetchedBeginning("c")));
    EXPECT_EQ(await(cache_.reactionsSyncedTo("c")), 777);
    EXPECT_EQ(prefs_.preferences.getInt("chat_synced_up_to_c"), 1234);
}

TEST_F(MessageCacheTest, ClearingAChatForgetsItsHistoryButKeepsReceiptsAndOtherChats) {
    // Both chats hold a message with the same id, so clearing "c" has to match on the chat and not
    // on the message id.
    store({message("c", "m", 1000), message("d", "m", 1000)});
    await(cache_.cacheReadReceipts("c", {{"u", 1}}));
    for (const QString chat : {"c", "d"}) {
        await(cache_.setSyncedUpTo(chat, at(1000)));
        await(cache_.setFetchedBeginning(chat, true));
        await(cache_.setReactionsSyncedTo(chat, 5));
    }

    await(cache_.clearChatCache("c"));
    EXPECT_TRUE(await(cache_.getCachedMessages("c")).isEmpty());
    // Receipts are outside what clearChatCache removes; clearReadReceiptsCache is the call that
    // drops them.
    EXPECT_EQ(await(cache_.getCachedReadReceipts("c")).size(), 1);
    EXPECT_FALSE(await(cache_.hasFetchedBeginning("c")));
    EXPECT_EQ(await(cache_.syncedUpTo("c")), std::nullopt);
    EXPECT_EQ(await(cache_.reactionsSyncedTo("c")), std::nullopt);
    EXPECT_TRUE(await(cache_.hasFetchedBeginning("d")));
    EXPECT_EQ(await(cache_.getCachedMessages("d")).size(), 1);
}

TEST_F(MessageCacheTest, ClearingEverythingRemovesMarkersEvenWhenTheRowsCannotGo) {
    // These two keys are not chat markers, and clearAllCaches must leave them in place while it
    // removes the markers of both chats.
    prefs_.preferences.setInt("isar_cache_schema_version", 8);
    prefs_.preferences.setString("other", "kept");
    store({message("c", "m", 1000)});
    await(cache_.setSyncedUpTo("c", at(1000)));
    await(cache_.setFetchedBeginning("d", true));

    cache_testing::failWritesFor(*db_, "CachedMessage", "c");
    await(cache_.clearAllCaches());
    EXPECT_EQ(prefs_.preferences.keys(), QStringList({"isar_cache_schema_version", "other"}));
    EXPECT_EQ(cache_testing::rows(*db_, "CachedMessage"), 1);  // the failing step rolled back alone

    // Once the delete trigger is gone, a second call finishes the job, so clearing can simply be
    // repeated after a failure.
    db_->execute("DROP TRIGGER fail_CachedMessage_DELETE");
    await(cache_.clearAllCaches());
    EXPECT_EQ(cache_testing::rows(*db_, "CachedMessage"), 0);
}

}  // namespace
}  // namespace zt
