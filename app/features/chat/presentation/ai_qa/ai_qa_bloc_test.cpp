// The questions state over a scripted answer stream and an in-memory store: the second question's
// history, an answer in three chunks shown growing and stored whole, the stored turns back on reopening
// to the millisecond, failures before and after chunks (own key, lack of credits and its price), and
// clearing: only this chat's turns, and a question still streaming stops showing and storing.

#include "features/chat/presentation/ai_qa/ai_qa_bloc.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <deque>
#include <map>

#include "core/ai_features/ai_services.h"
#include "core/ai_features/model_settings.h"
#include "core/errors/app_exception.h"
#include "core/services/ai_exceptions.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/chat/presentation/ai_qa/ai_qa_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

using testing::MemoryQaStore;
using testing::Piece;
using testing::ScriptedQuestions;

// Each test drives a real state holder over scripted pieces and reads back three things: its
// current state, the list of states it showed, and the in-memory store. open() builds the holder
// and may be called again to reopen the chat, ask() sends a question, and both settle before they
// return, so expectations can follow directly. Answers must be queued in questions_ before ask(),
// since the question takes its script while ask() settles.
class AiQaBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        credits_ = std::make_unique<CreditsService>(*http_, *prefs_, QString());
    }
    // Replaces any holder left from an earlier call. The listener is tied to the holder itself, so
    // it ends with it, while states_ and store_ carry over between calls unless a test clears
    // them.
    void open(const QString& chatId = u"chat-1"_s) {
        bloc_ =
            std::make_unique<AiQaBloc>(chatId, *credits_, u"en"_s, settings_, questions_, store_, &clock_);
        bloc_->listen(bloc_.get(), [this](const AiQaState& s) { states_.append(s); });
        settle();
    }
    // The condition never holds, so the wait runs to its limit and queued work gets its turn. It
    // waits for no particular state.
    void settle() {
        testing::spinUntil([] { return false; }, 20);
    }
    void ask(const QString& question) {
        bloc_->add(AiQaSendMessage{question});
        settle();
    }
    // Throwing makes a wrong state a test failure instead of a null dereference. The reference
    // points into the holder's current state, so copy whatever must outlast the next event.
    const AiQaConversationState& conversation() {
        const auto* c = std::get_if<AiQaConversationState>(&bloc_->state());
        if (!c) {
            throw std::logic_error("no conversation state");
        }
        return *c;
    }
    QStringList contents() {
        QStringList out;
        for (const AiQaMessage& m : conversation().messages) {
            out.append(m.role + u": "_s + m.content);
        }
        return out;
    }
    // The answers shown while the last question streamed, in order.
    QStringList growingAnswers() {
        // states_ gathers everything since it was last cleared, so this gives one question's
        // growth only when that question is the first one after a clear. The last message must
        // exist in every loading state.
        QStringList out;
        for (const AiQaState& s : states_) {
            if (const auto* c = std::get_if<AiQaConversationState>(&s); c && c->isLoading) {
                out.append(c->messages.back().content);
            }
        }
        return out;
    }

    // Members are destroyed from the last one up, so bloc_ goes before the store, questions,
    // settings, clock and credits handed to it, and the directory outlives the preferences kept in
    // it.
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    // The odd 123 ms exposes times cut to whole seconds: 0.123 s and 1.623 s are 1500 ms apart,
    // but cut to seconds they would be 1000 ms apart.
    async::FakeClock clock_{QDateTime(QDate(2025, 6, 15), QTime(12, 0, 0, 123), Qt::UTC)};
    ModelSettingsNotifier settings_;
    ScriptedQuestions questions_;
    MemoryQaStore store_;
    std::unique_ptr<AiQaBloc> bloc_;
    QList<AiQaState> states_;
};

TEST_F(AiQaBlocTest, AnswersGrowAreStoredWholeAndComeBackWithTheirTimes) {
    open();
    EXPECT_TRUE(std::holds_alternative<AiQaInitial>(bloc_->state())) << "nothing stored yet";

    questions_.answers = {{{u"Ann "_s}, {u"is a "_s}, {u"knight."_s}}, {{u"A dragon."_s}}};
    ask(u"Who is Ann?"_s);
    // Three chunks give four loading states: an empty answer as soon as the question is sent, then
    // one after each chunk.
    EXPECT_EQ(growingAnswers(), (QStringList{u""_s, u"Ann "_s, u"Ann is a "_s, u"Ann is a knight."_s}));
    // The history holds earlier turns only; the question being asked is not part of it.
    EXPECT_TRUE(questions_.asked.at(0).history.isEmpty());
    EXPECT_EQ(questions_.asked.at(0).locale, u"en"_s);
    EXPECT_FALSE(conversation().isLoading);
    // This has to be an ASSERT, because the next line indexes the second row.
    ASSERT_EQ(store_.rows[u"chat-1"_s].size(), 2);
    EXPECT_EQ(store_.rows[u"chat-1"_s][1].content, u"Ann is a knight."_s);

    // Moving the clock between the questions puts the third message 1500 ms after the first, which
    // the reopened chat must still show.
    clock_.advance(1500);
    ask(u"What did she fight?"_s);
    EXPECT_EQ(questions_.asked.at(1).history,
              (QList<AiQaConversationMessage>{{u"user"_s, u"Who is Ann?"_s},
                                              {u"assistant"_s, u"Ann is a knight."_s}}));
    // A copy, since the holder that owns the messages is destroyed next.
    const QList<AiQaMessage> before = conversation().messages;

    // Reopened: the same turns, in order, to the millisecond.
    bloc_.reset();
    states_.clear();
    open();
    EXPECT_EQ(conversation().messages, before);
    EXPECT_EQ(conversation().messages[2].timestamp.toMSecsSinceEpoch() -
                  conversation().messages[0].timestamp.toMSecsSinceEpoch(),
              1500);
}

TEST_F(AiQaBlocTest, FailuresKeepWhatArrivedAndStoreNothing) {
    struct Case {
        const char* name;
        std::deque<Piece> answer;
        QStringList shown;
        std::optional<QString> ownKeyError;
    };
    // The generic parameter keeps each exception's own type. Taking a base class here would slice
    // it, and the holder could no longer tell a key problem from a network one.
    const auto fail = [](auto e) { return Piece{QString(), std::make_exception_ptr(e)}; };
    const Case cases[] = {
        {"before any chunk: the question stays, no empty answer",
         {fail(NetworkException(u"socket not connected"_s))},
         {u"user: Q"_s},
         std::nullopt},
        {"after two chunks: the partial answer stays",
         {{u"Half "_s}, {u"an "_s}, fail(Exception(u"ai error"_s, FailureKind::service))},
         {u"user: Q"_s, u"assistant: Half an "_s},
         std::nullopt},
        {"the own key: its code",
         {fail(ModelKeyException(u"key_no_credit"_s))},
         {u"user: Q"_s},
         u"key_no_credit"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so rows and the write count start afresh and each case
        // opens on an empty chat.
        store_.rows.clear();
        store_.replaces = 0;
        open();
        questions_.answers = {c.answer};
        ask(u"Q"_s);
        EXPECT_EQ(contents(), c.shown);
        EXPECT_FALSE(conversation().isLoading);
        EXPECT_TRUE(conversation().error);
        EXPECT_EQ(conversation().ownKeyError, c.ownKeyError);
        // Not even the question is written: a turn reaches the store only once its answer is
        // whole.
        EXPECT_EQ(store_.replaces, 0);
    }
}

TEST_F(AiQaBlocTest, LackOfCreditsRemovesTheTurnsAndTellsThePrice) {
    open();
    questions_.answers = {{{u"Fine."_s}},
                          {Piece{QString(), std::make_exception_ptr(InsufficientCreditsException(u"no"_s))}}};
    ask(u"First?"_s);
    // The length matters, not the text: the price expected below is estimated from these 3000
    // characters alone, although the chat already has two turns.
    const QString question(3000, u'x');
    ask(question);
    const auto* poor = std::get_if<AiQaInsufficientCredits>(&bloc_->state());
    ASSERT_TRUE(poor);
    // The refused question travels in the state, so the screen can send it again after a purchase.
    EXPECT_EQ(poor->question, question);
    const CreditEstimate estimate = estimateCredits(AiActionType::aiChatResponse, 3000);
    EXPECT_EQ(poor->needed, estimate.credits);
    EXPECT_EQ(bloc_->messages().size(), 2) << "only the first question and its answer";

    // Priced by the picked model's tokens.
    ModelSettings picked;
    picked.characterModels = {{u"big"_s, u"Big"_s, 5, 1000.0, 1000.0}};
    picked.characterModel = u"big"_s;
    // The holder is not reopened, so this also shows that the settings are read for each question
    // and not just at the start.
    settings_.setValue(picked);
    questions_.answers = {{Piece{QString(), std::make_exception_ptr(InsufficientCreditsException(u"no"_s))}}};
    ask(question);
    // Fetched again because the second refusal replaced the state the old pointer looked into.
    poor = std::get_if<AiQaInsufficientCredits>(&bloc_->state());
    ASSERT_TRUE(poor);
    EXPECT_EQ(poor->needed,
              picked.tokenCredits(estimate.credits, estimate.inputTokens, estimate.outputTokens));
    // Without this the equality above would also pass if the picked model changed nothing.
    EXPECT_GT(poor->needed, estimate.credits);
}

TEST_F(AiQaBlocTest, ClearingStopsAStreamingQuestionAndTouchesOnlyThisChat) {
    store_.rows[u"chat-2"_s] = {{u"user"_s, u"other"_s, 1}};
    open();
    questions_.answers = {{{u"Done."_s}}};
    ask(u"Kept?"_s);
    ASSERT_EQ(store_.rows[u"chat-1"_s].size(), 2);

    auto gate = std::make_shared<async::Completer<void>>();
    // The first piece arrives at once and the second waits for the gate, which holds the question
    // in mid-stream while the chat is cleared.
    questions_.answers = {{{u"Part "_s}, Piece{u"more"_s, nullptr, gate}}};
    ask(u"Streaming?"_s);
    EXPECT_TRUE(conversation().isLoading);
    EXPECT_EQ(contents().back(), u"assistant: Part "_s);

    bloc_->add(AiQaClearConversation{});
    settle();
    EXPECT_TRUE(std::holds_alternative<AiQaInitial>(bloc_->state()));
    // Letting the rest of the answer through after the clear is the point of the test: a holder
    // that went on listening would now show or store it.
    gate->complete();
    settle();

    // The stopped question shows and stores nothing; the cleared turns do not come back.
    EXPECT_TRUE(std::holds_alternative<AiQaInitial>(bloc_->state()));
    EXPECT_TRUE(bloc_->messages().isEmpty());
    EXPECT_TRUE(questions_.cancelled);
    // count() looks without inserting; indexing the map would create the very entry that must be
    // absent.
    EXPECT_EQ(store_.rows.count(u"chat-1"_s), 0u);
    EXPECT_EQ(store_.rows[u"chat-2"_s].size(), 1) << "another chat's turns stay";
    // The single write is the finished first answer. Neither the clear nor the stopped question
    // adds another.
    EXPECT_EQ(store_.replaces, 1);

    bloc_->add(AiQaClearConversation{});
    settle();
    EXPECT_TRUE(std::holds_alternative<AiQaInitial>(bloc_->state())) << "clear on an empty screen";
}

}  // namespace
}  // namespace zt
