// The stand-in's chats last in a state folder: what users made comes back in the next run; the test
// knobs start from their defaults again. A chat made or joined lists its people under their usernames.

#include "testing/fake_service/chats_state.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"

namespace zt::fake {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ChatsStateTest, WhatUsersMadeOutlivesTheRun) {
    QTemporaryDir dir;
    const QJsonObject row{{"chat_id"_L1, u"chat_4"_s}, {"title"_L1, u"Inn"_s}, {"created_by"_L1, u"ann"_s}};
    {
        FakeService first;
        ASSERT_EQ(first.openStateFolder(dir.path()), StateStore::Opened::empty);
        ChatsState& state = first.state<ChatsState>();
        state.chats[u"chat_4"_s] = row;
        state.characters[u"chat_4"_s] = QJsonArray{QJsonObject{{"character_id"_L1, u"c1"_s}}};
        state.invitations.append(QJsonObject{{"invitation_id"_L1, u"inv_2"_s}});
        state.joinRequests.append(QJsonObject{{"chat_id"_L1, u"chat_4"_s}, {"invited_user_id"_L1, u"bo"_s}});
        state.blocked[u"chat_4"_s] = QStringList{u"eve"_s};
        state.readReceipts[u"chat_4"_s] = QJsonObject{{"ann"_L1, 5}};
        state.reactionChanges[u"chat_4"_s] = QJsonArray{QJsonObject{{"at"_L1, 9}}};
        state.games[u"chat_4"_s] = QJsonArray{QJsonObject{{"id"_L1, 1}}};
        state.byRequestId[u"req"_s] = u"chat_4"_s;
        state.slots.insert("used"_L1, 2);
        state.credits = 321;
        state.nextId = 5;
        state.featuresStatus = 404;
        first.stateChanged();
    }
    FakeService second;
    ASSERT_EQ(second.openStateFolder(dir.path()), StateStore::Opened::loaded);
    const ChatsState& state = second.state<ChatsState>();
    EXPECT_EQ(state.chats.at(u"chat_4"_s), row);
    EXPECT_EQ(state.characters.at(u"chat_4"_s).size(), 1);
    EXPECT_EQ(state.invitations.size(), 1);
    EXPECT_EQ(state.joinRequests.size(), 1);
    EXPECT_EQ(state.blocked.at(u"chat_4"_s), QStringList{u"eve"_s});
    EXPECT_EQ(state.readReceipts.at(u"chat_4"_s).value("ann"_L1).toInt(), 5);
    EXPECT_EQ(state.reactionChanges.at(u"chat_4"_s).size(), 1);
    EXPECT_EQ(state.games.at(u"chat_4"_s).size(), 1);
    EXPECT_EQ(state.byRequestId.at(u"req"_s), u"chat_4"_s);
    EXPECT_EQ(state.slots.value("used"_L1).toInt(), 2);
    EXPECT_EQ(state.credits, 321);
    EXPECT_EQ(state.nextId, 5) << "new chats do not take an old id";
    EXPECT_EQ(state.featuresStatus, 200) << "a test knob";
}

// A chat made while the service runs lists its owner, and everyone who joins, by username: clients
// show a participant's username (in the participants list, on a game's seats), and read an id as no
// name at all ("Unknown User").
TEST(ChatsStateTest, PeopleOfANewChatAreListedUnderTheirUsernames) {
    FakeService service;
    service.state<ProfilesState>().byUserId[u"u-1"_s] =
        QJsonObject{{"user_id"_L1, u"u-1"_s}, {"username"_L1, u"ann"_s}};
    QJsonObject chat = chats::newChat(service, u"u-1"_s, u"Inn"_s);
    chats::addMember(service, chat, u"u-2"_s);  // no profile: the id stands in
    const QJsonArray people = chat.value("participants"_L1).toArray();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].toObject().value("username"_L1).toString(), u"ann"_s);
    EXPECT_EQ(people[0].toObject().value("role"_L1).toString(), u"owner"_s);
    EXPECT_EQ(people[1].toObject().value("username"_L1).toString(), u"u-2"_s);
}

}  // namespace
}  // namespace zt::fake
