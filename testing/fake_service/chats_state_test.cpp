// The stand-in's chats last in a state folder: what users made comes back in the next run; the test
// knobs start from their defaults again.

#include "testing/fake_service/chats_state.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "testing/fake_service/fake_service.h"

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

}  // namespace
}  // namespace zt::fake
