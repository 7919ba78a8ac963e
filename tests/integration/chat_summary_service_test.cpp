// The chat summary service against the stand-in: an empty list answers one done piece and stores
// nothing; a socket answer of three pieces is stored once (latest and history, "venice") and ends with
// the socket route's done piece and one more; a failure after two pieces stores them before the
// failure arrives; with no socket the HTTP route is used and its provider is stored.

#include "features/chat/data/services/chat_summary_service.h"

#include <gtest/gtest.h>

#include "core/services/ai/ai_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/ai_summary_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs the real summary service against the fake server and checks both what it hands to its sink
// and what it leaves in the store. One helper runs a generation to its end and returns the
// collected pieces with the text of any failure; the tests then read the latest summary and the
// history back. Whether the socket is connected beforehand decides which route answers, so tests
// of the socket route connect first.
Message line(int second) {
    Message m;
    m.messageId = u"m%1"_s.arg(second);
    m.content = u"hello"_s;
    m.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second);
    return m;
}

class ChatSummaryServiceTest : public ::testing::Test {
protected:
    ChatSummaryServiceTest() : connectivity_(std::make_unique<testing::FakeReachabilitySource>()) {}
    // The socket keeps pointers to the clock and the environment, both declared before it in the
    // fixture and so destroyed after it.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        env_.loadFromString(u"WEBSOCKET_URL="_s + stub_.wsUrl().toString());
        tokens_.token = u"alice"_s;
        testing::await(connectivity_.initialize());
        WebSocketService::Options options;
        options.clock = &clock_;
        options.env = &env_;
        socket_ = std::make_unique<WebSocketService>(tokens_, connectivity_, nullptr, nullptr, options);
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        ai_ = std::make_unique<AiService>(*http_, stub_.url(fake::base::chat).toString(), &clock_);
        store_ = std::make_unique<SqliteSummaryStore>(cache_testing::memoryDatabase());
        summaries_ = std::make_unique<ChatSummaryService>(*store_, *ai_, *socket_, &clock_);
    }

    // failure stays empty when the generation ends without an exception. Pieces received before a
    // failure are kept.
    struct Outcome {
        QList<AiStreamChunk> chunks;
        QString failure;
    };
    // Runs one generation to its end, moving the fake clock over the 500 ms connection wait.
    Outcome generate(QList<Message> messages) {
        // Shared with the sink, so that a generation still running after the wait below has run
        // out does not write into a destroyed local.
        auto out = std::make_shared<Outcome>();
        auto run = testing::start(
            summaries_->startSummaryGeneration(u"c1"_s, u"en"_s, 7, std::move(messages),
                                               [out](const AiStreamChunk& c) { out->chunks.append(c); }));
        // Up to 40 × 50 = 2000 ms of fake time; the connection wait is over after ten steps.
        // Settling between steps lets network replies in.
        for (int i = 0; i < 40 && !run->done; ++i) {
            clock_.advance(50);
            testing::settleFor(5);
        }
        // A non-fatal check, because gtest's fatal ones can only be used in functions returning
        // void.
        EXPECT_TRUE(testing::spinUntil([&] { return run->done; }, 3000));
        // The task keeps its exception instead of throwing it here, so it is rethrown to get at
        // its text.
        if (run->error) {
            try {
                std::rethrow_exception(run->error);
            } catch (const std::exception& e) {
                out->failure = failureText(e);
            }
        }
        return *out;
    }
    // Puts text and done mark into one string, so order and ending can be compared together: "One"
    // stays "One", and an empty done piece becomes "|done". The provider is left out and needs its
    // own check.
    static QStringList texts(const QList<AiStreamChunk>& chunks) {
        QStringList list;
        for (const AiStreamChunk& c : chunks) {
            list.append(c.text + (c.isDone ? u"|done"_s : QString()));
        }
        return list;
    }
    QList<SummaryHistoryRecord> history() { return testing::await(store_->history(u"c1"_s)); }
    // Reads through the service, while the history above comes straight from the store.
    std::optional<SummaryRecord> latest() { return testing::await(summaries_->getCachedSummary(u"c1"_s)); }

    fake::FakeService stub_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    testing::FakeIdTokenSource tokens_;
    ConnectivityService connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AiService> ai_;
    std::unique_ptr<SqliteSummaryStore> store_;
    std::unique_ptr<ChatSummaryService> summaries_;
};

TEST_F(ChatSummaryServiceTest, AnEmptyListAnswersOneDonePieceAndStoresNothing) {
    const Outcome out = generate({});
    ASSERT_EQ(out.chunks.size(), 1);
    EXPECT_EQ(out.chunks[0], (AiStreamChunk{u"No messages yet."_s, true, AiProvider::unknown}));
    EXPECT_FALSE(latest().has_value());
}

TEST_F(ChatSummaryServiceTest, ThreeSocketPiecesAreStoredOnceAndEndWithTwoDonePieces) {
    testing::await(socket_->connect());
    // Without a connection the service would take the HTTP route, and the pieces set below would
    // not be the ones answered.
    ASSERT_EQ(socket_->currentStatus(), WebSocketStatus::connected);
    stub_.state<fake::RealtimeState>().aiChunks = {u"One"_s, u" two"_s, u" three"_s};
    const Outcome out = generate({line(1), line(5)});
    EXPECT_TRUE(out.failure.isEmpty()) << out.failure.toStdString();
    EXPECT_EQ(texts(out.chunks), (QStringList{u"One"_s, u" two"_s, u" three"_s, u"|done"_s, u"|done"_s}));
    const auto stored = latest();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->summary, u"One two three"_s);
    EXPECT_EQ(stored->provider, u"venice"_s);
    // The 7 passed by generate(), not the two messages in the list.
    EXPECT_EQ(stored->messageCountAtGeneration, 7);
    // The time of the newest message given, second 5, in milliseconds: 1'700'000'005'000.
    EXPECT_EQ(stored->lastMessageTimestampMs, line(5).createdAt.toMSecsSinceEpoch());
    // Two done pieces arrive, but only one history entry may come of them.
    EXPECT_EQ(history().size(), 1);
}

TEST_F(ChatSummaryServiceTest, AFailureAfterTwoPiecesStoresThemFirst) {
    testing::await(socket_->connect());
    auto& realtime = stub_.state<fake::RealtimeState>();
    realtime.aiChunks = {u"One"_s, u" two"_s};
    realtime.aiError = QJsonObject{{"action"_L1, u"aiError"_s}, {"error"_L1, u"model overloaded"_s}};
    const Outcome out = generate({line(1)});
    EXPECT_FALSE(out.failure.isEmpty());
    // No done piece follows a failure; the caller learns of the end through the exception.
    EXPECT_EQ(texts(out.chunks), (QStringList{u"One"_s, u" two"_s}));
    ASSERT_TRUE(latest().has_value());
    // The partial text is stored as the latest summary, just like a complete one.
    EXPECT_EQ(latest()->summary, u"One two"_s);
    EXPECT_EQ(history().size(), 1);
}

TEST_F(ChatSummaryServiceTest, WithoutTheSocketTheHttpRouteIsUsedAndItsProviderStored) {
    // The socket was built in SetUp with a pointer to env_, so a change made here still counts
    // when it connects.
    env_.loadFromString(u"WEBSOCKET_URL=ws://127.0.0.1:9/none"_s);  // the socket cannot connect
    // Server-sent events, each closed by a blank line. Only the first names a provider, which has
    // to be remembered through the second and the done event.
    stub_.state<fake::AiSummaryState>().pieces = {
        "data: {\"text\":\"Short\",\"provider\":\"gemini_nano\"}\n\n", "data: {\"text\":\" tale\"}\n\n",
        "event: done\ndata: {}\n\n"};
    const Outcome out = generate({line(1)});
    EXPECT_TRUE(out.failure.isEmpty()) << out.failure.toStdString();
    ASSERT_TRUE(latest().has_value());
    EXPECT_EQ(latest()->summary, u"Short tale"_s);
    EXPECT_EQ(latest()->provider, u"gemini_nano"_s);
    // The done event's data is empty, so this provider was carried over from the first piece.
    EXPECT_EQ(out.chunks.last(), (AiStreamChunk{QString(), true, AiProvider::geminiNano}));
}

}  // namespace
}  // namespace zt
