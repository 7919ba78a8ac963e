// The services over the chat interface's client against the stand-in: incoming join requests through
// the chat service's join-requests door (the list of all requests, the per-chat reads when that route
// is missing, a decline and a refused approval), the settings sync hearing a change over the socket,
// and chat activity built from the chat service.

#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service_join_requests_api.h"
#include "core/services/chat_settings_sync.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/activity/chat_activity.h"
#include "features/chat/data/models/chat_model.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "testing/fake_service/chat_extras_state.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class ChatServicesIITest : public testing::ChatServiceFixture {
protected:
    void addJoinRequest(const QString& chatId, const QString& userId, qint64 createdAt) {
        world().joinRequests.append(QJsonObject{{"chat_id"_L1, chatId},
                                                {"invited_user_id"_L1, userId},
                                                {"invited_username"_L1, QString(userId + u" name"_s)},
                                                {"inviter_user_id"_L1, userId},
                                                {"status"_L1, u"pending"_s},
                                                {"created_at"_L1, createdAt}});
    }
    // Keeps the service's own order, so comparing the result checks sorting as well as content. A
    // request of a chat other than a_ is labelled B, which holds while a test seeds two chats at
    // most.
    QStringList keys(const IncomingJoinRequestsService& service) const {
        QStringList list;
        for (const JoinRequest& r : service.requests()) {
            list.append(r.chatId == a_ ? u"A#"_s + r.invitedUserId : u"B#"_s + r.invitedUserId);
        }
        return list;
    }

    QString a_;
    QString b_;
};

TEST_F(ChatServicesIITest, JoinRequestsThroughTheChatService) {
    a_ = newChat(u"A"_s);
    b_ = newChat(u"B"_s);
    // The times differ so that the order is certain: u2 at ...200 is expected before u1 at ...100,
    // newest first.
    addJoinRequest(a_, u"u1"_s, 1'700'000'100);
    addJoinRequest(b_, u"u2"_s, 1'700'000'200);
    IncomingJoinRequestsService service(std::make_unique<ChatServiceJoinRequestsApi>(*chats_));
    service.setOwnedChatsProvider([this] { return QStringList{a_, b_}; });

    testing::await(service.refresh());
    EXPECT_EQ(keys(service), (QStringList{u"B#u2"_s, u"A#u1"_s}));

    world().incomingJoinRequests = false;  // the route answers 404: each owned chat is read
    // Added after the route is switched off, so finding u3 proves that the second refresh read the
    // chats anew and did not keep the first list.
    addJoinRequest(a_, u"u3"_s, 1'700'000'300);
    testing::await(service.refresh());
    EXPECT_EQ(keys(service), (QStringList{u"A#u3"_s, u"B#u2"_s, u"A#u1"_s}));
    // One read of this chat in the whole test: the first refresh was served by the list of all
    // requests and the second fell back.
    EXPECT_EQ(stub_.log().count(u"GET"_s, chatPath(u"/chats/"_s + a_ + u"/join-requests"_s)), 1);

    // The list is u3, u2, u1 here, so index 2 is the oldest request, A#u1.
    testing::await(service.decline(service.requests().at(2)));
    EXPECT_EQ(keys(service), (QStringList{u"A#u3"_s, u"B#u2"_s}));

    stub_.script(u"PUT"_s, chatPath(u"/chats/<id>/join-requests/<user>/approve"_s), {Step::status(500)});
    // The helper gives the text "no failure" for a task that succeeds, so the 500 must reach the
    // caller as an error.
    EXPECT_NE(testing::failureOf(service.approve(service.requests().at(0))), u"no failure"_s);
    // The refused request stays in the list and can be answered again.
    EXPECT_EQ(keys(service), (QStringList{u"A#u3"_s, u"B#u2"_s}));
}

TEST_F(ChatServicesIITest, ASettingsChangeHeardOnTheSocketRefetchesTheChat) {
    const QString chatId = newChat(u"Tavern"_s);
    dotenv::DotEnv socketEnv;
    socketEnv.loadFromString(u"WEBSOCKET_URL="_s + stub_.wsUrl().toString());
    ConnectivityService connectivity(std::make_unique<testing::FakeReachabilitySource>());
    testing::await(connectivity.initialize());
    WebSocketService socket(tokens_, connectivity, nullptr, nullptr,
                            WebSocketService::Options{&clock_, &socketEnv, {}});
    testing::await(socket.connect());
    ASSERT_EQ(socket.currentStatus(), WebSocketStatus::connected);

    // Declared before the sync, whose callback holds a reference to it, so it is destroyed after
    // the sync.
    QStringList applied;
    ChatService* chats = chats_.get();
    ChatSettingsSync sync(
        socket,
        [chats](QString id) -> QCoro::Task<Chat> {
            // The id is a by-value parameter and so lives in the coroutine's frame across this
            // suspension.
            const QJsonObject row = co_await chats->getChat(id);
            co_return ChatModel::fromJson(row);
        },
        [&chatId](const QString& id) { return id == chatId; },
        [&applied](const Chat& chat) { applied.append(chat.title); }, &clock_);
    sync.start();
    ChatUpdate update;
    update.title = u"Inn"_s;
    testing::await(chats_->updateChat(chatId, update));
    // The change must be pending before the clock moves; time advanced earlier would not count
    // towards its debounce.
    ASSERT_TRUE(testing::spinUntil([&] { return sync.pendingCount() == 1; }));
    clock_.advance(ChatSettingsSync::kDebounceMs);
    ASSERT_TRUE(testing::spinUntil([&] { return !applied.isEmpty(); }));
    EXPECT_EQ(applied, QStringList{u"Inn"_s});
    socket.disconnect();
}

TEST_F(ChatServicesIITest, TheChatRowsCarryTheirPinArchiveAndMute) {
    const QString chatId = newChat(u"Tavern"_s);
    const QString base = stub_.url(fake::base::chat).toString();
    HttpChatPlacesApi places(*http_, base);
    HttpChatMuteApi mutes(*http_, base);
    // Pin and mute are written through their own clients, then read back from the chat row the
    // chat service fetches.
    const std::optional<QDateTime> pinned = testing::await(places.pin(chatId));
    testing::await(mutes.mute(chatId, MuteDuration::week));
    const Chat chat = ChatModel::fromJson(testing::await(chats_->getChat(chatId)));
    EXPECT_EQ(chat.pinnedAt, pinned);
    EXPECT_TRUE(chat.mutedUntil);
    // The untouched field stays empty, which shows the three are not mixed up in parsing.
    EXPECT_FALSE(chat.archivedAt);
}

TEST_F(ChatServicesIITest, ActivityUsesTheChatServicesAddress) {
    const auto activity = ChatActivityService::of(*chats_);
    // The author is stored under "user:u1" while the call below passes the bare "u1", so the
    // prefix has to be added on the way.
    stub_.state<fake::ChatExtrasState>().lastMessages[u"c1"_s][u"user:u1"_s] = u"m1"_s;
    EXPECT_EQ(testing::await(activity->lastMessageId(u"c1"_s, ChatAuthor{u"u1"_s, u"Una"_s, false})),
              u"m1"_s);
}

}  // namespace
}  // namespace zt
