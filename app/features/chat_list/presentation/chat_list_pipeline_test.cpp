// The chat list's pipeline and its settling: archived chats never listed, the search tested as typed
// (blanks keep every chat and turn grouping off), switches off giving plain rows, pins and folders
// keeping a channel apart, pin ties by id, the group activity raised by a joined channel, a stored
// sort order that is none of the three, a stable order for equal keys; and the groups that settle
// into plain rows only when they may animate.

#include "features/chat_list/presentation/chat_list_pipeline.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/chat/domain/feature_switches.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// A fixed instant in UTC, so no expectation depends on the clock or the time zone of the machine.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

// A larger `minutes` makes a chat more recently active but created earlier, so the two date orders
// come out opposite: 5 means active five minutes after kBase and created five minutes before it.
// The default title "Chat " + id is what the search for "chat" in the pin test finds.
Chat chatAt(const QString& id, int minutes, const QString& title = {}) {
    Chat c;
    c.id = id;
    c.title = title.isEmpty() ? u"Chat "_s + id : title;
    c.createdBy = u"me"_s;
    c.updatedAt = kBase.addSecs(minutes * 60);
    c.createdAt = kBase.addSecs(-minutes * 60);
    c.lastMessageAt = c.updatedAt;
    return c;
}

// A channel of `main` that the user joined.
Chat channelOf(const QString& id, Chat& main, int minutes) {
    // Links both sides: the channel names its parent, and `main` gets a reference to the channel.
    // Since `main` is changed, this must run before it is copied into an input list.
    Chat c = chatAt(id, minutes);
    ChannelInfo info;
    info.parentId = main.id;
    info.name = u"chan "_s + id;
    c.channel = info;
    ChannelRef ref;
    ref.id = id;
    ref.name = info.name;
    main.channels.append(ref);
    return c;
}

QStringList idsOf(const ChatChannels& shown) {
    QStringList ids;
    for (const Chat& chat : shown.chats) {
        ids.append(chat.id);
    }
    return ids;
}

class ChatListPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChannelsSwitch::on().setValue(true);
        ThreadsSwitch::on().setValue(true);
    }
    // The switches outlive a single test, so they are put back to off for whatever runs next in
    // the same process.
    void TearDown() override {
        ChannelsSwitch::on().setValue(false);
        ThreadsSwitch::on().setValue(false);
    }
};

TEST_F(ChatListPipelineTest, FiltersArchivedAndSearchesAsTyped) {
    Chat a = chatAt(u"a"_s, 3, u"Dragons"_s);
    Chat b = chatAt(u"b"_s, 2, u"Pirates"_s);
    b.description = u"about dragons"_s;
    Chat c = chatAt(u"c"_s, 1, u"Dragon archive"_s);
    Chat main = chatAt(u"m"_s, 0, u"Main"_s);
    const Chat channel = channelOf(u"ch"_s, main, -1);
    ChatListInputs in;
    in.all = {a, b, c, main, channel};
    in.archived = {u"c"_s};
    in.userId = u"me"_s;

    // By activity the chats stand at a 3, b 2, m 0 and ch -1 minutes. Without a search "ch" folds
    // into "m" and leaves three rows; with blanks it is a row of its own and comes last.
    struct Case {
        QString search;
        QStringList expected;
        bool grouped;
    } cases[] = {
        {u""_s, {u"a"_s, u"b"_s, u"m"_s}, true},
        {u"dragon"_s, {u"a"_s, u"b"_s}, false},  // the description matches; the archived chat never
        {u"   "_s, {u"a"_s, u"b"_s, u"m"_s, u"ch"_s}, false},
        {u"nothing"_s, {}, false},
    };
    for (const Case& c : cases) {
        in.search = c.search;
        const ChatChannels shown = filterAndSortChats(in);
        EXPECT_EQ(idsOf(shown), c.expected) << c.search.toStdString();
        // Entries under "m" are the sign of grouping, so even the search that finds nothing checks
        // that no block was built.
        EXPECT_EQ(!shown.entriesOf(u"m"_s).isEmpty(), c.grouped) << c.search.toStdString();
    }
}

TEST_F(ChatListPipelineTest, SwitchesOffGiveOnlyPlainRows) {
    ChannelsSwitch::on().setValue(false);
    ThreadsSwitch::on().setValue(false);
    Chat main = chatAt(u"m"_s, 5);
    const Chat channel = channelOf(u"ch"_s, main, 1);
    // The thread starts from a chat that is not in the state. With the switches off this must not
    // yield a group row either, which the isGroup loop below checks.
    Chat thread = chatAt(u"t"_s, 0);
    StartedFrom from;
    from.chatId = u"elsewhere"_s;
    thread.startedFrom = from;
    ChatListInputs in;
    in.all = {main, channel, thread};
    const ChatChannels shown = filterAndSortChats(in);
    EXPECT_EQ(idsOf(shown), (QStringList{u"m"_s, u"ch"_s, u"t"_s}));
    EXPECT_TRUE(shown.entriesOf(u"m"_s).isEmpty());
    for (const Chat& chat : shown.chats) {
        EXPECT_FALSE(ChatChannels::isGroup(chat.id));
    }
}

TEST_F(ChatListPipelineTest, PinnedOrFiledChannelsStandApartAndPinTiesGoById) {
    Chat main = chatAt(u"m"_s, 0);
    const Chat pinned = channelOf(u"p"_s, main, 1);
    const Chat filed = channelOf(u"f"_s, main, 2);
    const Chat inBlock = channelOf(u"k"_s, main, 3);
    Chat z = chatAt(u"z"_s, 4);
    ChatListInputs in;
    in.all = {main, pinned, filed, inBlock, z};
    in.userId = u"me"_s;
    // Both pins share this instant, so only the tie rule can order them. By activity "z" (4) would
    // stand before "p" (1), hence the expected p, z cannot come from the sort alone.
    const QDateTime at = kBase.addDays(-1);
    in.pins = {{u"z"_s, ChatPin{at}}, {u"p"_s, ChatPin{at}}};
    in.folders.folders = {ChatFolder{u"folder"_s, u"Work"_s, {u"f"_s}}};
    const ChatChannels shown = filterAndSortChats(in);
    // Pins first, the same instant ordered by id; then by activity (the block raised by "k").
    EXPECT_EQ(idsOf(shown), (QStringList{u"p"_s, u"z"_s, u"m"_s, u"f"_s}));
    // "m" itself stands at minute 0 and "f" at 2; "m" comes first only because "k", the one
    // channel left in its block, lifts it to 3.
    const QList<GroupEntry> entries = shown.entriesOf(u"m"_s);
    ASSERT_EQ(entries.size(), 1);
    // std::get throws if the entry is of another kind, which fails the test as well.
    EXPECT_EQ(std::get<JoinedEntry>(entries.first()).chat->id, u"k"_s);

    // Pins hold in search results too.
    in.search = u"chat"_s;
    // All the default titles match, so only the two leading rows are compared; the order of the
    // rest is not the point here.
    EXPECT_EQ(idsOf(filterAndSortChats(in)).mid(0, 2), (QStringList{u"p"_s, u"z"_s}));
}

TEST_F(ChatListPipelineTest, SortOrdersAreStableAndActivityCountsJoinedChannels) {
    Chat older = chatAt(u"older"_s, 0, u"beta"_s);
    Chat raised = chatAt(u"raised"_s, 1, u"Alpha"_s);
    Chat newer = chatAt(u"newer"_s, 5, u"gamma"_s);
    Chat twinA = chatAt(u"twinA"_s, 2, u"same"_s);
    Chat twinB = chatAt(u"twinB"_s, 2, u"same"_s);
    twinB.createdAt = twinA.createdAt;
    const Chat channel = channelOf(u"ch"_s, older, 10);
    ChatListInputs in;
    // twinB is listed before twinA on purpose: with equal keys in all three orders, each result
    // must show them in this order, not by id.
    in.all = {twinB, older, raised, newer, twinA, channel};
    in.userId = u"me"_s;
    in.sort = ChatSortBy::lastActivity;
    // "older" is itself at minute 0, but its channel at 10 puts it ahead of "newer" at 5; the
    // twins follow at 2 and "raised" at 1.
    EXPECT_EQ(idsOf(filterAndSortChats(in)),
              (QStringList{u"older"_s, u"newer"_s, u"twinB"_s, u"twinA"_s, u"raised"_s}));
    in.sort = ChatSortBy::title;
    EXPECT_EQ(idsOf(filterAndSortChats(in)),
              (QStringList{u"raised"_s, u"older"_s, u"newer"_s, u"twinB"_s, u"twinA"_s}));
    // Creation times run from kBase backwards, newest first: older 0, raised -1, the twins -2,
    // newer -5. The channel's activity plays no part.
    in.sort = ChatSortBy::createdAt;
    EXPECT_EQ(idsOf(filterAndSortChats(in)),
              (QStringList{u"older"_s, u"raised"_s, u"twinB"_s, u"twinA"_s, u"newer"_s}));
    // Rebuilding from the same state gives the same order.
    EXPECT_EQ(idsOf(filterAndSortChats(in)), idsOf(filterAndSortChats(in)));
}

TEST(ChatSortOrderTest, StoredNamesAndUnknownOnes) {
    QTemporaryDir dir;
    // The file does not exist yet, so the first load sees no stored order. `dir` is declared first
    // and therefore removed last, after the preferences are gone.
    prefs::Preferences preferences(dir.filePath(u"p.json"_s));
    EXPECT_EQ(ChatSortOrder::load(&preferences), ChatSortBy::lastActivity);
    ChatSortOrder::save(&preferences, ChatSortBy::title);
    // The key is spelled out instead of using kKey, so a change of the constant, which would lose
    // orders already stored, fails here.
    EXPECT_EQ(preferences.getString(u"chat_sort_by"_s), u"title"_s);
    EXPECT_EQ(ChatSortOrder::load(&preferences), ChatSortBy::title);
    preferences.setString(u"chat_sort_by"_s, u"popularity"_s);
    EXPECT_EQ(ChatSortOrder::load(&preferences), ChatSortBy::lastActivity);
    preferences.setString(u"chat_sort_by"_s, u"createdAt"_s);
    EXPECT_EQ(ChatSortOrder::load(&preferences), ChatSortBy::createdAt);
}

TEST_F(ChatListPipelineTest, GroupsSettleOnlyWhenTheyMayAnimate) {
    Chat main = chatAt(u"m"_s, 0);
    const Chat channel = channelOf(u"ch"_s, main, 1);
    Chat plainMain = main;
    // Copied after channelOf() added its reference, which therefore has to be cleared to get the
    // chat without channels.
    plainMain.channels.clear();
    ChatListInputs with;
    with.all = {main, channel};
    with.userId = u"me"_s;
    ChatListInputs without = with;
    without.all = {plainMain};
    // Only noteGroupsGone() receives this set. The pipeline inputs carry no folders, so "m" being
    // filed does not alter the grouping itself.
    const ChatFolderSet folders{{ChatFolder{u"f"_s, u"F"_s, {u"m"_s}}}, 0};

    struct Case {
        const char* name;
        bool animate;
        QSet<QString> collapsed;
        bool settles;
    } cases[] = {
        {"animating", true, {}, true},
        {"no animations, search or channels off", false, {}, false},
        {"inside a collapsed folder", true, {u"f"_s}, false},
    };
    for (const Case& c : cases) {
        ChatListSettling settling;
        // The first call finds no earlier groups and only records "m" as one; the second sees "m"
        // still listed but without entries, which is the moment a settle can start.
        settling.noteGroupsGone(filterAndSortChats(with), c.animate, {u"m"_s}, c.collapsed, folders);
        settling.noteGroupsGone(filterAndSortChats(without), c.animate, {u"m"_s}, c.collapsed, folders);
        EXPECT_EQ(settling.isSettling(u"m"_s), c.settles) << c.name;
        if (c.settles) {
            // value() gives false for a missing id, so true proves both that "m" is stored and
            // that it was noted as open.
            EXPECT_TRUE(settling.settling.value(u"m"_s)) << "it was open";
            EXPECT_TRUE(settling.rowKeys.contains(u"m"_s));
            // The entries come back: the settle ends.
            settling.noteGroupsGone(filterAndSortChats(with), c.animate, {}, c.collapsed, folders);
            EXPECT_FALSE(settling.isSettling(u"m"_s));
            EXPECT_FALSE(settling.rowKeys.contains(u"m"_s));
        }
    }
}

}  // namespace
}  // namespace zt
