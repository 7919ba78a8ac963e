// Incoming join requests over a fake interface: refreshes during a load coalesced into one more
// load, the per-chat reads when the service has no list of all requests, a load that ends after
// sign-out, optimistic answers undone on failure, and the realtime events that refresh.

#include "features/chat/data/services/incoming_join_requests_service.h"

#include <gtest/gtest.h>

#include <QHash>

#include "core/errors/app_exception.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/testing/held_gate.h"
#include "core/services/websocket_service.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::started;

// Builds a request whose creation time is an offset in seconds from a fixed moment; the tests rely
// only on the order of these times.
JoinRequest request(const QString& chatId, const QString& userId, qint64 createdSecond,
                    const QString& status = u"pending"_s) {
    JoinRequest r;
    r.chatId = chatId;
    r.invitedUserId = userId;
    r.status = status;
    r.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + createdSecond);
    return r;
}

// Each call is recorded before it waits at its gate, so a test can see what was asked while the
// answer is held. The flags and the data are read after the gate, so a test may still change them
// while a call waits.
class FakeJoinRequestsApi : public IncomingJoinRequestsApi {
public:
    QCoro::Task<QList<JoinRequest>> incoming() override {
        ++incomingCalls;
        co_await gate.pass();
        if (noIncomingRoute) {
            throw IncomingJoinRequestsUnavailable();
        }
        if (failing) {
            throw Exception(u"offline"_s);
        }
        const QList<JoinRequest> answer = all;  // a copy: GCC 12 moves from a returned member
        co_return answer;
    }
    QCoro::Task<QList<JoinRequest>> forChat(QString chatId) override {
        chatReads.append(chatId);
        co_await gate.pass();
        if (failingChats.contains(chatId)) {
            throw Exception(u"chat "_s + chatId + u" failed"_s);
        }
        QList<JoinRequest> ofChat;
        // Requests of any status are returned; leaving out those that are not pending is the
        // service's work.
        for (const JoinRequest& r : all) {
            if (r.chatId == chatId) {
                ofChat.append(r);
            }
        }
        co_return ofChat;
    }
    QCoro::Task<std::optional<QString>> approve(QString chatId, QString requestId,
                                                std::optional<ApproveInto>) override {
        answers.append(u"approve "_s + chatId + u"#"_s + requestId);
        co_await answerGate.pass();
        if (answersFail) {
            throw Exception(u"refused"_s);
        }
        co_return std::nullopt;
    }
    QCoro::Task<void> decline(QString chatId, QString requestId) override {
        answers.append(u"decline "_s + chatId + u"#"_s + requestId);
        co_await answerGate.pass();
        if (answersFail) {
            throw Exception(u"refused"_s);
        }
    }

    QList<JoinRequest> all;
    testing::HeldGate gate;
    // Separate from the gate of the reads, so a test can hold an answer while loads pass freely.
    testing::HeldGate answerGate;
    bool noIncomingRoute = false;
    bool failing = false;
    bool answersFail = false;
    QSet<QString> failingChats;
    int incomingCalls = 0;
    QStringList chatReads;
    QStringList answers;
};

class IncomingJoinRequestsTest : public ::testing::Test {
protected:
    IncomingJoinRequestsTest() {
        auto api = std::make_unique<FakeJoinRequestsApi>();
        // Taken before the move, because the service then owns the fake. The pointer is good for
        // as long as service_ lives.
        api_ = api.get();
        service_ = std::make_unique<IncomingJoinRequestsService>(std::move(api));
        // Reads owned_ at each call, so a test may change the list before a load.
        service_->setOwnedChatsProvider([this] { return owned_; });
    }
    QStringList keys() const {
        QStringList list;
        for (const JoinRequest& r : service_->requests()) {
            list.append(IncomingJoinRequestsService::keyOf(r));
        }
        return list;
    }

    FakeJoinRequestsApi* api_ = nullptr;
    std::unique_ptr<IncomingJoinRequestsService> service_;
    QStringList owned_{u"c1"_s, u"c2"_s, u"c3"_s};
};

TEST_F(IncomingJoinRequestsTest, PendingRequestsNewestFirst) {
    // The approved request of u3 is dropped. The others have the offsets 10, 30 and 20, so newest
    // first gives u2, u4, u1, and two of them belong to c1.
    api_->all = {request(u"c1"_s, u"u1"_s, 10), request(u"c2"_s, u"u2"_s, 30),
                 request(u"c1"_s, u"u3"_s, 20, u"approved"_s), request(u"c1"_s, u"u4"_s, 20)};
    testing::await(service_->refresh());
    EXPECT_EQ(keys(), (QStringList{u"c2#u2"_s, u"c1#u4"_s, u"c1#u1"_s}));
    EXPECT_EQ(service_->pendingFor(u"c1"_s), 2);
}

TEST_F(IncomingJoinRequestsTest, ThreeRefreshesDuringALoadCauseOneMoreLoad) {
    api_->gate.hold = true;
    auto first = started(service_->refresh());
    // These three find the first load running. They only set the flag and join it, so the count of
    // calls stays at 1.
    auto a = started(service_->refresh());
    auto b = started(service_->refresh());
    auto c = started(service_->refresh());
    EXPECT_EQ(api_->incomingCalls, 1);
    // Set while the first load is held. The fake copies its data after the gate, so both loads
    // return this request.
    api_->all = {request(u"c1"_s, u"u1"_s, 1)};
    // Ends the first load, which completes all four callers and starts the follow-up load; that
    // one then stops at the same gate.
    api_->gate.releaseOne();
    EXPECT_TRUE(first->done && a->done && b->done && c->done);
    EXPECT_EQ(api_->incomingCalls, 2);  // the one more load is under way
    api_->gate.releaseAll();
    // Still two: no refresh arrived during the second load, so no third one follows.
    EXPECT_EQ(api_->incomingCalls, 2);
    EXPECT_FALSE(service_->isLoading());
    EXPECT_EQ(keys(), QStringList{u"c1#u1"_s});
}

TEST_F(IncomingJoinRequestsTest, WithoutTheListRouteEachOwnedChatIsReadAndAFailingOneIsSkipped) {
    api_->noIncomingRoute = true;
    // Only c2 fails, so c1 and c3 must still be shown, with c3 first because its offset 3 is later
    // than 1.
    api_->failingChats = {u"c2"_s};
    api_->all = {request(u"c1"_s, u"u1"_s, 1), request(u"c2"_s, u"u2"_s, 2), request(u"c3"_s, u"u3"_s, 3)};
    api_->gate.hold = true;
    auto load = started(service_->refresh());
    ASSERT_TRUE(testing::spinUntil([&] { return api_->gate.heldCount() == 1; }));
    api_->gate.releaseOne();             // the failed list call
    EXPECT_EQ(api_->chatReads, owned_);  // all three asked before any answered
    api_->gate.releaseAll();
    ASSERT_TRUE(load->done);
    EXPECT_EQ(keys(), (QStringList{u"c3#u3"_s, u"c1#u1"_s}));
}

TEST_F(IncomingJoinRequestsTest, ALoadThatEndsAfterSignOutShowsNothingAndFailuresKeepTheList) {
    api_->all = {request(u"c1"_s, u"u1"_s, 1)};
    testing::await(service_->refresh());
    api_->failing = true;
    // The failing load is logged and ends normally, so this await does not throw and the earlier
    // request stays in the list.
    testing::await(service_->refresh());
    EXPECT_EQ(keys(), QStringList{u"c1#u1"_s});

    api_->failing = false;
    api_->gate.hold = true;
    auto load = started(service_->refresh());
    // The held load would still return c1#u1. Only the raised generation keeps it from filling the
    // emptied list again.
    service_->reset();
    EXPECT_TRUE(service_->requests().isEmpty());
    api_->gate.releaseAll();
    ASSERT_TRUE(load->done);
    EXPECT_TRUE(service_->requests().isEmpty());
}

TEST_F(IncomingJoinRequestsTest, AFailedDeclineComesBackAndTheFailureReachesTheCaller) {
    api_->all = {request(u"c1"_s, u"u1"_s, 1), request(u"c1"_s, u"u2"_s, 2)};
    testing::await(service_->refresh());
    api_->answerGate.hold = true;
    api_->answersFail = true;
    // The list is newest first, so index 1 is the older request of u1. It vanishes while the
    // answer is still held, and pendingFor counts one less.
    auto decline = started(service_->decline(service_->requests().at(1)));
    EXPECT_EQ(keys(), QStringList{u"c1#u2"_s});
    EXPECT_EQ(service_->pendingFor(u"c1"_s), 1);
    api_->answerGate.releaseAll();
    ASSERT_TRUE(decline->done);
    EXPECT_TRUE(decline->error);
    // The restored list is sorted again, so u1 returns to its old place behind u2.
    EXPECT_EQ(keys(), (QStringList{u"c1#u2"_s, u"c1#u1"_s}));

    // A successful approve refreshes: the service no longer lists the request.
    api_->answerGate.hold = false;
    api_->answersFail = false;
    const int loads = api_->incomingCalls;
    // The fake does not remove answered requests by itself, so the test sets what the service
    // would list after the approval.
    api_->all = {request(u"c1"_s, u"u1"_s, 1)};
    testing::await(service_->approve(service_->requests().at(0)));
    EXPECT_EQ(api_->answers.back(), u"approve c1#u2"_s);
    // The refresh after an answer is detached, yet it has been counted here because no gate holds
    // it.
    EXPECT_EQ(api_->incomingCalls, loads + 1);
    EXPECT_EQ(keys(), QStringList{u"c1#u1"_s});
}

TEST(IncomingJoinRequestsEventsTest, JoinRequestEventsRefreshAndOthersDoNot) {
    async::FakeClock clock;
    testing::FakeIdTokenSource tokens;
    ConnectivityService connectivity(std::make_unique<testing::FakeReachabilitySource>());
    WebSocketService socket(tokens, connectivity, nullptr, nullptr,
                            WebSocketService::Options{&clock, nullptr, {}});
    auto api = std::make_unique<FakeJoinRequestsApi>();
    FakeJoinRequestsApi* fake = api.get();
    IncomingJoinRequestsService service(std::move(api));
    service.listen(socket);
    service.listen(socket);  // replaces, does not add
    // Emits the signal directly, so no connection is needed. The events differ only in their
    // change type, which is the field that decides whether a refresh follows.
    const auto event = [&](const QString& type) {
        Q_EMIT socket.responses(
            WebSocketResponse::fromJson(QJsonObject{{"action"_L1, u"chatParticipantChanged"_s},
                                                    {"chat_id"_L1, u"c1"_s},
                                                    {"change_type"_L1, type},
                                                    {"target_user_id"_L1, u"u7"_s},
                                                    {"target_username"_L1, u"Bo"_s},
                                                    {"changed_by"_L1, u"u7"_s},
                                                    {"changed_at"_L1, 1'700'000'000}}));
    };
    event(u"join_requested"_s);
    event(u"kicked"_s);
    event(u"join_request_withdrawn"_s);
    event(u"join_request_resolved"_s);
    // Three of the four events are join request kinds. No gate is held, so each load ends before
    // the next event and none are merged; a doubled subscription would have given six.
    EXPECT_EQ(fake->incomingCalls, 3);
    service.dispose();
    // The subscription is gone after dispose, so even a matching event leaves the count at 3.
    event(u"join_requested"_s);
    EXPECT_EQ(fake->incomingCalls, 3);
}

}  // namespace
}  // namespace zt
