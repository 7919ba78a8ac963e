// The AI summary stream: the event parser's table, and the stream over the real HTTP client against
// the stand-in's server-sent events: slices inside an event and inside a UTF-8 character, "done"
// ending the stream, a last event without its blank line, the failure statuses, a missing base
// address, and an answer that falls silent for 90 s (fake clock).

#include "core/services/ai/ai_service.h"

#include <gtest/gtest.h>

#include "core/services/ai_exceptions.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/ai_summary_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Each case is the text of one event without its closing blank line, and a missing chunk means the
// event yields no piece. Data that is not JSON, or whose text is not a string, comes through whole
// as the text, as {"text":5} does. JSON without a text gives an empty piece, and with two data
// lines the last one counts.
TEST(AiSummaryEvent, ParsesOneEvent) {
    const struct {
        const char* event;
        std::optional<AiStreamChunk> chunk;
    } cases[] = {
        {"data: {\"text\":\"Hi\",\"provider\":\"venice_ai\"}",
         AiStreamChunk{u"Hi"_s, false, AiProvider::venice}},
        {"event: summary\ndata: {\"text\":\"Hi\"}", AiStreamChunk{u"Hi"_s, false, std::nullopt}},
        {"data: not json", AiStreamChunk{u"not json"_s, false, std::nullopt}},
        {"data: {\"text\":5}", AiStreamChunk{u"{\"text\":5}"_s, false, std::nullopt}},
        {"data: {\"provider\":\"apple\"}", AiStreamChunk{u""_s, false, AiProvider::apple}},
        {"event: done\ndata: {\"text\":\"ignored\"}", AiStreamChunk{u""_s, true, std::nullopt}},
        {"event: error\ndata: {\"message\":\"boom\"}", std::nullopt},
        {"event: done", std::nullopt},  // no data, no piece
        {"data: {\"text\":\"a\"}\ndata: {\"text\":\"b\"}", AiStreamChunk{u"b"_s, false, std::nullopt}},
        {": comment\nid: 3\ndata: {\"text\":\"c\"}", AiStreamChunk{u"c"_s, false, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseSummaryEvent(QString::fromUtf8(c.event)), c.chunk) << c.event;
    }
}

// Matching is case sensitive, so "Apple" is unknown, and several stream names fold into one
// provider.
TEST(AiProviderNames, ReadStreamAndStoredForms) {
    const struct {
        const char* name;
        AiProvider provider;
    } cases[] = {{"apple", AiProvider::apple},
                 {"android", AiProvider::geminiNano},
                 {"gemini_nano", AiProvider::geminiNano},
                 {"venice", AiProvider::venice},
                 {"venice_ai", AiProvider::venice},
                 {"gemini", AiProvider::venice},
                 {"gemini_cloud", AiProvider::venice},
                 {"Apple", AiProvider::unknown},
                 {"", AiProvider::unknown}};
    for (const auto& c : cases) {
        EXPECT_EQ(aiProviderFromString(QString::fromUtf8(c.name)), c.provider) << c.name;
        // The stored form must read back as the same provider: "gemini_cloud" reads as venice, is
        // stored as "venice" and reads as venice again.
        EXPECT_EQ(aiProviderFromString(aiProviderName(c.provider)), c.provider);
    }
    EXPECT_EQ(AiSummaryStrings::errorMessage(u"AI service not configured"_s),
              u"Failed to generate summary: AI service not configured"_s);
}

// Runs the real HTTP client against a local stub. The services are declared after the stub, clock
// and tokens they are built from, so they are destroyed first.
class AiSummaryStreamTest : public ::testing::Test {
protected:
    // The stub starts first because the AI service is built with its address. A failed assertion
    // here makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        ai_ = std::make_unique<AiService>(*http_, stub_.url(fake::base::chat).toString(), &clock_);
    }
    // A reference into the running stub: tests set the answer through it before reading, and
    // afterwards look up what was requested.
    fake::AiSummaryState& remote() { return stub_.state<fake::AiSummaryState>(); }

    // Every piece until the end, or the failure's text.
    struct Read {
        // Pieces received before a failure stay here beside the failure's text, so a test can
        // check both.
        std::vector<AiStreamChunk> chunks;
        QString failure;
        QString failureType;
    };
    // Takes the stream by value so that the coroutine frame owns it for the whole read. Only the
    // app's Exception becomes a result; another kind of exception leaves through the task.
    static QCoro::Task<Read> readAll(AiSummaryStream stream) {
        Read read;
        try {
            while (true) {
                QCoro::Task<std::optional<AiStreamChunk>> pending = stream.next();
                const std::optional<AiStreamChunk> chunk = co_await std::move(pending);
                if (!chunk) {
                    break;
                }
                read.chunks.push_back(*chunk);
            }
        } catch (const Exception& error) {
            read.failure = error.message();
            read.failureType = error.typeName();
        }
        co_return read;
    }
    Read readSummary(const QString& chatId = u"c1"_s) {
        return testing::await(readAll(ai_->generateSummaryStream(chatId)));
    }

    fake::FakeService stub_;
    // Moves only when a test advances it, which lets the 90 s limit be crossed without waiting.
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AiService> ai_;
};

// Five events go out and three pieces come back: the error event yields none, and the one after
// "done" is not delivered.
TEST_F(AiSummaryStreamTest, PassesOnPiecesSlicedAnywhere) {
    const QByteArray text = "data: {\"text\":\"Caf\xC3\xA9 night\",\"provider\":\"venice_ai\"}\n\n";
    const qsizetype inCharacter = text.indexOf("\xA9");  // between the two bytes of "é"
    // The first slice ends inside the key, at {"te, and the second ends with byte C3, the first
    // half of the character. Decoding each slice on its own would spoil that character, so bytes
    // have to be joined before they are decoded. The " two" event has its closing blank line split
    // over two slices.
    remote().pieces = {text.left(10),
                       text.mid(10, inCharacter - 10),
                       text.mid(inCharacter),
                       "event: error\ndata: {\"code\":\"x\"}\n\n",
                       "data: {\"text\":\" two\"}\n",
                       "\n",
                       "event: done\ndata: {\"n\":1}\n\ndata: {\"text\":\"after done\"}\n\n"};
    remote().intervalMs = 5;
    AiSummaryStream stream = ai_->generateSummaryStream(u"chat-9"_s);
    EXPECT_EQ(remote().requests, 0);  // nothing is sent before the first read
    const Read read = testing::await(readAll(std::move(stream)));
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    const std::vector<AiStreamChunk> expected{
        {QString::fromUtf8("Caf\xC3\xA9 night"), false, AiProvider::venice},
        {u" two"_s, false, std::nullopt},
        {u""_s, true, std::nullopt}};
    EXPECT_EQ(read.chunks, expected);
    // The whole body is compared, so an extra or missing field fails as well as a wrong chat id.
    EXPECT_EQ(remote().lastBody,
              (QJsonObject{{"prompt"_L1, u""_s}, {"stream"_L1, true}, {"chat_id"_L1, u"chat-9"_s}}));
}

// The answer closes right after "b", and what is left in the buffer must still be read as an
// event. As no "done" was sent, no piece has isDone set: a reader must take the missing chunk as
// the end, not wait for that flag.
TEST_F(AiSummaryStreamTest, ReadsALastEventWithoutItsBlankLine) {
    remote().pieces = {"data: {\"text\":\"a\"}\n\n", "event: error\ndata: x\n\n", "data: {\"text\":\"b\"}"};
    const Read read = readSummary();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    const std::vector<AiStreamChunk> expected{{u"a"_s, false, std::nullopt}, {u"b"_s, false, std::nullopt}};
    EXPECT_EQ(read.chunks, expected);  // an error event only logs; no closing piece
}

// A refused request throws from the first read. Status 402 has its own exception type, while 429
// and 500 share one and differ in text, with the status number put into the message for 500.
TEST_F(AiSummaryStreamTest, FailuresReachTheReader) {
    const struct {
        int status;
        const char* type;
        const char* message;
    } cases[] = {
        {402, "InsufficientCreditsException", "Not enough credits for this action."},
        {429, "AiServiceException", "Rate limit exceeded. Please try again later."},
        {500, "AiServiceException", "AI service error: 500"},
    };
    for (const auto& c : cases) {
        // Scripts one answer for the summary request, so each round meets its own status.
        stub_.script(u"POST"_s, fake::base::chat + "/ai/summarize"_L1, {Step::status(c.status)});
        const Read read = readSummary();
        EXPECT_TRUE(read.chunks.empty()) << c.status;
        EXPECT_EQ(read.failureType, QString::fromUtf8(c.type)) << c.status;
        EXPECT_EQ(read.failure, QString::fromUtf8(c.message)) << c.status;
    }

    AiService unconfigured(*http_, QString(), &clock_);
    // Counted before the read because the earlier rounds used the same stub; an unchanged count
    // shows that the missing address is noticed before anything is sent.
    const int before = remote().requests;
    const Read read = testing::await(readAll(unconfigured.generateSummaryStream(u"c1"_s)));
    EXPECT_EQ(read.failure, u"AI service not configured"_s);
    EXPECT_EQ(remote().requests, before);
}

// Checks both sides of the limit: one millisecond short the read still waits, and at the full
// limit it fails.
TEST_F(AiSummaryStreamTest, ASilentAnswerFailsAfter90Seconds) {
    remote().pieces = {"data: {\"text\":\"first\"}\n\n"};
    // Without this the answer would end after its piece, and the read would complete instead of
    // falling silent.
    remote().holdOpen = true;
    // Shared with the coroutine, so the result outlives this test's scope if an assertion returns
    // early while the read is pending.
    auto result = std::make_shared<std::optional<Read>>();
    // The lambda captures nothing: it is a temporary that is gone after this statement, while its
    // parameters live on in the coroutine frame. The read has to run in the background because the
    // test must move the clock meanwhile.
    [](QCoro::Task<Read> task, std::shared_ptr<std::optional<Read>> out) -> QCoro::Task<> {
        *out = co_await std::move(task);
    }(readAll(ai_->generateSummaryStream(u"c1"_s)), result);
    ASSERT_TRUE(testing::spinUntil([&] { return remote().requests == 1; }));
    // The condition is never true, so this just runs the event loop for 100 ms of real time. It
    // must come before the clock moves, or the piece might arrive after the limit had begun to run
    // out.
    testing::spinUntil([] { return false; }, 100);  // the first piece arrives; then silence
    clock_.advance(AiSummaryStream::kSilenceLimitMs - 1);
    testing::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(result->has_value());
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return result->has_value(); }));
    const Read& read = **result;
    // The failure does not take back the piece already delivered.
    ASSERT_EQ(read.chunks.size(), 1u);
    EXPECT_EQ(read.chunks[0].text, u"first"_s);
    EXPECT_EQ(read.failureType, u"AiServiceException"_s);
    // Only the prefix is checked; the detail after it is left open.
    EXPECT_TRUE(read.failure.startsWith(u"Failed to connect to AI service: "_s))
        << read.failure.toStdString();
}

}  // namespace
}  // namespace zt
