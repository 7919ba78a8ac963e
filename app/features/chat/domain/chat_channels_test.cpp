/*
 * Checks how channels and threads are folded under their parents, with both feature switches
 * turned on by the fixture. Small builders create chats with short readable ids, and the ids()
 * helpers flatten results to strings, so one comparison covers both membership and order. Each
 * test passes the same list as the shown and the known chats, which means a channel missing from
 * it counts as not joined.
 */
#include "features/chat/domain/chat_channels.h"

#include <gtest/gtest.h>

#include "features/chat/domain/feature_switches.h"

namespace zt {
namespace {

const QString kOwner = QStringLiteral("owner");

// The update time equals the creation time, so a chat's activity is its creation time until a test
// sets lastMessageAt. The title is the id in upper case, which makes it easy to tell from an
// origin title.
Chat chat(const char* id, qint64 createdSecs = 1000) {
    Chat c;
    c.id = QString::fromUtf8(id);
    c.title = QString::fromUtf8(id).toUpper();
    c.createdAt = QDateTime::fromSecsSinceEpoch(createdSecs);
    c.updatedAt = c.createdAt;
    return c;
}

// Positions follow the argument order from 0. The owner is always kOwner, so passing that id to
// of() brings out the unjoined channels.
Chat parentWith(const char* id, QStringList channelIds) {
    Chat c = chat(id);
    c.createdBy = kOwner;
    int position = 0;
    for (const QString& cid : channelIds) {
        c.channels.append(ChannelRef{cid, cid, position++, ChannelAccess::open, false});
    }
    return c;
}

// Setting channel does not place the chat in a group; the grouping follows the list held by the
// parent. A test therefore needs parentWith to name the same id.
Chat channelOf(const char* id, const char* parent) {
    Chat c = chat(id);
    c.channel = ChannelInfo{
        QString::fromUtf8(parent), QString::fromUtf8(id), 0, ChannelAccess::open, false, false, {}, false};
    return c;
}

// Without a position the thread sorts after positioned ones, and with an empty origin title a
// header falls back to the title of its newest thread.
Chat threadOf(const char* id, const char* origin, std::optional<int> position = std::nullopt,
              qint64 created = 1000, const char* originTitle = "") {
    Chat c = chat(id, created);
    c.startedFrom =
        StartedFrom{QString::fromUtf8(origin), QString::fromUtf8(originTitle), kOwner, {}, position, {}};
    return c;
}

QStringList ids(const QList<Chat>& chats) {
    QStringList out;
    for (const Chat& c : chats) {
        out.append(c.id);
    }
    return out;
}

QStringList ids(const QList<GroupEntry>& entries) {
    QStringList out;
    for (const GroupEntry& e : entries) {
        if (const auto* j = std::get_if<JoinedEntry>(&e)) {
            out.append(j->chat->id);
        } else {
            // The prefix keeps an unjoined channel from passing for a joined one with the same id.
            out.append(QStringLiteral("unjoined:") + std::get<UnjoinedChannel>(e).channel.id);
        }
    }
    return out;
}

class ChatChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChannelsSwitch::on().setValue(true);
        ThreadsSwitch::on().setValue(true);
    }
    // The switches outlive a single test, so they are turned off again to keep one test's settings
    // from reaching the next.
    void TearDown() override {
        ChannelsSwitch::on().setValue(false);
        ThreadsSwitch::on().setValue(false);
    }
};

// Overrides the fixture's setup. With the switches on, this same list would fold into p alone, so
// the unchanged ids show that the early return was taken.
TEST_F(ChatChannelsTest, SwitchesOffLeaveTheListAlone) {
    ChannelsSwitch::on().setValue(false);
    ThreadsSwitch::on().setValue(false);
    const QList<Chat> chats = {parentWith("p", {"c1"}), channelOf("c1", "p"), threadOf("t1", "p")};
    const auto grouped = ChatChannels::of(chats, chats, {}, kOwner);
    EXPECT_EQ(ids(grouped.chats), ids(chats));
    EXPECT_TRUE(grouped.groups.isEmpty());
    EXPECT_TRUE(ChatChannels::threadsFrom(chats, QStringLiteral("p")).isEmpty());
}

// Runs one list through of() as owner, as plain member and with a standalone channel, so the
// differences come from the arguments alone.
TEST_F(ChatChannelsTest, ChannelsUnderTheirParent) {
    const QList<Chat> chats = {parentWith("p", {"c1", "c2", "c3"}), channelOf("c1", "p"),
                               channelOf("c2", "p")};
    const QList<Chat> known = chats;  // c3 is not joined
    const auto forOwner = ChatChannels::of(chats, known, {}, kOwner);
    EXPECT_EQ(ids(forOwner.chats), QStringList({"p"}));
    EXPECT_EQ(ids(forOwner.channelsOf(QStringLiteral("p"))), QStringList({"c1", "c2", "unjoined:c3"}));

    // The member does not own p, so the unjoined c3 disappears while the joined channels remain.
    const auto forMember = ChatChannels::of(chats, known, {}, QStringLiteral("member"));
    EXPECT_EQ(ids(forMember.channelsOf(QStringLiteral("p"))), QStringList({"c1", "c2"}));

    // A pinned channel stays top-level and is not repeated in the group.
    const auto pinned = ChatChannels::of(chats, known, {QStringLiteral("c1")}, QStringLiteral("member"));
    EXPECT_EQ(ids(pinned.chats), QStringList({"p", "c1"}));
    EXPECT_EQ(ids(pinned.channelsOf(QStringLiteral("p"))), QStringList({"c2"}));

    // A parent whose every reference is skipped gets no group, and its channel stays top-level.
    const QList<Chat> lonely = {parentWith("p", {"c9"}), channelOf("c1", "q")};
    const auto none = ChatChannels::of(lonely, lonely, {}, QStringLiteral("member"));
    EXPECT_TRUE(none.groups.isEmpty());
    // c1 names q as its parent, but no shown chat lists c1, so nothing claims it.
    EXPECT_EQ(ids(none.chats), QStringList({"p", "c1"}));
}

// The two threads share an origin that is not in the list and arrive in reverse position order,
// with b between them. This separates the header's slot, which follows the first thread met, from
// the order inside the group, which follows position.
TEST_F(ChatChannelsTest, OrphanThreadsGetOneHeader) {
    const QList<Chat> chats = {chat("a"), threadOf("t2", "gone", 2, 3000, "Old Tavern"), chat("b"),
                               threadOf("t1", "gone", 1, 2000, "Old Tavern")};
    QList<Chat> withCounts = chats;
    withCounts[1].messageCount = 5;
    withCounts[3].messageCount = 7;
    // Makes t2 the newest thread, so the header takes over this time and its group activity is
    // 9000.
    withCounts[1].lastMessageAt = QDateTime::fromSecsSinceEpoch(9000);
    const auto grouped = ChatChannels::of(withCounts, withCounts, {}, kOwner);
    // The header stands where t2 was, and the placeholder left for t1 after b is gone.
    EXPECT_EQ(ids(grouped.chats), QStringList({"a", "threads-of:gone", "b"}));
    const Chat& header = grouped.chats[1];
    EXPECT_TRUE(ChatChannels::isGroup(header.id));
    EXPECT_EQ(header.title, QStringLiteral("Old Tavern"));
    // The sum of both threads, 5 + 7; the creation time below is the earlier of 3000 and 2000.
    EXPECT_EQ(header.messageCount, 12);
    EXPECT_EQ(header.createdAt, QDateTime::fromSecsSinceEpoch(2000));
    EXPECT_EQ(ids(grouped.threadsOf(header.id)), QStringList({"t1", "t2"}));
    EXPECT_EQ(grouped.groupActivityOf(header), QDateTime::fromSecsSinceEpoch(9000));

    // One such thread alone stays a plain entry.
    const QList<Chat> single = {chat("a"), threadOf("t1", "gone")};
    EXPECT_EQ(ids(ChatChannels::of(single, single, {}, kOwner).chats), QStringList({"a", "t1"}));

    // A thread of a thread is an orphan of that thread.
    const QList<Chat> nested = {chat("p"), threadOf("t1", "p"), threadOf("t2", "t1")};
    const auto n = ChatChannels::of(nested, nested, {}, kOwner);
    // t1 is itself a thread and cannot hold t2. As the only orphan of t1, t2 stays a plain entry
    // without a header.
    EXPECT_EQ(ids(n.chats), QStringList({"p", "t2"}));
    EXPECT_EQ(ids(n.threadsOf(QStringLiteral("p"))), QStringList({"t1"}));
}

// Both kinds of entry belong to p, so they need separate keys: channels under "p" and threads
// under "threads-of:p". The lookups are still asked for "p" in both cases.
TEST_F(ChatChannelsTest, ParentWithChannelsAndThreadsKeepsBothGroups) {
    Chat parent = parentWith("p", {"c1"});
    Chat busy = threadOf("t1", "p", 1);
    busy.lastMessageAt = QDateTime::fromSecsSinceEpoch(5000);
    const QList<Chat> chats = {parent, channelOf("c1", "p"), busy, threadOf("t2", "p", 2)};
    const auto grouped = ChatChannels::of(chats, chats, {}, kOwner);
    EXPECT_EQ(ids(grouped.chats), QStringList({"p"}));
    EXPECT_EQ(ids(grouped.channelsOf(QStringLiteral("p"))), QStringList({"c1"}));
    EXPECT_EQ(ids(grouped.threadsOf(QStringLiteral("p"))), QStringList({"t1", "t2"}));
    EXPECT_EQ(ids(grouped.entriesOf(QStringLiteral("p"))), QStringList({"c1", "t1", "t2"}));
    EXPECT_TRUE(grouped.groups.contains(QStringLiteral("p")));
    EXPECT_TRUE(grouped.groups.contains(QStringLiteral("threads-of:p")));
    // p and c1 were last active at 1000, so the 5000 comes from t1 and shows that threads under
    // the separate key are counted.
    EXPECT_EQ(grouped.groupActivityOf(parent), QDateTime::fromSecsSinceEpoch(5000));
}

// Position 2 beats having none, and then 1000 comes before 3000. The threads are listed out of
// order so that the expected result cannot come from the input order.
TEST_F(ChatChannelsTest, ThreadOrder) {
    const QList<Chat> chats = {chat("p"), threadOf("late", "p", std::nullopt, 3000),
                               threadOf("early", "p", std::nullopt, 1000), threadOf("second", "p", 2),
                               threadOf("self", "self")};
    EXPECT_EQ(ids(ChatChannels::threadsFrom(chats, QStringLiteral("p"))),
              QStringList({"second", "early", "late"}));
    // threadsFrom() and of() gather threads separately but share the same comparison, so both must
    // give the same order.
    const auto grouped = ChatChannels::of(chats, chats, {}, kOwner);
    EXPECT_EQ(ids(grouped.chats), QStringList({"p", "self"}));  // a chat started from itself stays top-level
    EXPECT_EQ(ids(grouped.threadsOf(QStringLiteral("p"))), QStringList({"second", "early", "late"}));
}

}  // namespace
}  // namespace zt
