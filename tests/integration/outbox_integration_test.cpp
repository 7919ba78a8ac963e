// The outbox over the real socket service and HTTP client against the stand-in, with every wait of
// the code under test on a fake clock: delivery order, a silent socket and the HTTP resend, socket
// drops, a restart with a damaged store, sign-out during a send, and the HTTP client's abort.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/services/connectivity_service.h"
#include "core/services/http_service.h"
#include "core/services/outbox_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/pending_actions_service.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::MessagesState;
using fake::Step;
using S = WebSocketStatus;

// Scripts and log lookups both use this constant, so the step a test scripts and the request it
// counts are for the same path.
const QString kPost = fake::base::messages + u"/messages"_s;

class OutboxIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        env_.loadFromString(u"WEBSOCKET_URL="_s + stub_.wsUrl().toString());
        auto source =
            std::make_unique<testing::FakeReachabilitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
        connectivity_ = std::make_unique<ConnectivityService>(std::move(source));
        testing::await(connectivity_->initialize());
        WebSocketService::Options options;
        // The socket, the HTTP client and the outbox get the same clock, so one advance() moves
        // the waits of all three together.
        options.clock = &clock_;
        options.env = &env_;
        options.version = [] { return AppVersion{u"1.18.0"_s, 30, u"windows"_s, std::nullopt}; };
        socket_ = std::make_unique<WebSocketService>(
            tokens_, *connectivity_, []() -> QCoro::Task<QString> { co_return QString(); }, [] {}, options);
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        // Notes the fake time of each logged frame whose text holds the quoted word sendMessage.
        // HTTP posts add nothing here, so the indexes of arrivalsAt_ match those of arrivalOrder()
        // only in a test that stays on the socket.
        QObject::connect(&stub_.log(), &fake::RequestLog::socketFrameLogged,
                         [this](const fake::SocketFrame& f) {
                             if (f.text.contains(u"\"sendMessage\""_s)) {
                                 arrivalsAt_.append(clock_.nowMs());
                             }
                         });
    }

    // Without a backup the route stays null and the socket is the only way out. With one, posts go
    // through http_, and the route also gets the socket service, on whose responses signal the
    // acknowledgement of an HTTP send is then seen.
    void make(bool withBackup) {
        std::unique_ptr<OutboxBackupRoute> route;
        if (withBackup) {
            route = std::make_unique<HttpOutboxBackupRoute>(
                HttpOutboxBackupRoute::posterFor(*http_), stub_.url(fake::base::messages + u"/"_s).toString(),
                *socket_);
        }
        pending_ = std::make_unique<PendingActionsService>(*prefs_);
        // pending_ is passed as a bare pointer and stays owned by the fixture, while the route and
        // the transport are moved into the outbox.
        outbox_ =
            std::make_unique<OutboxService>(std::move(route), pending_.get(), *prefs_,
                                            std::make_unique<WebSocketOutboxTransport>(*socket_), clock_);
    }

    void connectSocket() {
        auto pending = testing::start(socket_->connect());
        ASSERT_TRUE(testing::spinUntil([&] { return pending->done; }));
        ASSERT_EQ(socket_->currentStatus(), S::connected);
        ASSERT_TRUE(testing::spinUntil([&] { return !stub_.sockets().clients().isEmpty(); }));
        testing::settleFor(20);
    }

    // The creation time comes from the fake clock, so entries made without an advance() between
    // them carry equal times, and their order has to come from the order of enqueueing or storing.
    OutboxEntry entry(const QString& tempId, const QString& chatId = u"c1"_s) {
        OutboxEntry e;
        e.tempId = tempId;
        e.chatId = chatId;
        e.content = u"text of "_s + tempId;
        e.messageType = u"ic"_s;
        e.createdAt = clock_.now();
        return e;
    }

    // Steps the fake clock in small pieces, letting the network answer in between.
    void advance(qint64 ms, qint64 step = 100) {
        // The last piece is cut to what is left: 250 ms goes as 100, 100 and 50. One big jump
        // would give replies no chance to arrive between two timers that depend on them.
        for (qint64 done = 0; done < ms; done += step) {
            clock_.advance(std::min(step, ms - done));
            testing::settleFor(3);
        }
        testing::settleFor(20);
    }
    // Polls in real time and leaves the fake clock alone, so a condition that hangs on a timer of
    // the code under test needs an advance() first.
    bool until(const std::function<bool()>& done) { return testing::spinUntil(done, 5000); }

    MessagesState& messages() { return stub_.state<MessagesState>(); }
    // Each arrival reads as route and temporary id, such as "socket:A1", so one list comparison
    // checks the order and the way taken.
    QStringList arrivalOrder() {
        QStringList ids;
        for (const auto& a : messages().arrivals) {
            ids.append(a.route + u":"_s + a.tempId);
        }
        return ids;
    }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    dotenv::DotEnv env_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<PendingActionsService> pending_;
    std::unique_ptr<OutboxService> outbox_;
    QList<qint64> arrivalsAt_;
};

TEST_F(OutboxIntegrationTest, ARetryableRefusalHoldsOnlyItsChat) {
    make(false);
    connectSocket();
    // One refusal is queued, and the first message to arrive, A1, uses it up; later ones get the
    // normal answer.
    messages().socketRefusals.push_back(QJsonObject{
        {"action"_L1, u"error"_s}, {"error"_L1, u"Busy"_s}, {"code"_L1, u"busy"_s}, {"retryable"_L1, true}});
    outbox_->load(u"u1"_s);
    const qint64 start = clock_.nowMs();
    outbox_->enqueue(entry(u"A1"_s, u"A"_s));
    outbox_->enqueue(entry(u"A2"_s, u"A"_s));
    outbox_->enqueue(entry(u"B1"_s, u"B"_s));
    // The clock has not moved yet, so the refusal comes back at the start time and the 2 s hold
    // counts from there.
    ASSERT_TRUE(until([&] { return outbox_->byId(u"A1"_s)->retryAfter.has_value(); }));
    advance(5000);
    ASSERT_TRUE(until([&] { return outbox_->entries().isEmpty(); }));
    // A1 is refused and holds chat A, so A2 stays behind it while B1 of the other chat passes.
    // After the hold A1 goes again, and A2 follows.
    EXPECT_EQ(arrivalOrder(), (QStringList{u"socket:A1"_s, u"socket:B1"_s, u"socket:A1"_s, u"socket:A2"_s}));
    ASSERT_EQ(arrivalsAt_.size(), 4);
    EXPECT_GE(arrivalsAt_[1] - start, 600);   // B1 at least 600 ms after A1
    EXPECT_GE(arrivalsAt_[2] - start, 2000);  // A1 waited its 2 s
    EXPECT_GT(arrivalsAt_[3], arrivalsAt_[2]);
    // Four arrivals leave three messages, since the refused A1 was not stored.
    EXPECT_EQ(messages().storedCount(), 3);
}

TEST_F(OutboxIntegrationTest, NoAckThenAnHttpResendThenALateSocketAckLeavesOneMessage) {
    make(true);
    connectSocket();
    messages().socketAnswer = MessagesState::SocketAnswer::hold;
    stub_.script(u"POST"_s, kPost, {Step::hang()});
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    ASSERT_TRUE(until([&] { return messages().arrivals.size() == 1; }));
    advance(OutboxService::kNoAckFallbackMs);
    ASSERT_TRUE(until([&] { return stub_.heldCount() == 1; }));
    // The socket send was the first attempt and the HTTP resend is the second.
    EXPECT_EQ(outbox_->byId(u"t1"_s)->attempts, 2);

    // The socket's acknowledgement arrives while the HTTP resend is under way.
    EXPECT_EQ(fake::releaseHeld(stub_), 1);
    // The entry has to go on the socket's word alone, as the POST is still held at this point.
    ASSERT_TRUE(until([&] { return outbox_->entries().isEmpty(); }));
    stub_.release();
    ASSERT_TRUE(until([&] { return messages().arrivals.size() == 2; }));
    // Half a minute of fake time gives a wrong third send the chance to show itself in the arrival
    // list.
    advance(30000);

    EXPECT_EQ(arrivalOrder(), (QStringList{u"socket:t1"_s, u"http:t1"_s}));
    EXPECT_EQ(messages().storedCount(), 1);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    EXPECT_FALSE(outbox_->inFlightId());
    const fake::Request post = stub_.log().requests(u"POST"_s, kPost).at(0);
    EXPECT_EQ(post.header("Authorization"), "Bearer token-1");
    EXPECT_FALSE(post.jsonObject()->contains("action"_L1));
    EXPECT_EQ(post.jsonObject()->value("temp_message_id"_L1).toString(), u"t1"_s);
}

TEST_F(OutboxIntegrationTest, TheSocketDroppingMidFlightResendsTheMessageOnceAfterReconnect) {
    make(false);
    connectSocket();
    // With no answer the entry stays in flight, which is the state the drop has to catch it in.
    messages().socketAnswer = MessagesState::SocketAnswer::silent;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    ASSERT_TRUE(until([&] { return messages().arrivals.size() == 1; }));
    // Set before the connection is cut, so that the resend after reconnecting is acknowledged.
    messages().socketAnswer = MessagesState::SocketAnswer::ack;
    stub_.sockets().abort(stub_.sockets().clients().last());
    ASSERT_TRUE(until([&] { return socket_->currentStatus() != S::connected; }));
    // The drop puts the entry back to waiting at once, without any clock time passing.
    EXPECT_EQ(outbox_->byId(u"t1"_s)->state, OutboxState::waiting);
    advance(2000);  // the socket's first reconnection after 1 s
    ASSERT_TRUE(until([&] { return outbox_->entries().isEmpty(); }));
    // Runs on well past the resend, so the count of two below also rules out a later repeat.
    advance(20000);
    EXPECT_EQ(messages().arrivalsOf(u"t1"_s), 2);
    EXPECT_EQ(messages().storedCount(), 1);
}

TEST_F(OutboxIntegrationTest, ARestartSendsEveryReadableStoredEntryInOrder) {
    // Stands for an app that ended in the middle of a send: the entry is stored as sending, with
    // one attempt spent.
    QJsonObject sending = entry(u"t1"_s).toJson().toObject();
    sending.insert("state"_L1, u"sending"_s);
    sending.insert("attempts"_L1, 1);
    QJsonArray stored{sending, entry(u"t2"_s).toJson().toObject(), QJsonValue(u"garbage"_s),
                      entry(u"t4"_s).toJson().toObject()};
    prefs_->setString(OutboxService::storageKey(u"u1"_s),
                      QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    make(false);
    // The socket is up before load(), so the first send starts within load() and the attempt count
    // checked below is already 2 without an advance().
    connectSocket();
    outbox_->load(u"u1"_s);
    // Four elements were stored; the bare string is no entry and is dropped, and t4 behind it
    // still loads.
    ASSERT_EQ(outbox_->entries().size(), 3);
    EXPECT_EQ(outbox_->entries()[0].attempts, 2);  // its stored attempt, and this send
    advance(3000);
    ASSERT_TRUE(until([&] { return outbox_->entries().isEmpty(); }));
    EXPECT_EQ(arrivalOrder(), (QStringList{u"socket:t1"_s, u"socket:t2"_s, u"socket:t4"_s}));
    // Dropping a damaged element leaves a backup under its own key, while the main key ends as an
    // empty list once the rest is sent.
    EXPECT_TRUE(prefs_->getStringList(OutboxStore::backupKey(u"u1"_s)).has_value());
    EXPECT_EQ(prefs_->getString(OutboxService::storageKey(u"u1"_s)), u"[]"_s);
}

TEST_F(OutboxIntegrationTest, SignOutDuringASendThenAnotherAccountSendsNothingOfTheFirst) {
    make(true);  // the socket stays down: the message goes by HTTP
    outbox_->load(u"u1"_s);
    // With tokens held, the HTTP send stops before it has anything to authorise itself with, which
    // is the moment the sign-out must hit.
    tokens_.hold = true;
    outbox_->enqueue(entry(u"t1"_s));
    advance(OutboxService::kFallbackMs);
    ASSERT_TRUE(until([&] { return tokens_.heldCount() == 1; }));  // the send waits for u1's token

    // The order matters: the reset comes before the token is released, so the waiting send wakes
    // up with the second account's token and must notice that its outbox has moved on.
    outbox_->reset();
    tokens_.token = u"token-of-u2"_s;
    tokens_.hold = false;
    tokens_.release();
    outbox_->load(u"u2"_s);
    advance(30000);
    EXPECT_EQ(stub_.log().count(u"POST"_s, kPost), 0);
    EXPECT_TRUE(messages().arrivals.empty());
    EXPECT_TRUE(outbox_->entries().isEmpty());
    // The unsent message is still in the first account's store after the sign-out; only the
    // sending stopped.
    EXPECT_EQ(QJsonDocument::fromJson(prefs_->getString(OutboxService::storageKey(u"u1"_s))->toUtf8())
                  .array()
                  .size(),
              1);
}

TEST_F(OutboxIntegrationTest, TheBackupRouteAnswersAndItsWaits) {
    make(true);
    outbox_->load(u"u1"_s);
    const fake::Reply limited = fake::Reply::error(429, u"Slow down"_s).withHeader("Retry-After", "1.5");
    stub_.script(u"POST"_s, kPost, {Step::respond(limited), Step::pass()});
    QList<WebSocketResponsePtr> acks;
    // The socket is never connected in this test, so an acknowledgement seen on this signal can
    // only come from the HTTP route.
    QObject::connect(socket_.get(), &WebSocketService::responses, [&](const WebSocketResponsePtr& r) {
        if (r->as<MessageAckResponse>()) {
            acks.append(r);
        }
    });
    outbox_->enqueue(entry(u"t1"_s));
    advance(OutboxService::kFallbackMs);
    ASSERT_TRUE(until([&] { return stub_.log().count(u"POST"_s, kPost) == 1; }));
    // Lets the 429 be read while the clock stands, so the wait starts here. Retry-After 1.5 means
    // 1500 ms: after 1400 there is still one POST, and at 1600 the second has gone.
    testing::settleFor(50);
    advance(1400);
    EXPECT_EQ(stub_.log().count(u"POST"_s, kPost), 1);
    advance(200);
    ASSERT_TRUE(until([&] { return outbox_->entries().isEmpty(); }));
    EXPECT_EQ(stub_.log().count(u"POST"_s, kPost), 2);
    ASSERT_TRUE(until([&] { return acks.size() == 1; }));
    const auto* ack = acks[0]->as<MessageAckResponse>();
    EXPECT_EQ(ack->tempMessageId, u"t1"_s);
    EXPECT_EQ(ack->chatId, u"c1"_s);
    EXPECT_FALSE(ack->messageId.isEmpty());
}

TEST_F(OutboxIntegrationTest, AnAbortedPostSendsNothingOrStopsItsTransfer) {
    stub_.route(u"POST"_s, fake::base::chat + u"/slow"_s,
                [](const fake::Request&) { return fake::Reply::empty(); });
    const QString url = stub_.url(fake::base::chat + u"/slow"_s).toString();

    // Aborted while it waits for its token: it never goes out.
    tokens_.hold = true;
    auto early = std::make_shared<HttpAbort>();
    auto first = testing::start(http_->post(url, QJsonObject{{"a"_L1, 1}}, early));
    ASSERT_TRUE(until([&] { return tokens_.heldCount() == 1; }));
    // Aborted before the token is released, so the call wakes up already cancelled. Tokens then
    // flow freely again, which the second half needs to get as far as the service.
    early->abort();
    tokens_.hold = false;
    tokens_.release();
    ASSERT_TRUE(until([&] { return first->done; }));
    EXPECT_TRUE(first->error);
    EXPECT_EQ(stub_.log().count(u"POST"_s, fake::base::chat + u"/slow"_s), 0);

    // Aborted while the service holds it: the call fails at once.
    stub_.script(u"POST"_s, fake::base::chat + u"/slow"_s, {Step::hang()});
    auto late = std::make_shared<HttpAbort>();
    auto second = testing::start(http_->post(url, QJsonObject{{"a"_L1, 2}}, late));
    ASSERT_TRUE(until([&] { return stub_.heldCount() == 1; }));
    late->abort();
    ASSERT_TRUE(until([&] { return second->done; }));
    // Rethrowing a null exception pointer is undefined behaviour, so the test stops here if the
    // call ended without an error.
    ASSERT_TRUE(second->error);
    try {
        std::rethrow_exception(second->error);
    } catch (const NetworkException& e) {
        EXPECT_EQ(e.message(), u"The request was aborted"_s);
    }
    // Lets go of the request the scripted hang still holds.
    stub_.releaseAll();
}

}  // namespace
}  // namespace zt
