// The direct-messages list against the stand-in, on a fake clock: answers that arrive out of order or
// for another account are dropped; messages for chats the list lacks start one refresh 600 ms after
// the last of a burst and ids that prove not to be direct never start another; unread and read
// marks (own messages, the chat on screen, a refresh that still says unread); counting with muted
// and blocked people; hiding that fails while a message arrives; opening; the kept list; previews.

#include "features/friends/data/direct_messages_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "features/chat/presentation/badges/unread_badges.h"
#include "features/friends/testing/friends_stand_in.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

class DirectMessagesServiceTest : public ::testing::Test {
protected:
    // Leaves the service built but without a user, so each test loads an account itself, after
    // adding the chats it wants listed. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(stand.start());
        ASSERT_TRUE(dir.isValid());
        preferences = std::make_unique<prefs::Preferences>(dir.filePath(u"prefs.json"_s));
        // Opening a chat with a person who is not a friend is answered with 403, so the people
        // used as chat partners are befriended first.
        for (const QString& id : {u"ann"_s, u"bo"_s, u"cy"_s}) {
            stand.person(id, id);
            stand.befriend(u"me"_s, id);
        }
        service = make();
    }

    std::unique_ptr<DirectMessagesService> make() {
        return std::make_unique<DirectMessagesService>(
            std::make_unique<HttpDirectMessagesApi>(*stand.http, stand.base(fake::base::chat)), *preferences,
            &stand.clock);
    }

    QStringList ids(const QList<Chat>& chats) const {
        QStringList out;
        for (const Chat& c : chats) {
            out.append(c.id);
        }
        return out;
    }

    // The list answer naming these chats, in this order.
    Reply listOf(const QStringList& chatIds) {
        QJsonArray rows;
        for (const QString& id : chatIds) {
            QJsonArray people{QJsonObject{{"user_id", "me"}, {"username", "me"}},
                              QJsonObject{{"user_id", "ann"}, {"username", "ann"}}};
            rows.append(QJsonObject{{"chat_id", id},
                                    {"title", id},
                                    {"created_at", 1'700'000'000},
                                    {"updated_at", 1'700'000'000},
                                    {"kind", "direct"},
                                    {"participants", people}});
        }
        return Reply::json(QJsonObject{{"chats", rows}});
    }

    int listRequests() { return stand.service.log().count(u"GET"_s, fake::base::chat + u"/chats/direct"_s); }

    DirectNewMessage messageIn(const QString& chatId, const QString& from, qint64 atSeconds,
                               bool viewing = false) const {
        DirectNewMessage m;
        m.chatId = chatId;
        m.senderId = from;
        m.messageId = u"m-%1"_s.arg(atSeconds);
        m.content = u"hello"_s;
        m.createdAtMs = atSeconds * 1000;
        m.viewing = viewing;
        return m;
    }

    // A chat that is missing, or has no direct part, also gives false. A false result alone does
    // not prove that the chat is listed.
    bool unread(const QString& chatId) const {
        const std::optional<Chat> chat = service->byId(chatId);
        return chat && chat->direct && chat->direct->unread;
    }

    // Declaration order matters: members are destroyed in reverse, so the service goes before the
    // preferences and the clock it refers to.
    testing::FriendsStandIn stand;
    QTemporaryDir dir;
    std::unique_ptr<prefs::Preferences> preferences;
    std::unique_ptr<DirectMessagesService> service;
    const QString list = fake::base::chat + u"/chats/direct"_s;
};

TEST_F(DirectMessagesServiceTest, AnOlderAnswerArrivingLastIsDropped) {
    testing::await(service->load(u"me"_s));
    // Each request takes one scripted answer, and heldBy keeps that answer back until its name is
    // released. This lets the test choose the order of arrival.
    stand.service.script(u"GET"_s, list,
                         {Step::respond(listOf({u"old"_s})).heldBy(u"first"_s),
                          Step::respond(listOf({u"new"_s})).heldBy(u"second"_s)});
    service->refresh();
    service->refresh();
    // Both requests must be waiting before either is released; otherwise the order of the answers
    // would be left to timing.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return stand.service.heldCount(u"first"_s) + stand.service.heldCount(u"second"_s) == 2; }));
    stand.service.release(u"second"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return ids(service->chats()) == QStringList{u"new"_s}; }));
    stand.service.release(u"first"_s);
    // The condition is never true, so this just turns the event loop for 100 ms and its result is
    // ignored. Without it the check below would run before the late answer could do any harm.
    testing::spinUntil([] { return false; }, 100);
    EXPECT_EQ(ids(service->chats()), QStringList{u"new"_s});
    EXPECT_TRUE(service->loaded());
}

TEST_F(DirectMessagesServiceTest, ARefreshStartedForAnotherAccountAppliesNothing) {
    testing::await(service->load(u"me"_s));
    stand.service.script(u"GET"_s, list, {Step::respond(listOf({u"mine"_s})).heldBy(u"old"_s)});
    service->refresh();
    ASSERT_TRUE(testing::spinUntil([&] { return stand.service.heldCount(u"old"_s) == 1; }));
    // The first scripted answer is already taken by the held request, so this one goes to the load
    // of the other account.
    stand.service.script(u"GET"_s, list, {Step::respond(listOf({u"theirs"_s}))});
    testing::await(service->load(u"other"_s));
    EXPECT_EQ(ids(service->chats()), QStringList{u"theirs"_s});
    // The released answer is stale on two counts: it belongs to the previous user, and its request
    // is older than the one already applied.
    stand.service.release(u"old"_s);
    testing::spinUntil([] { return false; }, 100);
    EXPECT_EQ(ids(service->chats()), QStringList{u"theirs"_s});
}

TEST_F(DirectMessagesServiceTest, UnknownChatsRefreshOnce600MsAfterABurst) {
    testing::await(service->load(u"me"_s));
    EXPECT_EQ(listRequests(), 1);
    // The messages arrive at 0, 100, 200, 300 and 400 ms and the loop ends at 500. Each one
    // restarts the wait, so the refresh is due at 1000. A wait counted from the first message
    // would end at 600 and fail the check made at 999.
    for (int i = 0; i < 5; ++i) {
        service->onNewMessage(messageIn(u"c9"_s, u"ann"_s, 1'700'000'000 + i));
        stand.clock.advance(100);
    }
    stand.clock.advance(499);  // 599 ms after the fifth
    EXPECT_EQ(listRequests(), 1);
    stand.clock.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return listRequests() == 2 && service->loaded(); }));
    testing::spinUntil([] { return false; }, 50);

    // The refresh did not list c9: it is not a direct chat, and its messages start nothing.
    service->onNewMessage(messageIn(u"c9"_s, u"ann"_s, 1'700'000'010));
    stand.clock.advance(2000);
    testing::spinUntil([] { return false; }, 50);
    EXPECT_EQ(listRequests(), 2);

    // A group chat's id never starts a refresh either.
    service->setGroupChatTest([](const QString& id) { return id == u"g1"_s; });
    // An id not used before, so the memory of ids missing from a refresh cannot be what stops it;
    // only the group test can.
    service->onNewMessage(messageIn(u"g1"_s, u"ann"_s, 1'700'000'011));
    stand.clock.advance(2000);
    EXPECT_EQ(listRequests(), 2);
}

TEST_F(DirectMessagesServiceTest, UnreadFollowsWhoWroteAndWhatIsOnScreen) {
    stand.directChat(u"d1"_s, u"ann"_s);
    stand.directChat(u"d2"_s, u"bo"_s);
    testing::await(service->load(u"me"_s));

    service->onNewMessage(messageIn(u"d1"_s, u"me"_s, 1'700'000'100));
    EXPECT_FALSE(unread(u"d1"_s));
    // With viewing set the message counts as read on arrival, yet it still moves its chat to the
    // top.
    service->onNewMessage(messageIn(u"d2"_s, u"bo"_s, 1'700'000'200, true));
    EXPECT_FALSE(unread(u"d2"_s));
    EXPECT_EQ(ids(service->chats()), (QStringList{u"d2"_s, u"d1"_s}));
    service->onNewMessage(messageIn(u"d1"_s, u"ann"_s, 1'700'000'300));
    EXPECT_TRUE(unread(u"d1"_s));
    EXPECT_EQ(service->unreadCount(), 1);
    EXPECT_EQ(service->byId(u"d1"_s)->direct->lastMessage->createdAt.toSecsSinceEpoch(), 1'700'000'300);

    // Read here; the service still says unread for a message not newer than the mark: it stays read.
    service->markRead(u"d1"_s);
    EXPECT_EQ(service->unreadCount(), 0);
    // The service now holds the same messages with the same times as the local read marks. The
    // mark of d1 comes from markRead(), that of d2 from the message received while viewing.
    stand.message(u"d1"_s, u"m-1700000300"_s, u"ann"_s, 1'700'000'300);
    stand.message(u"d2"_s, u"m-1700000200"_s, u"bo"_s, 1'700'000'200);
    for (const QString& id : {u"d1"_s, u"d2"_s}) {
        stand.service.state<fake::ChatsState>().chats[id][u"direct"_s] = QJsonObject{{"unread", true}};
    }
    testing::await(service->refreshNow());
    EXPECT_FALSE(unread(u"d1"_s));
    EXPECT_FALSE(unread(u"d2"_s));

    // A newer message on the service is unread again.
    stand.message(u"d1"_s, u"m-late"_s, u"ann"_s, 1'700'000'400);
    // The new message is 100 seconds past the mark of d1, so the mark no longer covers it and the
    // service's unread flag is accepted.
    testing::await(service->refreshNow());
    EXPECT_TRUE(unread(u"d1"_s));
}

// Without a last message there is no message time to compare a read mark with, so clearing the
// flag must not depend on one.
TEST_F(DirectMessagesServiceTest, MarkReadWithoutALastMessageStillClearsUnread) {
    stand.directChat(u"d1"_s, u"ann"_s);
    QJsonObject row = stand.service.state<fake::ChatsState>().chats[u"d1"_s];
    row[u"direct"_s] = QJsonObject{{"unread", true}};
    stand.service.script(u"GET"_s, list,
                         {Step::respond(Reply::json(QJsonObject{{"chats", QJsonArray{row}}}))});
    testing::await(service->load(u"me"_s));
    ASSERT_TRUE(unread(u"d1"_s));
    service->markRead(u"d1"_s);
    EXPECT_FALSE(unread(u"d1"_s));
}

TEST_F(DirectMessagesServiceTest, MutedChatsAreListedButNotCountedAndBlockedPeopleAreHidden) {
    stand.directChat(u"d1"_s, u"ann"_s);
    stand.directChat(u"d2"_s, u"bo"_s);
    stand.directChat(u"d3"_s, u"cy"_s);
    testing::await(service->load(u"me"_s));
    // Each message comes from the chat's own partner, since one from "me" would not count as
    // unread. Each also moves its chat to the top, which leaves the order d3, d2, d1.
    for (const QString& chat : {u"d1"_s, u"d2"_s, u"d3"_s}) {
        service->onNewMessage(messageIn(chat,
                                        chat == u"d1"_s   ? u"ann"_s
                                        : chat == u"d2"_s ? u"bo"_s
                                                          : u"cy"_s,
                                        1'700'000'500));
    }
    EXPECT_EQ(service->unreadCount(), 3);
    // Created after the messages, so it records just the two later changes: 3 to 2 by muting and 2
    // to 1 by blocking.
    QSignalSpy counts(service.get(), &DirectMessagesService::unreadCountChanged);
    service->setMuteTest([](const QString& id) { return id == u"d2"_s; });
    // setMuteTest() only stores the function, so the count stays at 3 until recount() runs.
    // setBlocked() below recounts by itself.
    service->recount();
    EXPECT_EQ(service->unreadCount(), 2);
    service->setBlocked({u"cy"_s});
    EXPECT_EQ(service->unreadCount(), 1);
    // Dropping the first of d3, d2, d1 leaves d2 and d1: the blocked person's chat is gone, while
    // the muted one stays listed.
    EXPECT_EQ(ids(service->visible()), (QStringList{u"d3"_s, u"d2"_s, u"d1"_s}).mid(1));
    EXPECT_TRUE(service->byId(u"d3"_s).has_value());
    EXPECT_EQ(counts.count(), 2);
}

TEST_F(DirectMessagesServiceTest, AFailedHideBringsOnlyThatChatBack) {
    // The differing times fix the starting order, with the newer d1 before d2.
    stand.directChat(u"d1"_s, u"ann"_s, 1'700'000'000);
    stand.directChat(u"d2"_s, u"bo"_s, 1'600'000'000);
    testing::await(service->load(u"me"_s));
    ASSERT_EQ(ids(service->visible()), (QStringList{u"d1"_s, u"d2"_s}));
    QStringList forgotten;
    service->setForgetHook([&](const QString& id) { forgotten.append(id); });

    stand.service.script(u"PUT"_s, fake::base::chat + u"/chats/<id>/hide"_s,
                         {Step::status(500).heldBy(u"hide"_s)});
    std::exception_ptr failure;
    bool done = false;
    // The coroutine reaches its captures through the lambda object, so `run` has to stay alive
    // until the task finishes. It catches the exception itself, so that `done` is set on failure
    // as well as on success.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await service->hide(u"d1"_s);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    // A QCoro task starts running when called and continues to its first suspension. The chat must
    // therefore be gone by the next line, before the event loop has turned and before the service
    // has answered.
    auto task = run();
    EXPECT_EQ(ids(service->visible()), QStringList{u"d2"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return stand.service.heldCount(u"hide"_s) == 1; }));
    // Arrives while the hide is still waiting. Putting back a copy of the whole list on failure
    // would lose this message, so only d1 may be restored.
    service->onNewMessage(messageIn(u"d2"_s, u"bo"_s, 1'700'000'900));
    stand.service.release(u"hide"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_TRUE(failure);
    // The forget hook belongs to a hide the service has accepted; a refused one must not trigger
    // it.
    EXPECT_TRUE(forgotten.isEmpty());
    // d1 is back, and d2 keeps the message that arrived meanwhile at the top.
    EXPECT_EQ(ids(service->visible()), (QStringList{u"d2"_s, u"d1"_s}));
    EXPECT_TRUE(unread(u"d2"_s));

    testing::await(service->hide(u"d1"_s));
    EXPECT_EQ(forgotten, QStringList{u"d1"_s});
    EXPECT_EQ(ids(service->visible()), QStringList{u"d2"_s});
    // A new message brings a hidden chat back.
    service->onNewMessage(messageIn(u"d1"_s, u"ann"_s, 1'700'001'000));
    EXPECT_EQ(ids(service->visible()), (QStringList{u"d1"_s, u"d2"_s}));
}

TEST_F(DirectMessagesServiceTest, OpeningKeepsAListedChatAndRefusesStrangers) {
    stand.directChat(u"d1"_s, u"ann"_s, 1'700'000'000);
    stand.directChat(u"d2"_s, u"bo"_s, 1'600'000'000);
    testing::await(service->load(u"me"_s));
    service->onNewMessage(messageIn(u"d2"_s, u"bo"_s, 1'700'000'500));
    service->onNewMessage(messageIn(u"d1"_s, u"ann"_s, 1'700'000'600));
    service->markCannotMessage(u"d2"_s);
    ASSERT_EQ(ids(service->chats()), (QStringList{u"d1"_s, u"d2"_s}));

    // The result joins two sources: the unread flag and last message are kept from the local
    // entry, while canMessage becomes true again from the answer, undoing markCannotMessage().
    const Chat opened = testing::await(service->open(u"bo"_s, u"friends"_s));
    EXPECT_EQ(opened.id, u"d2"_s);
    EXPECT_EQ(ids(service->chats()), (QStringList{u"d2"_s, u"d1"_s}));
    EXPECT_TRUE(opened.direct->unread);
    EXPECT_TRUE(opened.direct->canMessage);
    EXPECT_EQ(opened.direct->lastMessage->messageId, u"m-1700000500"_s);

    // Someone new who is a friend: a new chat first in the list.
    stand.person(u"dee"_s, u"dee"_s);
    stand.befriend(u"me"_s, u"dee"_s);
    const Chat created = testing::await(service->open(u"dee"_s, u"messages"_s));
    EXPECT_EQ(service->chats().first().id, created.id);
    EXPECT_EQ(created.kind, ChatKind::direct);

    stand.person(u"eve"_s, u"eve"_s);
    EXPECT_TRUE(testing::failsWith<DirectMessageNotFriends>(service->open(u"eve"_s, u"profile"_s)));
    // The three are d1, d2 and the new chat with dee; the refused opening added nothing.
    EXPECT_EQ(service->chats().size(), 3);
}

TEST_F(DirectMessagesServiceTest, TheKeptListShowsBeforeTheNetworkOnTheNextStart) {
    stand.directChat(u"d1"_s, u"ann"_s);
    testing::await(service->load(u"me"_s));
    service->onNewMessage(messageIn(u"d1"_s, u"ann"_s, 1'700'000'700));
    const Chat before = *service->byId(u"d1"_s);
    // The constructor finds the last signed-in user under this key. The test sets it by hand,
    // because the kept list can only be looked up once the user is known.
    preferences->setString(u"cached_user_id"_s, u"me"_s);

    // Nothing is loaded and the event loop does not turn before the checks, so what this service
    // shows can only come from preferences. That is also why loaded() is still false.
    const std::unique_ptr<DirectMessagesService> next = make();
    ASSERT_EQ(next->chats().size(), 1);
    EXPECT_FALSE(next->loaded());
    EXPECT_EQ(next->chats().first().direct, before.direct);
    EXPECT_EQ(next->chats().first().updatedAt, before.updatedAt);
    EXPECT_EQ(next->unreadCount(), 1);

    // An unreadable kept list counts as empty.
    preferences->setString(DirectMessagesService::cacheKey(u"me"_s), u"{broken"_s);
    EXPECT_TRUE(make()->chats().isEmpty());

    service->reset();
    EXPECT_TRUE(service->chats().isEmpty());
    EXPECT_FALSE(service->loaded());
    // With no user signed in, a refresh completes without an error and leaves the list empty.
    testing::await(service->refreshNow());
    EXPECT_TRUE(service->chats().isEmpty());
}

TEST(DirectPreviewTest, IsSingleSpacedAndCutAt120Clusters) {
    QString text;
    // Every pass adds five characters that shrink to "ab ", so 300 become 180. The text is thus
    // still over the limit after its spaces are joined, and is cut to 119 characters plus the
    // ellipsis.
    for (int i = 0; i < 60; ++i) {
        text += u"ab \n\t"_s;
    }
    text += QString(150, u'x');  // 300 characters and more, mixed spaces and line breaks
    const QString preview = DirectMessagesService::previewOf(text);
    EXPECT_EQ(preview.size(), 120);
    EXPECT_TRUE(preview.endsWith(QChar(0x2026)));
    EXPECT_FALSE(preview.contains(u'\n'));
    EXPECT_FALSE(preview.contains(u"  "_s));
    EXPECT_TRUE(preview.startsWith(u"ab ab ab"_s));

    EXPECT_EQ(DirectMessagesService::previewOf(u"  one\n\ntwo  "_s), u"one two"_s);
    // Exactly 120 is still within the limit, so the text comes back whole and without an ellipsis.
    const QString exactly(120, u'y');
    EXPECT_EQ(DirectMessagesService::previewOf(exactly), exactly);
    // Clusters, not code units: 121 flags are cut after 119 flags.
    QString flags;
    for (int i = 0; i < 121; ++i) {
        flags += u"🇫🇷"_s;
    }
    // One flag is a single cluster made of two code points, each a surrogate pair, so it takes 4
    // UTF-16 units. The 119 kept flags are 476 units; a cut by units would end after about 30
    // flags.
    const QString cut = DirectMessagesService::previewOf(flags);
    EXPECT_EQ(cut, flags.left(119 * 4) + QChar(0x2026));
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST_F(DirectMessagesServiceTest, TheChatsTabCountsVisibleUnmutedUnreadDirectChats) {
    stand.directChat(u"d1"_s, u"ann"_s);
    stand.directChat(u"d2"_s, u"bo"_s);
    stand.directChat(u"d3"_s, u"cy"_s);
    testing::await(service->load(u"me"_s));
    // The wiring is shared beyond this fixture, so the test undoes it at the end, before the
    // service it points to is destroyed. The other sources are null, so the counts come from
    // direct chats alone.
    UnreadSources::wire({nullptr, nullptr, nullptr, service.get(), nullptr});
    int changes = 0;
    QObject::connect(&chatsTabCountListenable(), &UnreadSources::changed, service.get(), [&] { ++changes; });
    service->onNewMessage(messageIn(u"d1"_s, u"ann"_s, 1'700'000'100));
    service->onNewMessage(messageIn(u"d2"_s, u"bo"_s, 1'700'000'200));
    service->onNewMessage(messageIn(u"d3"_s, u"cy"_s, 1'700'000'300));
    // Only the fact of a change is checked, since how many signals a message causes is not part of
    // the rule.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(chatsTabCount(), 3);
    service->setMuteTest([](const QString& id) { return id == u"d2"_s; });
    service->recount();
    EXPECT_EQ(chatsTabCount(), 2);
    // Muting does not matter for the unread ids; hiding does.
    EXPECT_EQ(unreadChatIds(), (QSet<QString>{u"d1"_s, u"d2"_s, u"d3"_s}));
    stand.service.script(u"PUT"_s, fake::base::chat + u"/chats/<id>/hide"_s,
                         {Step::respond(Reply::json(QJsonObject{}))});
    testing::await(service->hide(u"d3"_s));
    EXPECT_EQ(unreadChatIds(), (QSet<QString>{u"d1"_s, u"d2"_s}));
    // Of the three unread chats, d2 is muted and d3 hidden, which leaves d1.
    EXPECT_EQ(chatsTabCount(), 1);
    UnreadSources::wire({});
}

TEST(DirectInfoTest, LastMessageWritesWhatIsSetAndCopiesKeepMembers) {
    DirectLastMessage m;
    m.messageId = u"m1"_s;
    m.userId = u"u1"_s;
    m.preview = u"hi"_s;
    m.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Fields that are not set are left out of the object rather than written as false or null, and
    // the time is written in whole seconds.
    EXPECT_EQ(
        m.toJson(),
        (QJsonObject{
            {"message_id", "m1"}, {"user_id", "u1"}, {"preview", "hi"}, {"created_at", 1'700'000'000}}));
    m.deleted = true;
    m.attachment = u"gif"_s;
    m.characterName = u"Mira"_s;
    EXPECT_EQ(DirectLastMessage::fromJson(m.toJson()), m);

    DirectInfo info;
    info.members = {ChatMember{u"me"_s, u"Me"_s, {}}, ChatMember{u"u1"_s, u"Ann"_s, {}}};
    info.lastMessage = m;
    // The arguments are unread, canMessage and hidden, in that order. The last message is not
    // passed, so it is kept along with the members.
    const DirectInfo copy = info.copyWith(true, false, true);
    EXPECT_EQ(copy.members, info.members);
    EXPECT_TRUE(copy.unread);
    EXPECT_FALSE(copy.canMessage);
    EXPECT_TRUE(copy.hidden);
    EXPECT_EQ(copy.lastMessage, m);
    // An argument of nullopt keeps the old value, so clearing the last message needs a different
    // one: a given value that is itself an empty optional.
    EXPECT_EQ(info.copyWith(std::nullopt, std::nullopt, std::nullopt, std::optional<DirectLastMessage>{})
                  .lastMessage,
              std::nullopt);
}

}  // namespace
}  // namespace zt
