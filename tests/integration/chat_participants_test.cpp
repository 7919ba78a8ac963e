// The chat participants holder against the stand-in's chat: active members only, blocked users from
// their details or, without details (scripted, and the stand-in's own answer), from their ids (a blank name
// shows the id), a lost connection during a load that keeps the lists without an error text while another
// failure words one, and kick and block that read the chat again or answer their refusal.

#include <QJsonArray>

#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "testing/fake_service/chat_room_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;
using S = ChatParticipantsStatus;

QStringList idsOf(const QList<ChatParticipant>& people) {
    QStringList ids;
    for (const ChatParticipant& p : people) {
        ids.append(p.userId + u":"_s + p.username + u":"_s + p.role);
    }
    return ids;
}

class ChatParticipantsTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        chatId_ = newChat();
        QJsonObject& row = world().chats[chatId_];
        fake::chats::addMember(row, u"bob"_s, 10);
        fake::chats::addMember(row, u"carol"_s, 11);
        // The array and its objects are copies, so each change has to be written back: the object
        // into the array, and the array into the row after the loop. Otherwise carol would stay
        // active.
        QJsonArray people = row.value("participants"_L1).toArray();
        for (int i = 0; i < people.size(); ++i) {
            QJsonObject p = people[i].toObject();
            if (p.value("user_id"_L1).toString() == u"carol"_s) {
                p.insert("is_active"_L1, false);
                people[i] = p;
            }
        }
        // An entry with a name but no user id cannot be addressed by a kick or block, so a load
        // has to leave it out.
        people.append(QJsonObject{{"username"_L1, u"no id"_s}});
        row.insert("participants"_L1, people);
        world().blocked[chatId_] = QStringList{u"dave"_s};
        cubit_ = std::make_unique<ChatParticipantsCubit>(chatId_, *chats_);
    }
    QString chatRoute() const { return chatPath(u"/chats/<id>"_s); }

    QString chatId_;
    std::unique_ptr<ChatParticipantsCubit> cubit_;
};

TEST_F(ChatParticipantsTest, ALoadListsActiveMembersWithAnIdAndTheBlockedUsers) {
    testing::await(cubit_->loadParticipants());
    const ChatParticipantsState& s = cubit_->state();
    EXPECT_EQ(s.status, S::loaded);
    // Owner and bob remain; carol is inactive and the last entry has no id. The blocked user comes
    // in a list of its own with the role "blocked".
    EXPECT_EQ(idsOf(s.participants), (QStringList{u"owner:owner:owner"_s, u"bob:bob:participant"_s}));
    EXPECT_EQ(idsOf(s.blockedUsers), QStringList{u"dave:dave:blocked"_s});
    EXPECT_FALSE(s.errorMessage.has_value());
}

TEST_F(ChatParticipantsTest, BlockedUsersComeFromTheirDetailsElseFromTheirIds) {
    struct Case {
        const char* name;
        QJsonObject chat;
        QStringList blocked;
    } cases[] = {
        {"details, a blank name shows the id",
         QJsonObject{{"blocked_user_details"_L1,
                      QJsonArray{QJsonObject{{"user_id"_L1, u"u1"_s}, {"username"_L1, u"  "_s}},
                                 QJsonObject{{"user_id"_L1, u"u2"_s}, {"username"_L1, u"Mia"_s}},
                                 QJsonObject{{"username"_L1, u"no id"_s}}}},
                     {"blocked_users"_L1, QJsonArray{u"ignored"_s}}},
         {u"u1:u1:blocked"_s, u"u2:Mia:blocked"_s}},
        {"ids only",
         QJsonObject{{"blocked_user_details"_L1, QJsonArray{}}, {"blocked_users"_L1, QJsonArray{u"x"_s, 7}}},
         {u"x:x:blocked"_s, u"7:7:blocked"_s}},
        {"neither", QJsonObject{{"participants"_L1, QJsonValue::Null}}, {}},
    };
    // Filled details win, so the id "ignored" does not appear, and an entry without an id is
    // dropped. An empty details array falls back to the ids, where the number 7 becomes the text
    // "7". A null participants value gives empty lists, not an error.
    for (const Case& c : cases) {
        const ChatPeopleLists lists = chatPeopleFrom(c.chat);
        EXPECT_EQ(idsOf(lists.blockedUsers), c.blocked) << c.name;
        EXPECT_TRUE(lists.participants.isEmpty()) << c.name;
    }
    // The same through the service: a chat answered with ids only.
    stub_.script(u"GET"_s, chatRoute(),
                 {Step::respond(fake::Reply::json(
                     QJsonObject{{"chat_id"_L1, chatId_}, {"blocked_users"_L1, QJsonArray{u"eve"_s}}}))});
    testing::await(cubit_->loadParticipants());
    EXPECT_EQ(idsOf(cubit_->state().blockedUsers), QStringList{u"eve:eve:blocked"_s});
    // And the stand-in's own answer without details.
    stub_.clearScripts();
    stub_.state<fake::ChatRoomState>().blockedUserDetails = false;
    // Looks at the raw answer first, to make sure that the details are really gone and the load
    // below depends on the ids.
    const QJsonObject answer = testing::await(chats_->getChat(chatId_));
    EXPECT_FALSE(answer.contains("blocked_user_details"_L1));
    EXPECT_EQ(answer.value("blocked_users"_L1).toArray(), QJsonArray{u"dave"_s});
    testing::await(cubit_->loadParticipants());
    EXPECT_EQ(idsOf(cubit_->state().blockedUsers), QStringList{u"dave:dave:blocked"_s});
}

TEST_F(ChatParticipantsTest, ALostConnectionKeepsTheListsWhileOtherFailuresAreWorded) {
    testing::await(cubit_->loadParticipants());
    // A copy, not a reference, because state() will change and the two have to be compared
    // afterwards.
    const ChatParticipantsState before = cubit_->state();
    stub_.scriptAlways(u"GET"_s, chatRoute(), Step::drop());
    testing::await(cubit_->loadParticipants());
    EXPECT_EQ(cubit_->state(), before);  // loaded, the same lists, no error text

    stub_.clearScripts();
    // The dropped connection was scripted for every read, so it had to be cleared before this
    // failure could take its place.
    stub_.scriptAlways(u"GET"_s, chatRoute(), Step::status(500, QJsonObject{{"error"_L1, u"boom"_s}}));
    testing::await(cubit_->loadParticipants());
    EXPECT_EQ(cubit_->state().status, S::error);
    EXPECT_TRUE(cubit_->state().errorMessage.has_value());
    // Even a failure that sets an error text keeps the people from the last good load on screen.
    EXPECT_EQ(idsOf(cubit_->state().participants), idsOf(before.participants));
}

TEST_F(ChatParticipantsTest, KickAndBlockReadTheChatAgainAndARefusalIsAnswered) {
    testing::await(cubit_->loadParticipants());
    QList<bool> busy;
    cubit_->listen([&busy](const ChatParticipantsState& s) { busy.append(s.operationInProgress); });
    EXPECT_EQ(testing::await(cubit_->blockParticipant(u"bob"_s)), std::nullopt);
    // Exactly two states are sent: one when the block begins, and one that clears the flag. The
    // new lists must already be in the second, since no third follows.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(idsOf(cubit_->state().participants), QStringList{u"owner:owner:owner"_s});
    EXPECT_EQ(idsOf(cubit_->state().blockedUsers),
              (QStringList{u"dave:dave:blocked"_s, u"bob:bob:blocked"_s}));

    EXPECT_EQ(testing::await(cubit_->unblockParticipant(u"dave"_s)), std::nullopt);
    EXPECT_EQ(idsOf(cubit_->state().blockedUsers), QStringList{u"bob:bob:blocked"_s});

    tokens_.token = u"bob"_s;  // not the owner: refused with 403
    const std::optional<std::exception_ptr> refused = testing::await(cubit_->kickParticipant(u"owner"_s));
    // The outer optional says that something went wrong, and the pointer inside must hold the
    // actual exception. The holder also words the failure in its state and is no longer busy, so
    // another attempt is possible.
    ASSERT_TRUE(refused && *refused);
    EXPECT_FALSE(cubit_->state().operationInProgress);
    EXPECT_TRUE(cubit_->state().errorMessage.has_value());
}

// A kick or block started while the first load runs: whichever read answers last, the holder ends
// loaded, not busy, with the lists of the newest read.
TEST_F(ChatParticipantsTest, AnOperationDuringTheFirstLoadEndsLoadedWithTheNewestLists) {
    for (const bool loadAnswersFirst : {false, true}) {
        SCOPED_TRACE(loadAnswersFirst ? "the load answers first" : "the operation answers first");
        fake::chats::addMember(world().chats[chatId_], u"bob"_s, 10);  // back for the second round
        // A new holder per round, because the race concerns the first load, while the status is
        // still loading.
        cubit_ = std::make_unique<ChatParticipantsCubit>(chatId_, *chats_);
        stub_.clearScripts();
        // The load's read is held; so is the operation's read when the load is to answer first.
        stub_.script(u"GET"_s, chatRoute(),
                     {Step::hang(u"load"_s), loadAnswersFirst ? Step::hang(u"op"_s) : Step::pass()});
        auto load = testing::start(cubit_->loadParticipants());
        // Steps are used in the order the reads arrive. Waiting until the load's read is held
        // makes sure that it took the first step, which leaves the second for the read after the
        // kick.
        ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"load"_s) == 1; }));
        EXPECT_EQ(cubit_->state().status, S::loading);
        auto kick = testing::start(cubit_->kickParticipant(u"bob"_s));
        if (loadAnswersFirst) {
            ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"op"_s) == 1; }));
            // Here the older read answers while the newer one is still held, so the load ends
            // first and the kick's read must still replace its lists.
            stub_.release(u"load"_s);
            ASSERT_TRUE(testing::spinUntil([&] { return load->done; }));
            stub_.release(u"op"_s);
            ASSERT_TRUE(testing::spinUntil([&] { return kick->done; }));
        } else {
            ASSERT_TRUE(testing::spinUntil([&] { return kick->done; }));
            // Here the older read answers after the kick has finished; its late result must not
            // replace the newer lists or put the status back to loading.
            stub_.release(u"load"_s);
            ASSERT_TRUE(testing::spinUntil([&] { return load->done; }));
        }
        // The first check says that the flow returned a value, the next that this value holds no
        // error.
        ASSERT_TRUE(kick->value);
        EXPECT_FALSE(kick->value->has_value());
        const ChatParticipantsState& s = cubit_->state();
        EXPECT_EQ(s.status, S::loaded);
        EXPECT_FALSE(s.operationInProgress);
        EXPECT_EQ(idsOf(s.participants), QStringList{u"owner:owner:owner"_s});
    }
}

}  // namespace
}  // namespace zt
