// The realtime socket against the stand-in, with the service's timers on a fake clock: the address,
// the waits of an attempt, heartbeat and probe, the watchdog, back-off, network changes, the offline
// park, the update gate and the leave-before-close.

#include "core/services/websocket_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/app_update/update_gate.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "libs/async/ui_thread.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using S = WebSocketStatus;
using K = ConnectionKind;

// Runs WebSocketService over a real connection to a FakeService while its timers hang on a
// FakeClock that moves only when a test steps it. So there are two kinds of waiting: advancing the
// clock makes timers due, and spinUntil() or settleFor() run the event loop so that network
// traffic and queued signals arrive. A test first sets up tokens, environment or install id, then
// calls make(), and connectNow() brings the service to a settled connection. Results are read from
// the recorded statuses and events, the service's log and the number of armed timers.
class WebSocketServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        // The address is known only once the service has started.
        env_.loadFromString(QStringLiteral("WEBSOCKET_URL=") + stub_.wsUrl().toString());
        auto source = std::make_unique<testing::FakeReachabilitySource>(QList<K>{K::wifi});
        // Ownership moves to the ConnectivityService in the next line. This pointer stays usable
        // for network changes as long as connectivity_ lives.
        reach_ = source.get();
        connectivity_ = std::make_unique<ConnectivityService>(std::move(source));
        // Awaited, so that the first network state is known before a test builds the socket
        // service.
        testing::await(connectivity_->initialize());
    }

    // Not part of SetUp, so a test can change the environment or the tokens before the service is
    // built.
    void make() {
        WebSocketService::Options options;
        options.clock = &clock_;
        options.env = &env_;
        // Fixed values, which the address test finds again in the query. The absent last value
        // leaves the store parameter out.
        options.version = [] {
            return AppVersion{QStringLiteral("1.18.0"), 30, QStringLiteral("windows"), std::nullopt};
        };
        socket_ = std::make_unique<WebSocketService>(
            tokens_, *connectivity_,
            [this]() -> QCoro::Task<QString> {
                ++installReads_;
                const QString id = installId_;  // GCC 12 moves from a member named in `co_return`
                co_return id;
            },
            [this] { ++upgrades_; }, options);
        QObject::connect(socket_.get(), &WebSocketService::status, [this](S s) { statuses_.append(s); });
        QObject::connect(socket_.get(), &WebSocketService::responses,
                         [this](const WebSocketResponsePtr& r) { events_.append(r); });
    }

    // connect() to its end; the attempt's own waits need no clock step when the network answers.
    void connectNow() {
        // A failed ASSERT in here ends only this helper; the test that called it goes on.
        auto pending = testing::start(socket_->connect());
        ASSERT_TRUE(testing::spinUntil([&] { return pending->done; }));
        ASSERT_EQ(socket_->currentStatus(), S::connected);
        // The client can be connected before the service has listed it, and until then client()
        // would give 0.
        ASSERT_TRUE(testing::spinUntil([&] { return !stub_.sockets().clients().isEmpty(); }));
        testing::settleFor(10);
    }

    int handshakes() { return static_cast<int>(stub_.log().socketConnects().size()); }
    // The newest connection, or 0 when there is none. Keep the id in a variable if frames of the
    // old connection are needed after a reconnect.
    int client() { return stub_.sockets().clients().isEmpty() ? 0 : stub_.sockets().clients().last(); }
    QStringList framesOf(int id) { return stub_.log().framesOf(id); }
    fake::RealtimeState& realtime() { return stub_.state<fake::RealtimeState>(); }

    // Steps the fake clock in small pieces, letting the network answer in between.
    void advance(qint64 ms, qint64 step = 250) {
        // One big jump would pass over timers that are armed only after an answer from the
        // network. 1100 ms go as four steps of 250 and one of 100.
        for (qint64 done = 0; done < ms; done += step) {
            clock_.advance(std::min(step, ms - done));
            testing::settleFor(5);
        }
        testing::settleFor(20);
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    testing::FakeReachabilitySource* reach_ = nullptr;
    std::unique_ptr<ConnectivityService> connectivity_;
    dotenv::DotEnv env_;
    QString installId_ = QStringLiteral("inst+1/x");
    int installReads_ = 0;
    int upgrades_ = 0;
    std::unique_ptr<WebSocketService> socket_;
    QList<S> statuses_;
    QList<WebSocketResponsePtr> events_;
};

TEST_F(WebSocketServiceTest, ConnectsWithEveryQueryValueEncoded) {
    installId_ = QStringLiteral("inst+1/x");
    tokens_.token = QStringLiteral("eyJ.a+b.c");
    make();
    connectNow();
    ASSERT_EQ(handshakes(), 1);
    const fake::SocketConnect& hello = stub_.log().socketConnects()[0];
    // A plain "+" in a query can be read as a space, so it has to go out as %2B, and "/" as %2F.
    // The version and the build number are joined by such a plus sign.
    EXPECT_EQ(hello.rawQuery, QStringLiteral("token=eyJ.a%2Bb.c&v=1.18.0%2B30&p=windows&i=inst%2B1%2Fx"));
    EXPECT_EQ(hello.queryValue(QStringLiteral("v")), QStringLiteral("1.18.0+30"));
    EXPECT_FALSE(hello.query.hasQueryItem(QStringLiteral("s")));
    // currentStatus() can be ahead of the status signal, so the queued signals are let through
    // before the list is compared.
    testing::settleFor();
    EXPECT_EQ(statuses_, (QList<S>{S::disconnected, S::connecting, S::connected}));

    // The install id is read once and kept.
    socket_->reconnectNow(QStringLiteral("test"));
    ASSERT_TRUE(
        testing::spinUntil([&] { return handshakes() == 2 && socket_->currentStatus() == S::connected; }));
    EXPECT_EQ(installReads_, 1);
}

TEST_F(WebSocketServiceTest, ADisconnectDuringTheTokenWaitLeavesOneConnectionForTheNextConnect) {
    make();
    tokens_.hold = true;
    auto first = testing::start(socket_->connect());
    ASSERT_TRUE(testing::spinUntil([&] { return tokens_.heldCount() == 1; }));
    // The first attempt is now outdated but still waits for its token. When that token arrives it
    // must not open a socket.
    socket_->disconnect();
    auto second = testing::start(socket_->connect());
    ASSERT_TRUE(testing::spinUntil([&] { return tokens_.heldCount() == 2; }));
    tokens_.hold = false;
    // Both waiting attempts get their token at the same time, which is where a second connection
    // could slip in.
    tokens_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return first->done && second->done; }));
    // Leaves time for a surplus handshake to show up before they are counted.
    testing::settleFor(100);
    EXPECT_EQ(socket_->currentStatus(), S::connected);
    EXPECT_EQ(handshakes(), 1);
    EXPECT_EQ(stub_.sockets().clients().size(), 1);
}

TEST_F(WebSocketServiceTest, ASlowTokenFailsTheAttemptAfterTenSecondsAndRetries) {
    make();
    tokens_.hold = true;
    auto attempt = testing::start(socket_->connect());
    ASSERT_TRUE(testing::spinUntil([&] { return tokens_.heldCount() == 1; }));
    // The attempt waits for nothing but the token here, so a single jump to the limit is enough.
    clock_.advance(WebSocketService::kTokenTimeoutMs);
    ASSERT_TRUE(testing::spinUntil([&] { return attempt->done; }));
    EXPECT_EQ(socket_->currentStatus(), S::error);
    EXPECT_EQ(handshakes(), 0);
    tokens_.hold = false;
    // The token arrives after its attempt has failed. The count of one handshake at the end shows
    // that only the retry used a token.
    tokens_.release();
    advance(1000);
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
    EXPECT_EQ(handshakes(), 1);
}

TEST_F(WebSocketServiceTest, HeartbeatWithoutPongReconnectsAfterEightAndOneSeconds) {
    make();
    connectNow();
    // Kept, because client() gives another id after a reconnect.
    const int first = client();
    advance(WebSocketService::kHeartbeatMs);
    ASSERT_TRUE(
        testing::spinUntil([&] { return framesOf(first).contains(QStringLiteral(R"({"action":"ping"})")); }));
    // The stand-in answered: nothing happens at the limit.
    advance(WebSocketService::kPongTimeoutMs + 2000);
    EXPECT_EQ(handshakes(), 1);

    realtime().pong = fake::RealtimeState::PongMode::silent;
    // Together with the previous step this makes one full heartbeat interval: kPongTimeoutMs +
    // 2000 of it have already passed.
    advance(WebSocketService::kHeartbeatMs - WebSocketService::kPongTimeoutMs - 2000);  // the next ping
    // Stops half a second before the limit, where the connection must still stand. The 500 ms
    // below complete it.
    advance(WebSocketService::kPongTimeoutMs - 500);
    EXPECT_EQ(socket_->currentStatus(), S::connected);
    statuses_.clear();
    advance(500);
    EXPECT_EQ(socket_->currentStatus(), S::disconnected);
    // The first wait of the back-off series.
    advance(1000);
    ASSERT_TRUE(
        testing::spinUntil([&] { return handshakes() == 2 && socket_->currentStatus() == S::connected; }));
    // Only the first three are compared, since the signal for the new connection may still be
    // queued.
    EXPECT_EQ(statuses_.mid(0, 3), (QList<S>{S::disconnected, S::reconnecting, S::connecting}));
}

TEST_F(WebSocketServiceTest, ANetworkBurstDuringAPongTimeOutGivesOneReconnection) {
    make();
    connectNow();
    realtime().pong = fake::RealtimeState::PongMode::silent;
    advance(WebSocketService::kHeartbeatMs);  // ping, no pong
    advance(WebSocketService::kPongTimeoutMs - 600);
    reach_->set({K::ethernet});
    advance(200);
    reach_->set({K::wifi});
    advance(200);
    reach_->set({K::ethernet});  // 200 ms before the pong limit; the debounce ends 600 ms after it
    // Long enough for the pong limit, the one-second back-off and the end of the debounce, which
    // falls into that back-off. Both causes ask for a new connection.
    advance(5000);
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
    testing::settleFor(100);
    // The original connection and a single new one.
    EXPECT_EQ(handshakes(), 2);
}

TEST_F(WebSocketServiceTest, TwoNetworkChangesHalfASecondApartReconnectOnce) {
    make();
    connectNow();
    reach_->set({K::ethernet});
    advance(500);
    reach_->set({K::wifi});
    // The second change starts the wait again. The debounce is 800 ms, so this is 1200 ms after
    // the first change, and a wait counted from there would have ended long ago.
    advance(WebSocketService::kNetworkDebounceMs - 100);
    EXPECT_EQ(handshakes(), 1);
    advance(200);
    ASSERT_TRUE(testing::spinUntil([&] { return handshakes() == 2; }));
    // Time for a second reconnection to show itself, if the first change had left one pending.
    advance(3000);
    EXPECT_EQ(handshakes(), 2);
}

TEST_F(WebSocketServiceTest, OfflineParksWithoutTimersAndReconnectsAtOnceWhenOnline) {
    make();
    connectNow();
    reach_->set({K::none});
    // The network goes first and the connection second. In the other order the service would still
    // believe it was online and would start its back-off.
    stub_.sockets().abort(client());
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::error; }));
    testing::settleFor(50);
    // Only the watchdog stays armed, and it leaves a parked service alone while offline.
    EXPECT_EQ(clock_.armedTimerCount(), 1);
    EXPECT_EQ(clock_.msUntilNextTimer().value_or(0) <= WebSocketService::kWatchdogMs, true);
    // Two watchdog periods and a little more, in steps of a second because no network answer is
    // expected in between.
    advance(2 * WebSocketService::kWatchdogMs + 1000, 1000);
    EXPECT_EQ(handshakes(), 1);
    EXPECT_EQ(socket_->currentStatus(), S::error);

    reach_->set({K::wifi});  // no clock step: the attempt starts at once
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
    EXPECT_EQ(handshakes(), 2);
}

TEST_F(WebSocketServiceTest, FailedAttemptsBackOffOneTwoFourEightFifteenThirtyThirty) {
    // With an empty address each attempt fails without touching the network, so only the back-off
    // timers decide when the next one comes.
    env_.loadFromString(QStringLiteral("WEBSOCKET_URL="));
    make();
    testing::await(socket_->connect());
    EXPECT_EQ(socket_->currentStatus(), S::error);
    std::vector<qint64> retries;
    const qint64 start = clock_.monotonicMs();
    qint64 last = start;
    QObject::connect(socket_.get(), &WebSocketService::status, [&](S s) {
        if (s == S::reconnecting) {
            // Measures the gap to the previous retry, the first one from the failed connect().
            retries.push_back(clock_.monotonicMs() - last);
            last = clock_.monotonicMs();
        }
    });
    // The eight waits add up to 120 s, so the limit of 200 s only ends the loop when retries stay
    // away.
    while (retries.size() < 8 && clock_.monotonicMs() - start < 200'000) {
        clock_.advanceToNextTimer();
        // The status signal is queued. It has to be delivered before the clock jumps again, or the
        // gap would be measured at a later time.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(retries, (std::vector<qint64>{1000, 2000, 4000, 8000, 15000, 30000, 30000, 30000}));
    EXPECT_EQ(handshakes(), 0);
}

TEST_F(WebSocketServiceTest, AnUpgradeRefusalOpensTheGateAndSchedulesNoRetry) {
    QTemporaryDir folder;
    prefs::Preferences preferences(folder.filePath(QStringLiteral("prefs.json")));
    UpdateGate gate(QUrl(QStringLiteral("https://example.invalid/app-config.json")), preferences,
                    &AppVersion::current);
    int gateChanges = 0;
    QObject::connect(&gate, &UpdateGate::changed, [&] { ++gateChanges; });
    WebSocketService::Options options;
    options.clock = &clock_;
    options.env = &env_;
    // Built by hand instead of with make(), because here the upgrade callback has to reach a real
    // gate and not the counter.
    socket_ = std::make_unique<WebSocketService>(
        tokens_, *connectivity_, nullptr, [&gate] { gate.requireUpdate(); }, options);
    // Without a count the refusal stays in force for later handshakes too.
    stub_.sockets().refuseHandshakes(426);
    testing::await(socket_->connect());
    EXPECT_EQ(socket_->currentStatus(), S::error);
    EXPECT_EQ(gate.requirement(), UpdateRequirement::required);
    EXPECT_EQ(gateChanges, 1);
    // Lets the timer that guards the refused socket's closing run out, so the count below shows
    // what else is armed.
    advance(WebSocketService::kCloseGiveUpMs, 1000);
    EXPECT_EQ(clock_.armedTimerCount(), 1);  // the watchdog, no back-off
    // Up to one second before the watchdog is due. No second handshake may have happened by then.
    advance(WebSocketService::kWatchdogMs - WebSocketService::kCloseGiveUpMs - 1000, 1000);
    EXPECT_EQ(handshakes(), 1);
    // The watchdog still tries every 15 s; the gate acts on the first refusal only.
    advance(1000);
    ASSERT_TRUE(testing::spinUntil([&] { return handshakes() == 2; }));
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::error; }));
    EXPECT_EQ(gateChanges, 1);
}

TEST_F(WebSocketServiceTest, AnUnauthorizedHandshakeFetchesAFreshTokenForTheNextAttempt) {
    make();
    // Only the first handshake is refused; the retry is let in.
    stub_.sockets().refuseHandshakes(401, 1);
    testing::await(socket_->connect());
    EXPECT_EQ(socket_->currentStatus(), S::error);
    EXPECT_EQ(tokens_.clears, 1);
    advance(1000);
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
    // The retry carries the token the source gave after the old one was cleared. Without clearing
    // it would be refused for the same token again.
    EXPECT_EQ(stub_.log().socketConnects().back().queryValue(QStringLiteral("token")),
              QStringLiteral("fresh-1"));
    EXPECT_EQ(tokens_.clears, 1);
}

TEST_F(WebSocketServiceTest, BadFramesAreDroppedAndTheNextGoodOneArrives) {
    make();
    connectNow();
    const int id = client();
    // Text that is no JSON, JSON that is no object, an action that is no string, and a known
    // action without the fields it needs.
    for (const QString& bad :
         {fake::badframes::notJson, fake::badframes::notAnObject, fake::badframes::numericAction,
          QStringLiteral(R"({"action":"messageEdited","chatId":"c1"})")}) {
        stub_.sockets().sendText(id, bad);
    }
    stub_.sockets().sendBinary(id, QByteArray("\x01\x02", 2));
    // From here on the frames are readable. The gateway's notice becomes an error response, an
    // unknown action passes with its name, and the pong serves only the service's own checks.
    stub_.sockets().sendText(id, fake::badframes::gatewayNotice);
    stub_.sockets().sendText(id, fake::badframes::unknownAction);
    stub_.sockets().sendText(id, QStringLiteral(R"({"action":"pong"})"));
    stub_.sockets().sendText(id, QStringLiteral(R"({"action":"joinedChat","chatId":"c9"})"));
    ASSERT_TRUE(testing::spinUntil([&] { return events_.size() == 3; }));
    // A dropped frame that was published late would turn up in this time and raise the count.
    testing::settleFor(50);
    ASSERT_EQ(events_.size(), 3);  // the pong is never published
    ASSERT_NE(events_[0]->as<ErrorResponse>(), nullptr);
    EXPECT_EQ(events_[0]->as<ErrorResponse>()->error, QStringLiteral("Internal server error"));
    EXPECT_EQ(events_[1]->action, QStringLiteral("somethingNew"));
    ASSERT_NE(events_[2]->as<JoinedChatResponse>(), nullptr);
    EXPECT_EQ(events_[2]->as<JoinedChatResponse>()->chatId, QStringLiteral("c9"));
    EXPECT_EQ(socket_->currentStatus(), S::connected);
}

TEST_F(WebSocketServiceTest, DisconnectInAChatLeavesItThenClosesNormally) {
    make();
    connectNow();
    const int id = client();
    testing::await(socket_->joinChat(QStringLiteral("c1")));
    socket_->disconnect();
    // The status changes at once, without waiting until the peer has answered the close.
    EXPECT_EQ(socket_->currentStatus(), S::disconnected);
    ASSERT_TRUE(testing::spinUntil([&] { return !stub_.log().socketCloses().empty(); }));
    // The leave is the last frame before the close. Once closing has begun it could no longer be
    // sent.
    EXPECT_EQ(framesOf(id), (QStringList{QStringLiteral(R"({"action":"joinChat","chat_id":"c1"})"),
                                         QStringLiteral(R"({"action":"leaveChat"})")}));
    // 1000 is the normal closure code of the WebSocket protocol.
    EXPECT_EQ(stub_.log().socketCloses()[0].code, 1000);
    EXPECT_FALSE(stub_.log().socketCloses()[0].byServer);
    EXPECT_FALSE(socket_->currentChatId());
    // Closed stays closed: no watchdog, no retry.
    advance(WebSocketService::kWatchdogMs * 2, 1000);
    EXPECT_EQ(handshakes(), 1);
    // The watchdog is stopped as well, so nothing is left that could open the connection again.
    EXPECT_EQ(clock_.armedTimerCount(), 0);
}

TEST_F(WebSocketServiceTest, AClosingSocketIsGoneWithinThreeSeconds) {
    make();
    connectNow();
    // A peer that never answers the close loses its TCP connection after 3 s; this one answers.
    socket_->disconnect();
    // The watchdog is already off, so the one timer is the limit for the closing handshake.
    EXPECT_EQ(clock_.armedTimerCount(), 1);
    clock_.advance(WebSocketService::kCloseGiveUpMs);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.sockets().clients().isEmpty(); }));
    // The limit must not stay armed once the socket is gone.
    EXPECT_EQ(clock_.armedTimerCount(), 0);
}

TEST_F(WebSocketServiceTest, ProbesShareOnePingAndFailWithoutAPong) {
    make();
    connectNow();
    const int id = client();
    // Both probes start before the event loop runs again, so the second finds the ping of the
    // first still open and waits for the same pong.
    auto a = testing::start(socket_->probe());
    auto b = testing::start(socket_->probe());
    ASSERT_TRUE(testing::spinUntil([&] { return a->done && b->done; }));
    EXPECT_TRUE(*a->value && *b->value);
    // The fake clock has not moved, so no heartbeat can have added a ping of its own.
    EXPECT_EQ(framesOf(id).count(QStringLiteral(R"({"action":"ping"})")), 1);

    realtime().pong = fake::RealtimeState::PongMode::silent;
    auto silent = testing::start(socket_->probe());
    advance(WebSocketService::kProbeTimeoutMs);
    ASSERT_TRUE(silent->done);
    EXPECT_FALSE(*silent->value);
    EXPECT_EQ(socket_->currentStatus(), S::connected);  // a failed probe by itself changes nothing

    // connect() on a live socket checks it: no pong within 4 s replaces it.
    testing::await(socket_->connect());
    advance(WebSocketService::kProbeTimeoutMs);
    ASSERT_TRUE(
        testing::spinUntil([&] { return handshakes() == 2 && socket_->currentStatus() == S::connected; }));
}

TEST_F(WebSocketServiceTest, ServerCloseOrDropLeadsToARetryAfterOneSecond) {
    make();
    connectNow();
    stub_.sockets().close(client(), 4000, QStringLiteral("maintenance"));
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() != S::connected; }));
    // 100 ms short of the one-second wait; the next step goes 100 ms past it.
    advance(900);
    EXPECT_EQ(handshakes(), 1);
    advance(200);
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
    EXPECT_EQ(handshakes(), 2);

    // This time the connection breaks without a close frame. The wait is one second again and not
    // two, because the successful connection in between set the series back to its start.
    stub_.sockets().abort(client());
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() != S::connected; }));
    advance(1100);
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
    EXPECT_EQ(handshakes(), 3);
}

TEST_F(WebSocketServiceTest, ARefusingHostIsRetriedOnTheSeries) {
    make();
    stub_.sockets().dropConnections(true);
    testing::await(socket_->connect());
    EXPECT_EQ(socket_->currentStatus(), S::error);
    advance(1000);
    // The first attempt and the retry after one second were both dropped.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.sockets().droppedConnections() == 2; }));
    // Waits for the second failure before the host accepts again, so that the next attempt belongs
    // to the two-second wait.
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::error; }));
    stub_.sockets().dropConnections(false);
    advance(2000);
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() == S::connected; }));
}

TEST_F(WebSocketServiceTest, WritesNeedAConnectionAndAnnounceReachesListeners) {
    make();
    socket_->reconnectNow(QStringLiteral("before any connect"));  // nothing: never connected
    testing::settleFor();
    EXPECT_EQ(socket_->currentStatus(), S::disconnected);
    // Without a connection sendAction() answers false, while send() throws. A caller picks the one
    // whose failure it can handle.
    EXPECT_FALSE(socket_->sendAction(PingAction::instance()));
    EXPECT_THROW(
        socket_->send(
            EditMessageAction(QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("x")).toJson()),
        Exception);

    // Puts a local event into the same signal that carries the server's frames, and needs no
    // connection for it.
    socket_->announce(
        MessageAckResponse(QStringLiteral("m1"), QStringLiteral("c1"), QStringLiteral("temp_1")));
    ASSERT_TRUE(testing::spinUntil([&] { return events_.size() == 1; }));
    ASSERT_NE(events_[0]->as<MessageAckResponse>(), nullptr);
    EXPECT_EQ(events_[0]->as<MessageAckResponse>()->tempMessageId, QStringLiteral("temp_1"));

    connectNow();
    EXPECT_TRUE(socket_->sendAction(TypingAction(QStringLiteral("c1"), false)));
    EXPECT_NO_THROW(socket_->send(DeleteMessageAction(QStringLiteral("c1"), QStringLiteral("m1")).toJson()));
}

TEST_F(WebSocketServiceTest, ABurstIsDeliveredInOrderOverSeveralTurnsWithOtherWorkBetween) {
    make();
    connectNow();
    testing::settleFor();
    statuses_.clear();
    // Listeners that take a millisecond an event: a burst of 60 is far more than one turn delivers.
    QStringList heard;
    QObject::connect(socket_.get(), &WebSocketService::responses, [&](const WebSocketResponsePtr& r) {
        QElapsedTimer busy;
        busy.start();
        // Keeps the thread busy on purpose. Waiting with an event loop would let other work in and
        // spoil the measurement.
        while (busy.elapsed() < 1) {
        }
        if (const auto* ack = r->as<MessageAckResponse>()) {
            heard.append(ack->tempMessageId.value_or(QString()));
            if (heard.last() == QStringLiteral("temp_10")) {
                // Announced while the burst is delivered: it waits behind all that was queued before.
                socket_->announce(
                    MessageAckResponse(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("late")));
            }
        }
    });
    // Recorded in the same list as the events, which shows that a status keeps its place among the
    // responses around it.
    QObject::connect(socket_.get(), &WebSocketService::status, [&](S s) {
        if (s == S::disconnected) {
            heard.append(QStringLiteral("disconnected"));
        }
    });
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        const QString temp = QStringLiteral("temp_%1").arg(i);
        socket_->announce(MessageAckResponse(QStringLiteral("m"), QStringLiteral("c"), temp));
        expected.append(temp);
    }
    // Called while the 60 events are still waiting, so its status has to line up behind them.
    socket_->disconnect();
    // "late" comes last: it is announced while temp_10 is delivered, and by then the disconnected
    // status is already queued.
    expected << QStringLiteral("disconnected") << QStringLiteral("late");
    // Work posted after the burst runs before the burst has all been delivered.
    qsizetype heardWhenOtherWorkRan = -1;
    async::postToUiThread(socket_.get(), [&] { heardWhenOtherWorkRan = heard.size(); });

    ASSERT_TRUE(testing::spinUntil([&] { return heard.size() == expected.size(); }));
    testing::settleFor(20);
    EXPECT_EQ(heard, expected);
    // At least one event came before the posted work and at least one after it, so the burst gave
    // way to the event loop in between.
    EXPECT_GE(heardWhenOtherWorkRan, 1);
    EXPECT_LT(heardWhenOtherWorkRan, 60);
    EXPECT_EQ(statuses_.value(statuses_.size() - 1), S::disconnected);
}

TEST(WebSocketServiceRules, UpgradeRefusalsAreRecognisedInAnyCase) {
    EXPECT_TRUE(WebSocketService::isUpgradeRequired(QStringLiteral(
        "QWebSocketPrivate::processHandshake: Unhandled http status code: 426 (Upgrade Required).")));
    EXPECT_TRUE(WebSocketService::isUpgradeRequired(QStringLiteral("HTTP status code: 426")));
    // Another refused status must not be taken for an upgrade demand, which would stop the
    // back-off.
    EXPECT_FALSE(WebSocketService::isUpgradeRequired(QStringLiteral("Unhandled http status code: 401")));
    // No store and an empty one both leave the parameter out entirely. Otherwise the result begins
    // with "&", so it can be appended to a query that already has parameters.
    EXPECT_EQ(socketStoreQuery(std::nullopt), QString());
    EXPECT_EQ(socketStoreQuery(QString()), QString());
    EXPECT_EQ(socketStoreQuery(QStringLiteral("app store")), QStringLiteral("&s=app%20store"));
    EXPECT_EQ(webSocketStatusText(S::reconnecting), QStringLiteral("WebSocketStatus.reconnecting"));
}

}  // namespace
}  // namespace zt
