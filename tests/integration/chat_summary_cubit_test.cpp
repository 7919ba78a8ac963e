// The chat summary holder over the summary service against the stand-in: an empty list and three socket
// pieces end in one loaded summary; failures of the stream (after two pieces, too few credits, a refused
// own key) are worded; the credit check stops a user short of credits unless an own key pays; pieces
// 30 ms apart are published at most once per 100 ms and the whole text always arrives; the stored summary
// is outdated once the chat grew; closing during a generation cancels it and publishes nothing more.

#include "features/chat/presentation/cubit/chat_summary_cubit.h"

#include <gtest/gtest.h>

#include "core/services/ai/ai_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"
#include "features/chat/data/services/chat_summary_service.h"
#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drives the chat summary holder on a fake clock and records the states it publishes. Beneath the
// holder sits either the real summary service, which reaches the fake server over a socket, or a
// paced one that makes up numbered pieces itself. A listener appends published states to one list,
// and most tests compare that list or its last entry. Network replies arrive in real time while
// sleeps wait for the fake clock, so the helpers alternate between advancing the clock and letting
// the event loop run.
Message line(int second, const QString& content = u"hello"_s) {
    Message m;
    m.messageId = u"m%1"_s.arg(second);
    m.content = content;
    m.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second);
    return m;
}

// Pieces "p0" … "p<n-1>" 30 ms apart on the fake clock, then the closing piece; counts the generations
// and stops at a cancelled one.
class PacedSummaries : public ChatSummaryService {
public:
    using ChatSummaryService::ChatSummaryService;
    // Piece i is handed over at 30 × (i + 1) ms, so ten pieces arrive at 30, 60 … 300 ms. The flag
    // is read after each sleep and before the piece is delivered, so a cancelled run ends without
    // another piece, though only once the clock has passed the pending sleep.
    QCoro::Task<void> startSummaryGeneration(QString, QString, qint64, QList<Message>, ChunkSink onChunk,
                                             std::shared_ptr<bool> cancelled) override {
        ++generations;
        for (int i = 0; i < pieces; ++i) {
            QCoro::Task<> pause = async::sleep(*clock, 30);
            co_await std::move(pause);
            if (cancelled && *cancelled) {
                co_return;
            }
            onChunk(AiStreamChunk{u"p%1"_s.arg(i), false, std::nullopt});
        }
        // No sleep comes before the closing piece, so it follows the last text piece at the same
        // fake time. It has no text and no provider.
        onChunk(AiStreamChunk{QString(), true, std::nullopt});
    }
    // Dereferenced unchecked for each piece, so it must be set before a generation starts; SetUp
    // does that.
    async::Clock* clock = nullptr;
    int pieces = 10;
    int generations = 0;
};

class ChatSummaryCubitTest : public ::testing::Test {
protected:
    ChatSummaryCubitTest() : connectivity_(std::make_unique<testing::FakeReachabilitySource>()) {}
    // The server must run first, because the socket and HTTP addresses come from it. If it fails
    // to start, the fatal assertion ends the setup and the test body is not run.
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
        paced_ = std::make_unique<PacedSummaries>(*store_, *ai_, *socket_, &clock_);
        paced_->clock = &clock_;
        credits_ = std::make_unique<CreditsService>(*http_, prefs_.preferences,
                                                    stub_.url(fake::base::credits).toString());
    }

    // Settings are read through the callback, so a test may change settings_ after the holder is
    // made. Both lambdas capture the fixture, so the holder must not outlive it; the tests keep it
    // in a local variable. The listener does not receive the initial state, so states_ stays empty
    // until something is published.
    std::unique_ptr<ChatSummaryCubit> cubitOver(ChatSummaryService& summaries) {
        auto cubit = std::make_unique<ChatSummaryCubit>(
            u"c1"_s, summaries, *credits_, [this] { return settings_; }, &clock_);
        cubit->listen([this](const ChatSummaryState& s) { states_.append(s); });
        return cubit;
    }
    // Runs one generation to its end, moving the fake clock in 30 ms steps.
    void generate(ChatSummaryCubit& cubit, QList<Message> messages) {
        auto run = testing::start(cubit.generateSummaryStream(u"en"_s, 7, std::move(messages)));
        // Each step equals the gap between paced pieces, and the settling in between lets the
        // resumed generation begin its next sleep before time moves again. The limit is 60 × 30 =
        // 1800 ms of fake time, well over the 300 ms a paced run takes.
        for (int i = 0; i < 60 && !run->done; ++i) {
            clock_.advance(30);
            testing::settleFor(5);
        }
        // Allows real time for a network reply that is still on its way. A failure here leaves
        // only this helper; the calling test goes on.
        ASSERT_TRUE(testing::spinUntil([&] { return run->done; }, 3000));
    }
    // Null when nothing was published or when the newest state is of another type. The pointer
    // refers into states_, so it must not be kept across another generation or a clear.
    template <typename T>
    const T* last() const {
        return states_.isEmpty() ? nullptr : std::get_if<T>(&states_.last());
    }
    // Changes the balance on the server and empties the one held by the credits service, so that
    // an earlier number does not decide the next check.
    void setBalance(qint64 credits) {
        stub_.state<fake::CosmeticsState>().balances[u"alice"_s] = credits;
        credits_->setBalance(std::nullopt);
    }

    // Members are destroyed in reverse order, so the services come after the clock, environment,
    // token source and store that they refer to.
    fake::FakeService stub_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    testing::FakeIdTokenSource tokens_;
    ConnectivityService connectivity_;
    cache_testing::TempPreferences prefs_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AiService> ai_;
    std::unique_ptr<SqliteSummaryStore> store_;
    std::unique_ptr<ChatSummaryService> summaries_;
    std::unique_ptr<PacedSummaries> paced_;
    std::unique_ptr<CreditsService> credits_;
    ModelSettings settings_;
    QList<ChatSummaryState> states_;
};

TEST_F(ChatSummaryCubitTest, AnEmptyListAndThreeSocketPiecesEndInOneLoadedSummary) {
    auto cubit = cubitOver(*summaries_);
    generate(*cubit, {});
    ASSERT_EQ(states_.size(), 2);
    EXPECT_EQ(states_[0], ChatSummaryState(ChatSummaryLoading{}));
    EXPECT_EQ(states_[1],
              ChatSummaryState(ChatSummaryLoaded{u"No messages yet."_s, AiProvider::unknown, false}));

    states_.clear();
    // Connected before the generation so that the answer comes over the socket.
    testing::await(socket_->connect());
    stub_.state<fake::RealtimeState>().aiChunks = {u"One"_s, u" two"_s, u" three"_s};
    generate(*cubit, {line(1), line(5)});
    ASSERT_NE(last<ChatSummaryLoaded>(), nullptr);
    EXPECT_EQ(*last<ChatSummaryLoaded>(), (ChatSummaryLoaded{u"One two three"_s, AiProvider::venice, false}));
    // The service ends a socket answer with two done pieces; the second must not add another equal
    // state.
    EXPECT_EQ(std::count(states_.cbegin(), states_.cend(), states_.last()), 1)
        << "the closing pieces publish once";
}

TEST_F(ChatSummaryCubitTest, FailuresOfTheStreamAreWorded) {
    testing::await(socket_->connect());
    auto& realtime = stub_.state<fake::RealtimeState>();
    auto cubit = cubitOver(*summaries_);
    realtime.aiChunks = {u"One"_s, u" two"_s};
    realtime.aiError = QJsonObject{{"action"_L1, u"aiError"_s}, {"error"_L1, u"model overloaded"_s}};
    generate(*cubit, {line(1)});
    ASSERT_NE(last<ChatSummaryError>(), nullptr);
    EXPECT_TRUE(last<ChatSummaryError>()->message.startsWith(u"Failed to generate summary: "_s));
    EXPECT_TRUE(last<ChatSummaryError>()->message.contains(u"model overloaded"_s));
    // This reply has no "ownKey" field, so the error carries no code.
    EXPECT_FALSE(last<ChatSummaryError>()->errorCode);

    // Apart from the action, this reply holds nothing but its error text, so it is the wording
    // that leads to the credits state instead of a plain error.
    realtime.aiError =
        QJsonObject{{"action"_L1, u"aiError"_s}, {"error"_L1, u"Insufficient credits for this request"_s}};
    generate(*cubit, {line(1, u"a longer line"_s)});
    ASSERT_NE(last<ChatSummaryInsufficientCredits>(), nullptr);
    // 13 is the length of "a longer line": the price shown is worked out from the message text,
    // since the reply names no amount.
    EXPECT_EQ(last<ChatSummaryInsufficientCredits>()->requiredCredits,
              estimateCredits(AiActionType::summarization, 13).credits);

    // The value of "ownKey" is passed on as the error code, separate from the message.
    realtime.aiError =
        QJsonObject{{"action"_L1, u"aiError"_s}, {"error"_L1, u"refused"_s}, {"ownKey"_L1, u"key_invalid"_s}};
    generate(*cubit, {line(1)});
    ASSERT_NE(last<ChatSummaryError>(), nullptr);
    EXPECT_EQ(last<ChatSummaryError>()->errorCode, u"key_invalid"_s);
}

TEST_F(ChatSummaryCubitTest, TheCreditCheckStopsAUserShortOfCreditsUnlessAnOwnKeyPays) {
    const qint64 price = estimateCredits(AiActionType::summarization, 5).credits;  // "hello"
    // With a price of 0, the balance set next would be negative and the case would no longer mean
    // "one credit short".
    ASSERT_GE(price, 1);
    setBalance(price - 1);
    struct Case {
        const char* name;
        std::optional<SavedModelKey> key;
        ModelRestriction restriction;
        bool stopped;
    };
    const SavedModelKey key{u"openrouter"_s, u"some-model"_s, u"…abcd"_s};
    // A key lifts the credit check only when the restriction is none. With either restriction the
    // user is stopped just as if there were no key.
    for (const Case& c : {Case{"no key", std::nullopt, ModelRestriction::none, true},
                          Case{"own key", key, ModelRestriction::none, false},
                          Case{"own key, under 18", key, ModelRestriction::under18, true},
                          Case{"own key, no birthdate", key, ModelRestriction::noBirthdate, true}}) {
        settings_ = ModelSettings{};
        settings_.key = c.key;
        settings_.restriction = c.restriction;
        states_.clear();
        // The paced service is shared by all cases and its counter is not reset, so each case
        // compares the difference.
        const int before = paced_->generations;
        auto cubit = cubitOver(*paced_);
        generate(*cubit, {line(1)});
        EXPECT_EQ(paced_->generations - before, c.stopped ? 0 : 1) << c.name;
        if (c.stopped) {
            // The list holds this single state: the check comes before the loading state and
            // before the service is called.
            EXPECT_EQ(states_, (QList<ChatSummaryState>{ChatSummaryInsufficientCredits{price}})) << c.name;
        } else {
            EXPECT_NE(last<ChatSummaryLoaded>(), nullptr) << c.name;
        }
    }
    // Just enough credits.
    settings_ = ModelSettings{};
    // A balance equal to the price is enough, while one less was refused above. The settings were
    // just reset, so no key from the loop pays here.
    setBalance(price);
    auto cubit = cubitOver(*paced_);
    generate(*cubit, {line(1)});
    EXPECT_NE(last<ChatSummaryLoaded>(), nullptr);
}

TEST_F(ChatSummaryCubitTest, PiecesThirtyMillisecondsApartArePublishedAtMostEveryHundred) {
    auto cubit = cubitOver(*paced_);
    generate(*cubit, {line(1)});
    // Counted from the start, the piece at 90 ms is too early and the one at 120 ms publishes p0
    // to p3. At 210 ms only 90 ms have passed since then, so the next state comes at 240 ms with
    // p4 to p7 added. The closing piece at 300 ms does not wait for the interval. No piece names a
    // provider, yet the loaded state says venice.
    const QList<ChatSummaryState> expected = {
        ChatSummaryLoading{}, ChatSummaryStreaming{u"p0p1p2p3"_s, std::nullopt},  // at 120 ms
        ChatSummaryStreaming{u"p0p1p2p3p4p5p6p7"_s, std::nullopt},                // at 240 ms
        ChatSummaryLoaded{u"p0p1p2p3p4p5p6p7p8p9"_s, AiProvider::venice, false},  // the last piece, always
    };
    EXPECT_EQ(states_, expected);
}

TEST_F(ChatSummaryCubitTest, TheStoredSummaryIsOutdatedOnceTheChatGrew) {
    auto cubit = cubitOver(*summaries_);
    testing::await(cubit->loadCachedSummary(130));
    EXPECT_TRUE(states_.isEmpty()) << "nothing stored: nothing shown";
    testing::await(
        store_->saveLatest(SummaryRecord{u"c1"_s, u"Before"_s, 120, 0, 0, u"gemini_nano"_s, std::nullopt}));
    // The record was made at 120 messages and the chat now has 130, so the last field, the
    // outdated mark, is true. With 120 below it is false.
    testing::await(cubit->loadCachedSummary(130));
    EXPECT_EQ(cubit->state(), ChatSummaryState(ChatSummaryLoaded{u"Before"_s, AiProvider::geminiNano, true}));
    testing::await(cubit->loadCachedSummary(120));
    EXPECT_EQ(cubit->state(),
              ChatSummaryState(ChatSummaryLoaded{u"Before"_s, AiProvider::geminiNano, false}));
}

TEST_F(ChatSummaryCubitTest, ClosingDuringAGenerationCancelsItAndPublishesNothingMore) {
    auto cubit = cubitOver(*paced_);
    // Started directly instead of through generate(), which would run it to its end.
    auto run = testing::start(cubit->generateSummaryStream(u"en"_s, 7, {line(1)}));
    // Waits for the first state, so that the generation is under way before time moves.
    ASSERT_TRUE(testing::spinUntil([&] { return !states_.isEmpty(); }));
    clock_.advance(120);
    testing::settleFor(5);
    const qsizetype published = states_.size();
    cubit->close();
    // 20 × 30 = 600 ms is twice what the whole run needs, so a generation that was not cancelled
    // would publish in this time. The clock must also move for the sleeping generation to wake and
    // see the flag.
    for (int i = 0; i < 20; ++i) {
        clock_.advance(30);
        testing::settleFor(2);
    }
    // Closing must still let the coroutine finish, not leave it suspended.
    EXPECT_TRUE(testing::spinUntil([&] { return run->done; }, 3000));
    EXPECT_EQ(states_.size(), published);
}

}  // namespace
}  // namespace zt
