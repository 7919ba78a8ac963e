// The requests carried over the realtime socket, against the stand-in's realtime behaviour: joining,
// read marks and typing between two accounts, commands, edits, and the AI streams and estimate.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/ai_exceptions.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using S = WebSocketStatus;

// One signed-in client: its own token, connectivity and socket, all on the test's clock.
struct Account {
    // The clock and the environment are passed on by address, so both must outlive the account.
    // The fixture sees to that by declaring them ahead of its accounts.
    Account(const QString& user, async::FakeClock& clock, const dotenv::DotEnv& env)
        : connectivity(std::make_unique<testing::FakeReachabilitySource>()) {
        tokens.token = user;
        testing::await(connectivity.initialize());
        WebSocketService::Options options;
        options.clock = &clock;
        options.env = &env;
        socket = std::make_unique<WebSocketService>(tokens, connectivity, nullptr, nullptr, options);
        // The lambda captures this, so an account must stay at one address for its whole life. The
        // fixture therefore holds accounts by unique_ptr and does not move them.
        QObject::connect(socket.get(), &WebSocketService::responses,
                         [this](const WebSocketResponsePtr& r) { events.append(r); });
    }

    // Picks the responses of one type in order of arrival. It scans from the first event of the
    // test, so counts are cumulative: a second reaction gives size 2, not 1. The pointers lead
    // into responses that events keeps hold of, so they stay usable while the list grows.
    template <typename T>
    QList<const T*> received() const {
        QList<const T*> found;
        for (const auto& e : events) {
            if (const T* typed = e->as<T>()) {
                found.append(typed);
            }
        }
        return found;
    }

    // The socket was given the token source and the connectivity service, so both are declared
    // before it; members are destroyed in reverse order and the socket goes first.
    testing::FakeIdTokenSource tokens;
    ConnectivityService connectivity;
    std::unique_ptr<WebSocketService> socket;
    QList<WebSocketResponsePtr> events;
};

class RealtimeRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        env_.loadFromString(QStringLiteral("WEBSOCKET_URL=") + stub_.wsUrl().toString());
        alice_ = std::make_unique<Account>(QStringLiteral("alice"), clock_, env_);
        bob_ = std::make_unique<Account>(QStringLiteral("bob"), clock_, env_);
        // Each event becomes one line of name, space and compact JSON, such as coin_flipped
        // {"via":"menu"}, so a test can compare the whole sequence as a list of strings.
        Analytics::setSink([this](const QString& event, const QJsonObject& parameters) {
            analytics_.append(event + QLatin1Char(' ') +
                              QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact)));
        });
    }
    // The sink is static and captures the fixture. Left in place, it would append to a destroyed
    // list as soon as a later test logged an event.
    void TearDown() override { Analytics::setSink({}); }

    // ASSERT_EQ returns from this helper alone, so after a failure here the calling test still
    // runs on.
    void connect(Account& account) {
        testing::await(account.socket->connect());
        ASSERT_EQ(account.socket->currentStatus(), S::connected);
    }

    // Collects an AI stream to its end; the stream's idle limit runs on the fake clock.
    QStringList collect(AiChunkStream& stream) {
        QStringList texts;
        while (true) {
            // The read is started rather than awaited: the clock stands still here, so the
            // stream's own idle limit cannot end a read that gets no answer. The bounded spin does
            // that instead.
            auto next = testing::start(stream.next());
            if (!testing::spinUntil([&] { return next->done; }, 3000)) {
                // ADD_FAILURE with a plain return, because the ASSERT macros need a function
                // returning void.
                ADD_FAILURE() << "the stream stalled";
                return texts;
            }
            // Rethrowing here lets the caller catch the stream's failure by its type, as the
            // failure tests do. Chunks gathered so far are lost with it.
            if (next->error) {
                std::rethrow_exception(next->error);
            }
            // Two layers: the outer value is the result of the finished read, and an empty inner
            // one marks the regular end of the stream.
            if (!*next->value) {
                return texts;
            }
            texts.append((*next->value)->text);
        }
    }

    fake::RealtimeState& realtime() { return stub_.state<fake::RealtimeState>(); }

    // Steps the fake clock in small pieces so that heartbeats meet their pongs on the way.
    void advance(qint64 ms, qint64 step = 250) {
        // The last step is cut to what is left, so the clock moves by exactly ms: 600 goes as 250,
        // 250 and 100. The idle test depends on this, since it stops just short of a limit.
        for (qint64 done = 0; done < ms; done += step) {
            clock_.advance(std::min(step, ms - done));
            testing::settleFor(3);
        }
        testing::settleFor(10);
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    std::unique_ptr<Account> alice_;
    std::unique_ptr<Account> bob_;
    QStringList analytics_;
};

TEST_F(RealtimeRequestsTest, ReadMarksGoToTheChatAndTypingToTheOthers) {
    connect(*alice_);
    connect(*bob_);
    // The order of the joins matters: alice is in the chat when bob arrives, so she gets the one
    // ParticipantJoinedResponse counted below.
    testing::await(alice_->socket->joinChat(QStringLiteral("c1")));
    testing::await(bob_->socket->joinChat(QStringLiteral("c1")));
    EXPECT_EQ(alice_->socket->currentChatId(), QStringLiteral("c1"));
    ASSERT_TRUE(testing::spinUntil([&] { return realtime().members[QStringLiteral("c1")].size() == 2; }));

    // The timestamp is far above the 32-bit range, so the equality below also shows that it comes
    // through without being cut or rounded.
    EXPECT_TRUE(testing::await(alice_->socket->readUpTo(QStringLiteral("c1"), 1700000000123)));
    ASSERT_TRUE(testing::spinUntil([&] { return bob_->received<ReadUpToResponse>().size() == 1; }));
    const ReadUpToResponse* read = bob_->received<ReadUpToResponse>()[0];
    EXPECT_EQ(read->userId, QStringLiteral("alice"));
    EXPECT_EQ(read->timestamp, 1700000000123);

    EXPECT_TRUE(
        testing::await(bob_->socket->sendTypingIndicator(QStringLiteral("ch7"), QStringLiteral("c1"), true)));
    ASSERT_TRUE(testing::spinUntil([&] { return alice_->received<TypingIndicatorResponse>().size() == 1; }));
    EXPECT_EQ(alice_->received<TypingIndicatorResponse>()[0]->characterId, QStringLiteral("ch7"));
    EXPECT_TRUE(alice_->received<ParticipantJoinedResponse>().size() == 1);
    // An absence cannot be waited for, so the loop gets some time in which a wrongly echoed
    // indicator could still reach bob.
    testing::settleFor();
    EXPECT_TRUE(bob_->received<TypingIndicatorResponse>().isEmpty());

    // Leaving is not awaited: the current chat is cleared at once, and the service's confirmation
    // arrives later as an event.
    alice_->socket->leaveChat();
    EXPECT_FALSE(alice_->socket->currentChatId());
    ASSERT_TRUE(testing::spinUntil([&] { return alice_->received<LeftChatResponse>().size() == 1; }));
}

// Covers three states in turn: no connection, one that stays in the making past the wait, and one
// that completes in time. A join reports failure by throwing, while read marks and typing answer
// false.
TEST_F(RealtimeRequestsTest, WithoutAConnectionRequestsFailOrAnswerFalse) {
    // Not connected at all: no waiting.
    EXPECT_THROW(testing::await(alice_->socket->joinChat(QStringLiteral("c1"))), Exception);
    EXPECT_FALSE(testing::await(alice_->socket->readUpTo(QStringLiteral("c1"), 1)));
    EXPECT_FALSE(
        testing::await(alice_->socket->sendTypingIndicator(std::nullopt, QStringLiteral("c1"), true)));

    // A connection being made is waited for up to 5 s.
    alice_->tokens.hold = true;
    // With the token held back this cannot finish, so it is started and not awaited. One held
    // token request shows that the attempt is really under way before the requests are made.
    auto attempt = testing::start(alice_->socket->connect());
    ASSERT_TRUE(testing::spinUntil([&] { return alice_->tokens.heldCount() == 1; }));
    auto join = testing::start(alice_->socket->joinChat(QStringLiteral("c1")));
    auto typing =
        testing::start(alice_->socket->sendTypingIndicator(std::nullopt, QStringLiteral("c1"), true));
    testing::settleFor();
    ASSERT_TRUE(typing->done);
    EXPECT_FALSE(*typing->value);  // typing never waits
    EXPECT_FALSE(join->done);
    // Reaching the limit ends the join's wait but not the connection attempt, which still hangs on
    // its token and is completed further down.
    clock_.advance(WebSocketService::kConnectionWaitMs);
    ASSERT_TRUE(testing::spinUntil([&] { return join->done; }));
    // Rethrowing a null exception_ptr is undefined, so the error has to be there before the next
    // line.
    ASSERT_TRUE(join->error);
    EXPECT_THROW(std::rethrow_exception(join->error), Exception);

    // ... and one that comes within the wait lets the request through.
    auto read = testing::start(alice_->socket->readUpTo(QStringLiteral("c1"), 5));
    // The hold is lifted before the release, so that a token request made from now on is not
    // caught again.
    alice_->tokens.hold = false;
    alice_->tokens.release();
    ASSERT_TRUE(testing::spinUntil([&] { return read->done && attempt->done; }));
    EXPECT_TRUE(*read->value);
}

TEST_F(RealtimeRequestsTest, DiceAndCoinCommandsComeBackAsMessages) {
    connect(*alice_);
    testing::await(alice_->socket->joinChat(QStringLiteral("c1")));
    // The padding is deliberate: label and notation are trimmed and then joined, notation first,
    // into the args "2d6+1 fireball" expected below.
    EXPECT_TRUE(testing::await(alice_->socket->rollDice(QStringLiteral("ch1"), QStringLiteral("c1"),
                                                        QStringLiteral("  fireball "), QStringLiteral("ic"),
                                                        QStringLiteral(" 2d6+1 "), QStringLiteral("t9"))));
    EXPECT_TRUE(testing::await(alice_->socket->flipCoin(std::nullopt, QStringLiteral("c1"), std::nullopt,
                                                        QStringLiteral("ooc"), QStringLiteral("menu"))));
    // True means that the command went out, not that it was accepted. The refusal of "banana"
    // comes back separately as a CommandErrorResponse.
    EXPECT_TRUE(testing::await(alice_->socket->rollDice(std::nullopt, QStringLiteral("c1"), std::nullopt,
                                                        std::nullopt, QStringLiteral("banana"), QString())));
    ASSERT_TRUE(testing::spinUntil([&] {
        return alice_->received<NewMessageResponse>().size() == 2 &&
               alice_->received<CommandErrorResponse>().size() == 1;
    }));
    const auto messages = alice_->received<NewMessageResponse>();
    ASSERT_TRUE(messages[0]->message.diceRoll);
    EXPECT_EQ(messages[0]->message.diceRoll->toJson().value(QStringLiteral("label")).toString(),
              QStringLiteral("fireball"));
    EXPECT_EQ(messages[0]->message.characterId, QStringLiteral("ch1"));
    ASSERT_TRUE(messages[1]->message.coinFlip);
    EXPECT_EQ(messages[1]->message.messageType, QStringLiteral("ooc"));
    EXPECT_EQ(alice_->received<CommandErrorResponse>()[0]->error, QStringLiteral("Invalid dice notation"));

    // Frames are compared as text, so key order and missing keys count: without a character the
    // flip has no character_id, yet its empty theme_id and args are still sent.
    const QStringList frames = stub_.log().framesOf(stub_.sockets().clients().last());
    EXPECT_TRUE(frames.contains(QStringLiteral(
        R"({"action":"command","chat_id":"c1","name":"roll","args":"2d6+1 fireball","theme_id":"t9","character_id":"ch1","message_type":"ic"})")));
    EXPECT_TRUE(frames.contains(QStringLiteral(
        R"({"action":"command","chat_id":"c1","name":"flip","args":"","theme_id":"","message_type":"ooc"})")));
    // Analytics follow the call, not the outcome: the refused "banana" is logged too, and the
    // notation is the trimmed one.
    EXPECT_EQ(analytics_, (QStringList{QStringLiteral(R"(dice_rolled {"notation":"2d6+1"})"),
                                       QStringLiteral(R"(coin_flipped {"via":"menu"})"),
                                       QStringLiteral(R"(dice_rolled {"notation":"banana"})")}));
}

TEST_F(RealtimeRequestsTest, RollsFlipsAndGamesCarryTheirPayloadsWhateverTheSeedsLookLike) {
    connect(*alice_);
    testing::await(alice_->socket->joinChat(QStringLiteral("c1")));
    auto& dice = stub_.state<fake::DiceState>();
    // A seed may arrive as text; "4242" has to be read as the number 4242.
    dice.forcedSeed = QStringLiteral("4242");
    EXPECT_TRUE(testing::await(
        alice_->socket->rollDice(std::nullopt, QStringLiteral("c1"), QStringLiteral("smite"), std::nullopt,
                                 QStringLiteral("2d6 + 1d20 - 2"), QStringLiteral("ember"))));
    // The first roll must be back before the forced seed changes, or it could be made with the
    // second one.
    ASSERT_TRUE(testing::spinUntil([&] { return alice_->received<NewMessageResponse>().size() == 1; }));
    // Far beyond any integer type. The client has to clamp it, to 2147483647, the largest 32-bit
    // value, instead of converting it blindly.
    dice.forcedSeed = 1e300;
    EXPECT_TRUE(
        testing::await(alice_->socket->flipCoin(std::nullopt, QStringLiteral("c1"), QStringLiteral("lunch"),
                                                std::nullopt, QStringLiteral("command"))));
    alice_->socket->send(QJsonObject{{QStringLiteral("action"), QStringLiteral("command")},
                                     {QStringLiteral("chat_id"), QStringLiteral("c1")},
                                     {QStringLiteral("name"), QStringLiteral("farkle")},
                                     {QStringLiteral("args"), QStringLiteral("start")}});
    // Roll, flip and game arrive in the order they were sent, and the indexes below rely on that.
    ASSERT_TRUE(testing::spinUntil([&] { return alice_->received<NewMessageResponse>().size() == 3; }));
    const auto messages = alice_->received<NewMessageResponse>();

    const std::optional<DiceRoll>& roll = messages[0]->message.diceRoll;
    ASSERT_TRUE(roll);
    // The spaces are gone from the notation. Two d6 and one d20 make the three dice, and the
    // trailing "- 2" becomes the modifier -2.
    EXPECT_EQ(roll->notation, QStringLiteral("2d6+1d20-2"));
    EXPECT_EQ(roll->dice.size(), 3);
    EXPECT_EQ(roll->modifier, -2);
    EXPECT_EQ(roll->seed, 4242);
    EXPECT_EQ(roll->label, QStringLiteral("smite"));
    EXPECT_EQ(roll->themeId, QStringLiteral("ember"));
    // The message carries the theme itself and not just its id, so "ember" comes with an object
    // whose name is "Ember".
    ASSERT_TRUE(roll->theme);
    EXPECT_EQ(roll->theme->value(QStringLiteral("name")).toString(), QStringLiteral("Ember"));

    const std::optional<CoinFlip>& flip = messages[1]->message.coinFlip;
    ASSERT_TRUE(flip);
    EXPECT_EQ(flip->seed, 2147483647);
    EXPECT_EQ(flip->label, QStringLiteral("lunch"));

    const std::optional<FarkleGame>& game = messages[2]->message.game;
    ASSERT_TRUE(game);
    EXPECT_EQ(game->status, FarkleStatus::lobby);
    // Whoever starts the game is seated in the lobby from the outset.
    EXPECT_TRUE(game->isPlaying(QStringLiteral("alice")));
    // The chat's history keeps them too.
    EXPECT_EQ(stub_.state<fake::MessagesState>().chats[QStringLiteral("c1")].size(), 3);
}

TEST_F(RealtimeRequestsTest, EditsDeletionsAndReactionsAnswerWithEventsOrTheServiceErrors) {
    connect(*alice_);
    testing::await(alice_->socket->joinChat(QStringLiteral("c1")));
    realtime().messages.insert(QStringLiteral("m1"));
    alice_->socket->send(
        EditMessageAction(QStringLiteral("c1"), QStringLiteral("m1"), QStringLiteral("fixed")).toJson());
    alice_->socket->send(
        EditMessageAction(QStringLiteral("c1"), QStringLiteral("m404"), QStringLiteral("x")).toJson());
    alice_->socket->send(
        ReactToMessageAction(QStringLiteral("c1"), QStringLiteral("m1"), QStringLiteral("👍"), true).toJson());
    // The deletion goes last for two reasons: the edit and the reaction need m1 to exist, and its
    // answer, coming after the others, shows that they are in. That is why the first entries below
    // are read without another wait.
    alice_->socket->send(DeleteMessageAction(QStringLiteral("c1"), QStringLiteral("m1")).toJson());
    ASSERT_TRUE(testing::spinUntil([&] { return alice_->received<MessageDeletedResponse>().size() == 1; }));
    EXPECT_EQ(alice_->received<MessageEditedResponse>()[0]->content, QStringLiteral("fixed"));
    ASSERT_EQ(alice_->received<ErrorResponse>().size(), 1);
    EXPECT_EQ(alice_->received<ErrorResponse>()[0]->error, QStringLiteral("Message not found"));
    // The error names the message it is about, which lets a client with several edits under way
    // tell which one failed.
    EXPECT_EQ(alice_->received<ErrorResponse>()[0]->messageId, QStringLiteral("m404"));
    EXPECT_EQ(alice_->received<MessageReactionsResponse>()[0]->reactions.value(QStringLiteral("alice")),
              QStringList{QStringLiteral("👍")});
}

TEST_F(RealtimeRequestsTest, AnAiSummaryStreamsItsChunksAndIgnoresErrorsOfOtherRequests) {
    connect(*alice_);
    // The leading spaces belong to the text: chunks must come out untrimmed, or the joined words
    // would run together.
    realtime().aiChunks = {QStringLiteral("One"), QStringLiteral(" two"), QStringLiteral(" three")};
    // An outbox send refused in the middle of the answer: not the summary's business.
    realtime().aiInterjection = QJsonObject{{QStringLiteral("action"), QStringLiteral("error")},
                                            {QStringLiteral("error"), QStringLiteral("Rate limited")},
                                            {QStringLiteral("temp_message_id"), QStringLiteral("temp_9")}};
    // This makes the stream but sends no request yet; the first read inside collect() does that.
    AiChunkStream stream = alice_->socket->requestAiSummary(QStringLiteral("c1"), QStringLiteral("en"));
    testing::settleFor();
    EXPECT_TRUE(stub_.log().socketFrames().empty());  // nothing is sent before the stream is read
    EXPECT_EQ(collect(stream),
              (QStringList{QStringLiteral("One"), QStringLiteral(" two"), QStringLiteral(" three")}));
    EXPECT_EQ(stub_.log().framesOf(stub_.sockets().clients().last()),
              QStringList{QStringLiteral(R"({"action":"aiSummarize","chat_id":"c1","locale":"en"})")});
}

TEST_F(RealtimeRequestsTest, AnAiStreamFailsAsItsAnswerSays) {
    connect(*alice_);
    const auto failure = [&](const QJsonObject& last) -> std::exception_ptr {
        realtime().aiError = last;
        AiChunkStream stream = alice_->socket->requestAiQa(
            QStringLiteral("c1"), QJsonArray{}, QStringLiteral("en"), QStringLiteral("Who is Ann?"));
        try {
            collect(stream);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    };
    const auto aiError = [](QJsonObject o) {
        o.insert(QStringLiteral("action"), QStringLiteral("aiError"));
        return o;
    };
    // Both signs are present here, a text about insufficient credits and an ownKey. The ownKey
    // wins, so the failure is about the model key and not about credits.
    try {
        std::rethrow_exception(
            failure(aiError({{QStringLiteral("error"), QStringLiteral("Not enough INSUFFICIENT credits")},
                             {QStringLiteral("ownKey"), QStringLiteral("key_invalid")}})));
    } catch (const ModelKeyException& e) {
        EXPECT_EQ(e.ownKey(), QStringLiteral("key_invalid"));
    }
    // Without an ownKey the text decides, and this one is taken as a lack of credits.
    EXPECT_THROW(std::rethrow_exception(
                     failure(aiError({{QStringLiteral("error"), QStringLiteral("Insufficient Credits")}}))),
                 InsufficientCreditsException);
    // A general error without a temp_message_id does end the stream, unlike the refused send in
    // the summary test, which carried one.
    try {
        std::rethrow_exception(
            failure(QJsonObject{{QStringLiteral("action"), QStringLiteral("error")},
                                {QStringLiteral("error"), QStringLiteral("Chat not found")}}));
    } catch (const Exception& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("Exception: Chat not found"));
    }
}

TEST_F(RealtimeRequestsTest, AnIdleAiStreamEndsAsATimeOutNotAsAnAnswer) {
    connect(*alice_);
    realtime().aiSilent = true;
    AiChunkStream stream = alice_->socket->requestAiSummary(QStringLiteral("c1"), QStringLiteral("en"));
    auto first = testing::start(stream.next());
    // The request must be out before the clock moves; otherwise the steps would pass before the
    // idle limit had begun to count.
    ASSERT_TRUE(testing::spinUntil([&] { return !stub_.log().socketFrames().empty(); }));
    testing::settleFor();
    // Any event keeps it alive: the limit counts from the last one (pongs are not events).
    advance(WebSocketService::kSummaryIdleMs - 1000);
    // Another chat and another kind of event on purpose: it has nothing to do with the summary and
    // still restarts the count.
    stub_.sockets().broadcastJson({{QStringLiteral("action"), QStringLiteral("typingIndicator")},
                                   {QStringLiteral("chatId"), QStringLiteral("c2")},
                                   {QStringLiteral("userId"), QStringLiteral("bob")}});
    // The event has to reach the client before the clock goes on, so that the new count starts
    // from this moment.
    ASSERT_TRUE(testing::spinUntil([&] { return !alice_->received<TypingIndicatorResponse>().isEmpty(); }));
    advance(WebSocketService::kSummaryIdleMs - 1000);
    // By now nearly twice the limit has passed since the request, but 1000 ms are still missing
    // since the event, so the read is pending. The next 1000 complete it.
    EXPECT_FALSE(first->done);
    advance(1000);
    ASSERT_TRUE(testing::spinUntil([&] { return first->done; }));
    ASSERT_TRUE(first->error);
    try {
        // The type and the flag keep a time-out apart from an empty final chunk, which a caller
        // would take for a finished summary.
        std::rethrow_exception(first->error);
    } catch (const NetworkException& e) {
        EXPECT_TRUE(e.timedOut());
    }
}

TEST_F(RealtimeRequestsTest, TheCostEstimateAnswersOrTimesOut) {
    connect(*alice_);
    const EstimateSummaryCostResponse estimate =
        testing::await(alice_->socket->requestEstimateSummaryCost(QStringLiteral("c1")));
    EXPECT_EQ(estimate.creditsNeeded, 4);
    EXPECT_EQ(estimate.inputTokens, 1200);

    stub_.sockets().onAction(QStringLiteral("estimateSummaryCost"), [](int, const QJsonObject&) {});
    auto pending = testing::start(alice_->socket->requestEstimateSummaryCost(QStringLiteral("c1")));
    // Gives the request time to get under way, so that its time limit is counting before the clock
    // jumps.
    testing::settleFor();
    clock_.advance(WebSocketService::kEstimateTimeoutMs);
    ASSERT_TRUE(testing::spinUntil([&] { return pending->done; }));
    EXPECT_THROW(std::rethrow_exception(pending->error), NetworkException);
}

}  // namespace
}  // namespace zt
