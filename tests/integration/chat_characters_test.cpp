// A chat's characters against the stand-in: the repository falls back to the cached list when the
// service is out of reach and fails without one, passes a moderation refusal unchanged and wraps other
// write failures; the holder over the real socket reloads on the stand-in's character changes of its chat,
// not on an "edited" one; and a scripted refusal of "joinChat" answers an error and joins nobody.

#include <gtest/gtest.h>

#include "core/models/websocket_response.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chat_room_state.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class ChatCharactersTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        // The address has to be in env_ before the socket is built, because the options carry only
        // a pointer to env_.
        env_.loadFromString(u"WEBSOCKET_URL="_s + stub_.wsUrl().toString());
        testing::await(connectivity_.initialize());
        WebSocketService::Options options;
        options.env = &env_;
        socket_ = std::make_unique<WebSocketService>(tokens_, connectivity_, nullptr, nullptr, options);
        repository_ = std::make_unique<ChatCharactersRepositoryImpl>(*chats_, store_);
        chatId_ = newChat();
    }
    QString charactersPath() const { return chatPath(u"/chats/"_s + chatId_ + u"/characters"_s); }
    // Counts GETs for this test's chat only. The log keeps growing, so a test compares two counts
    // rather than expecting an absolute number.
    qsizetype charactersReads() { return stub_.log().requests(u"GET"_s, charactersPath()).size(); }

    dotenv::DotEnv env_;
    ConnectivityService connectivity_{std::make_unique<testing::FakeReachabilitySource>()};
    std::unique_ptr<WebSocketService> socket_;
    SqliteChatCharacterStore store_{db_};
    std::unique_ptr<ChatCharactersRepositoryImpl> repository_;
    QString chatId_;
};

TEST_F(ChatCharactersTest, ReadsFallBackToTheCacheAndWritesWrapTheirFailures) {
    testing::await(repository_->addCharactersToChat(chatId_, {u"ch1"_s, u"ch2"_s}));
    EXPECT_EQ(testing::await(repository_->getChatCharacters(chatId_)).size(), 2);
    // The offline half depends on the stored copy, so this waits on the store itself rather than
    // trusting that a finished read has already filled it.
    ASSERT_TRUE(testing::spinUntil([&] { return testing::await(store_.load(chatId_)).size() == 2; }));

    // The <id> pattern drops the list read of any chat, so the two reads below meet the same
    // failure and differ only in whether a cached list exists.
    stub_.scriptAlways(u"GET"_s, chatPath(u"/chats/<id>/characters"_s), Step::drop());
    const QList<ChatCharacter> offline = testing::await(repository_->getChatCharacters(chatId_));
    EXPECT_EQ(offline.size(), 2);
    EXPECT_EQ(offline[0].characterId, u"ch1"_s);
    // This chat was never read, so nothing is cached for it and the failure must surface.
    // failureOf puts the kind of failure before the bar and its message after it.
    const QString uncached = testing::failureOf(repository_->getChatCharacters(u"elsewhere"_s));
    EXPECT_TRUE(uncached.startsWith(u"Exception|Failed to get chat characters: "_s))
        << uncached.toStdString();

    EXPECT_TRUE(testing::failureOf(repository_->addCharactersToChat(chatId_, {u"forbidden"_s}))
                    .startsWith(u"Refusal|"_s));
    stub_.scriptAlways(u"DELETE"_s, chatPath(u"/chats/<id>/characters"_s),
                       Step::status(500, QJsonObject{{"error"_L1, u"boom"_s}}));
    const QString removal = testing::failureOf(repository_->removeCharactersFromChat(chatId_, {u"ch1"_s}));
    EXPECT_TRUE(removal.startsWith(u"Exception|Failed to remove characters from chat: "_s))
        << removal.toStdString();
}

TEST_F(ChatCharactersTest, TheHolderReloadsOnCharacterChangesOfItsChatButNotOnEdits) {
    testing::await(socket_->connect());
    ASSERT_EQ(socket_->currentStatus(), WebSocketStatus::connected);
    WebSocketChatRoom room(*socket_);
    CharacterSelectionStorageService speakers(prefs_.preferences);
    CharacterSelectionRepositoryImpl selection(speakers);
    ChatCharactersBloc bloc(*repository_, selection, room);
    // Waiting for the first load to succeed while the chat is still empty means the single
    // character seen later can only come from a reload.
    bloc.add(ChatCharactersLoadRequested{chatId_, false});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc.state().status == ChatCharactersStatus::success; }));

    // Added through the service (by anyone): the stand-in announces it and the holder reads the list again.
    testing::await(chats_->addCharactersToChat(chatId_, {u"ch1"_s}));
    ASSERT_TRUE(testing::spinUntil([&] { return bloc.state().characters.size() == 1; }));
    // The baseline is taken once the reload has landed, so that read is not counted again below.
    const qsizetype reads = charactersReads();

    // The two announcements that must be ignored go first. Had either caused a reload, the total
    // after the third would be above reads + 1.
    fake::announceCharacterChanged(stub_, chatId_, u"edited"_s, {u"ch1"_s}, u"bob"_s);
    fake::announceCharacterChanged(stub_, u"another chat"_s, u"added"_s, {u"ch9"_s}, u"bob"_s);
    fake::announceCharacterChanged(stub_, chatId_, u"removed"_s, {u"ch1"_s}, u"bob"_s);
    // The holder reads the list again instead of applying the event, so the list it will receive
    // is emptied before the wait begins.
    world().characters[chatId_] = QJsonArray{};
    ASSERT_TRUE(testing::spinUntil([&] { return bloc.state().characters.isEmpty(); }));
    EXPECT_EQ(charactersReads(), reads + 1);
    bloc.close();
}

TEST_F(ChatCharactersTest, AScriptedJoinRefusalAnswersAnErrorAndJoinsNobody) {
    testing::await(socket_->connect());
    // One refusal is stored for this chat, so the first join uses it up and the second goes
    // through.
    stub_.state<fake::ChatRoomState>().joinRefusals[chatId_] = 1;
    QList<WebSocketResponsePtr> heard;
    QObject::connect(socket_.get(), &WebSocketService::responses,
                     [&heard](const WebSocketResponsePtr& r) { heard.append(r); });
    // Scans everything heard so far, so it serves both as the check that no join was confirmed and
    // as the condition for the final wait.
    auto joined = [&] {
        for (const WebSocketResponsePtr& r : heard) {
            if (r->action == "joinedChat"_L1) {
                return true;
            }
        }
        return false;
    };
    testing::await(socket_->joinChat(chatId_));
    ASSERT_TRUE(testing::spinUntil([&] { return !heard.isEmpty(); }));
    // The first response heard must be the error itself; as gives null for another type, which the
    // assertion stops on before the fields are read.
    const auto* refusal = heard.first()->as<ErrorResponse>();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->error, u"You are not a member of this chat"_s);
    EXPECT_EQ(refusal->chatId, chatId_);
    EXPECT_FALSE(joined());
    EXPECT_EQ(stub_.state<fake::RealtimeState>().members[chatId_].size(), 0u);

    testing::await(socket_->joinChat(chatId_));  // the refusal was for once
    EXPECT_TRUE(testing::spinUntil(joined));
}

}  // namespace
}  // namespace zt
