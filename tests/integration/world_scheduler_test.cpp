// The seeded world's people on a fake clock, heard by a real socket client signed in as the demo user:
// a member types and answers a message after the set delays (as her character, else narrating), a line
// of one's own is edited and deleted like a seeded one (and the chat's history keeps the change), the AI
// character streams its answer word by word, a line arrives now and then (with the roll, flip or safety
// warning it carries), the long chat's members type now
// and then, and nothing moves while the scheduler is off.

#include "testing/fake_service/world_scheduler.h"

#include <gtest/gtest.h>
#include <qcoro/qcorowebsocket.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include "libs/async/fake_clock.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/world.h"
#include "testing/support/test_support.h"

namespace zt::fake {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// Runs a fake service with a seeded world inside the test process and drives its scheduler from a
// clock that a test advances by hand. Requests go out through a real web socket and the replies
// gather in frames_, while messagesOf() reads the service's own lists, so a test can compare what
// was stored with what the client was told. The usual path is send(), a wait for the ack with
// arrives(), a step of clock_, then checks on both sides. Timers run on fake time but frames
// travel in real time, so a frame caused by a clock step still has to be waited for.
class WorldSchedulerTest : public ::testing::Test {
protected:
    // The world is in place before the scheduler is built over it and before the client signs in.
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on an open
    // socket.
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        seedWorld(service_);
        scheduler_ = std::make_unique<WorldScheduler>(service_, clock_, seedDirectory());
        // Ten fake minutes between ambient lines, set before a test turns the scheduler on. Tests
        // that want such lines step the clock by this field, not by a number of their own.
        scheduler_->ambientEveryMs = 600'000;
        // Connected before the socket opens, so that a frame sent right after the handshake is
        // kept too. Text that is no JSON object is stored as an empty object, which matches no
        // named action.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
            frames_.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QUrl url = service_.wsUrl();
        url.setQuery(u"token=%1&p=windows"_s.arg(service_.state<DemoAccount>().userId));
        ASSERT_TRUE(zt::testing::await(qCoro(socket_).open(url, 5s)));
    }

    // Sending does not wait for the service: the reply is read once the event loop runs, so a test
    // calls arrives() before it looks at the outcome.
    void send(const QJsonObject& frame) {
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // The first frame received of `action` for which `match` holds.
    std::optional<QJsonObject> frame(const QString& action,
                                     const std::function<bool(const QJsonObject&)>& match = {}) const {
        // Searches from the oldest frame and removes nothing, so a frame from an earlier step
        // still matches later. To wait for a second frame of the same action, pass a `match` that
        // tells the two apart.
        for (const QJsonObject& f : frames_) {
            if (f.value("action"_L1) == action && (!match || match(f))) {
                return f;
            }
        }
        return std::nullopt;
    }
    // Spins the event loop until the frame is there or the real-time limit runs out. A frame
    // received earlier counts at once.
    bool arrives(const QString& action, const std::function<bool(const QJsonObject&)>& match = {}) {
        return spinUntil([&] { return frame(action, match).has_value(); }, 5000);
    }
    // Gives a reference into the service's live list, not a snapshot, so tests save the size or
    // copy a line before they move the clock.
    const QList<QJsonObject>& messagesOf(const QString& chat) {
        return service_.state<MessagesState>().chats[chat];
    }

    FakeService service_;
    async::FakeClock clock_;
    // Declared after service_ and clock_, which it is built on, so it is destroyed before them.
    // Keep that order.
    std::unique_ptr<WorldScheduler> scheduler_;
    QWebSocket socket_;
    QList<QJsonObject> frames_;
};

TEST_F(WorldSchedulerTest, AMemberTypesThenAnswersAfterTheSetDelays) {
    scheduler_->setActive(true);
    const qsizetype before = messagesOf(u"chat_meridian"_s).size();
    send({{"action"_L1, u"sendMessage"_s},
          {"chat_id"_L1, u"chat_meridian"_s},
          {"temp_message_id"_L1, u"temp_1"_s},
          {"content"_L1, u"Full speed ahead!"_s}});
    // The ack shows that the service has handled the line, so the clock moves only after the
    // message is in. `before` was read ahead of the send, hence +1 for the own line and +2 once
    // the answer is there.
    ASSERT_TRUE(arrives(u"messageAck"_s));
    ASSERT_EQ(messagesOf(u"chat_meridian"_s).size(), before + 1);

    clock_.advance(scheduler_->typingAfterMs);
    ASSERT_TRUE(
        arrives(u"typingIndicator"_s, [](const QJsonObject& f) { return f.value("isTyping"_L1).toBool(); }));
    const QString person = frame(u"typingIndicator"_s)->value("userId"_L1).toString();
    EXPECT_EQ(person, u"user_lyra"_s);
    // Stops one millisecond short of the answer: typingAfterMs has already passed, so the steps
    // add up to answerAfterMs - 1, and the final advance(1) lands exactly on the delay.
    clock_.advance(scheduler_->answerAfterMs - scheduler_->typingAfterMs - 1);
    EXPECT_EQ(messagesOf(u"chat_meridian"_s).size(), before + 1);  // not yet

    clock_.advance(1);
    ASSERT_EQ(messagesOf(u"chat_meridian"_s).size(), before + 2);
    const QJsonObject answer = messagesOf(u"chat_meridian"_s).back();
    EXPECT_EQ(answer.value("user_id"_L1), person);
    // Without a character of hers in the chat, her line is a narration (named by her), not an
    // in-character line that would name nobody.
    EXPECT_EQ(answer.value("message_type"_L1), u"narrator"_s);
    EXPECT_FALSE(answer.contains("character_id"_L1));
    EXPECT_EQ(answer.value("created_at"_L1).toInteger(), service_.state<ServiceClock>().nowSeconds());
    ASSERT_TRUE(arrives(u"newMessage"_s, [&](const QJsonObject& f) {
        return f.value("message"_L1).toObject().value("message_id"_L1) == answer.value("message_id"_L1);
    }));
    // The matcher is needed because the first typingIndicator is the one that turned typing on.
    // Nothing is waited for here, so the frame that turns it off must have come by the time the
    // newMessage above is in.
    EXPECT_TRUE(
        frame(u"typingIndicator"_s, [](const QJsonObject& f) { return !f.value("isTyping"_L1).toBool(); }));
    // Its own answer does not make anyone answer again.
    clock_.advance(scheduler_->answerAfterMs * 3);
    // Three further answer delays have passed, time enough for a reply to the reply to show up as
    // before + 3.
    EXPECT_EQ(messagesOf(u"chat_meridian"_s).size(), before + 2);
}

// The scheduler stays off here, so no member's answer mixes with the line under test.
TEST_F(WorldSchedulerTest, AnOwnLineIsEditedAndDeletedAndTheHistoryKeepsTheChange) {
    send({{"action"_L1, u"sendMessage"_s},
          {"chat_id"_L1, u"chat_lantern"_s},
          {"temp_message_id"_L1, u"temp_own"_s},
          {"content"_L1, u"Hello from the road"_s}});
    ASSERT_TRUE(arrives(u"messageAck"_s));
    // The edit and the delete address the line by the id the ack gives, not by the temporary id
    // the client sent.
    const QString id = frame(u"messageAck"_s)->value("message_id"_L1).toString();
    // Searches the live list anew on each call, so the same lambda shows the line before the edit,
    // after it, and as none once it is deleted.
    const auto stored = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject& m : messagesOf(u"chat_lantern"_s)) {
            if (m.value("message_id"_L1) == id) {
                return m;
            }
        }
        return std::nullopt;
    };

    send({{"action"_L1, u"editMessage"_s},
          {"chat_id"_L1, u"chat_lantern"_s},
          {"message_id"_L1, id},
          {"content"_L1, u"Hello again from the road"_s}});
    ASSERT_TRUE(arrives(u"messageEdited"_s))
        << (frame(u"error"_s) ? frame(u"error"_s)->value("error"_L1).toString().toStdString()
                              : std::string());
    EXPECT_EQ(frame(u"messageEdited"_s)->value("messageId"_L1), id);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->value("content"_L1), u"Hello again from the road"_s)
        << "a reopened chat reads the edit";
    EXPECT_TRUE(stored()->value("edited"_L1).toBool());

    send({{"action"_L1, u"deleteMessage"_s}, {"chat_id"_L1, u"chat_lantern"_s}, {"message_id"_L1, id}});
    ASSERT_TRUE(arrives(u"messageDeleted"_s));
    EXPECT_FALSE(stored()) << "a reopened chat no longer shows it";
    // Frames are never cleared, so this covers the send, the edit and the delete together.
    EXPECT_FALSE(frame(u"error"_s));
}

TEST_F(WorldSchedulerTest, AMemberWithACharacterInTheChatAnswersAsIt) {
    scheduler_->setActive(true);
    send({{"action"_L1, u"sendMessage"_s},
          {"chat_id"_L1, u"chat_lantern"_s},
          {"temp_message_id"_L1, u"temp_1"_s},
          {"content"_L1, u"Evening!"_s}});
    ASSERT_TRUE(arrives(u"messageAck"_s));
    // Read after the ack, unlike in the first test, so the own line is already counted and the
    // answer makes it before + 1.
    const qsizetype before = messagesOf(u"chat_lantern"_s).size();
    clock_.advance(scheduler_->answerAfterMs);
    ASSERT_EQ(messagesOf(u"chat_lantern"_s).size(), before + 1);
    const QJsonObject answer = messagesOf(u"chat_lantern"_s).back();
    EXPECT_EQ(answer.value("user_id"_L1), u"user_tobin"_s);
    EXPECT_EQ(answer.value("character_id"_L1), u"char_brannoc"_s);
    EXPECT_EQ(answer.value("message_type"_L1), u"ic"_s);
}

TEST_F(WorldSchedulerTest, TheAiCharacterStreamsItsAnswerWordByWordEvenWhileTheWorldIsQuiet) {
    // setActive() is not called in this test: an answer the user asks for must not depend on the
    // scheduler being on.
    send({{"action"_L1, u"aiRespond"_s},
          {"chat_id"_L1, u"chat_lantern"_s},
          {"character_id"_L1, u"char_oracle"_s},
          {"locale"_L1, u"en"_s}});
    ASSERT_TRUE(arrives(u"aiTyping"_s));
    EXPECT_TRUE(frame(u"aiTyping"_s)->value("isTyping"_L1).toBool());
    // The typing sign comes without a clock step, while the first word needs one aiWordMs.
    EXPECT_FALSE(frame(u"aiChunk"_s));
    clock_.advance(scheduler_->aiWordMs);
    ASSERT_TRUE(arrives(u"aiChunk"_s));
    EXPECT_FALSE(frame(u"aiDone"_s));
    // A hundred word delays in one step, which must be enough for the rest of the answer. A seeded
    // answer longer than that would need a larger step.
    clock_.advance(scheduler_->aiWordMs * 100);
    ASSERT_TRUE(arrives(u"aiResponseComplete"_s));
    QString streamed;
    int chunks = 0;
    for (const QJsonObject& f : frames_) {
        if (f.value("action"_L1) == "aiChunk"_L1) {
            streamed += f.value("text"_L1).toString();
            ++chunks;
        }
    }
    const QJsonObject line = messagesOf(u"chat_lantern"_s).back();
    EXPECT_EQ(line.value("user_id"_L1), u"ai"_s);
    EXPECT_EQ(line.value("character_id"_L1), u"char_oracle"_s);
    EXPECT_EQ(streamed, line.value("content"_L1).toString());
    // One chunk for each word: "a b c" splits into three parts and needs three chunks. As the
    // joined chunks also equal the content, the spaces must travel inside the chunks.
    EXPECT_EQ(chunks, line.value("content"_L1).toString().split(u' ').size());
    EXPECT_TRUE(frame(u"aiDone"_s));
    EXPECT_TRUE(frame(u"newMessage"_s, [](const QJsonObject& f) {
        return f.value("message"_L1).toObject().value("user_id"_L1) == "ai"_L1;
    }));
}

TEST_F(WorldSchedulerTest, LinesArriveNowAndThenOnlyWhileActive) {
    send({{"action"_L1, u"sendMessage"_s},
          {"chat_id"_L1, u"chat_meridian"_s},
          {"temp_message_id"_L1, u"temp_2"_s},
          {"content"_L1, u"Anyone there?"_s}});
    ASSERT_TRUE(arrives(u"messageAck"_s));
    const qsizetype before = messagesOf(u"chat_meridian"_s).size();
    const qsizetype tavern = messagesOf(u"chat_guild_tavern"_s).size();  // the seeded lines
    // Two whole intervals pass while the scheduler is off, so both an answer and an ambient line
    // would have had time to appear.
    clock_.advance(scheduler_->ambientEveryMs * 2);
    EXPECT_EQ(messagesOf(u"chat_meridian"_s).size(), before);  // off: nobody answers
    EXPECT_EQ(messagesOf(u"chat_guild_tavern"_s).size(), tavern);

    scheduler_->setActive(true);
    clock_.advance(scheduler_->ambientEveryMs);
    // Exactly one line for one interval after switching on: the two intervals that passed while
    // off are not made up for.
    ASSERT_EQ(messagesOf(u"chat_guild_tavern"_s).size(), tavern + 1);
    // The demo user is a member of the guild's tavern: the line reaches it without joining the chat.
    EXPECT_TRUE(arrives(u"newMessage"_s, [](const QJsonObject& f) {
        return f.value("message"_L1).toObject().value("chat_id"_L1) == "chat_guild_tavern"_L1;
    }));
}

TEST_F(WorldSchedulerTest, AmbientLinesCarryTheirRollsFlipsAndWarnings) {
    const qsizetype before = messagesOf(u"chat_lantern"_s).size();
    scheduler_->setActive(true);
    // Every seeded ambient line once: the Lantern Inn's three come with what they carry.
    clock_.advance(scheduler_->ambientEveryMs * 8);
    const QList<QJsonObject>& lantern = messagesOf(u"chat_lantern"_s);
    ASSERT_GE(lantern.size(), before + 3);
    QStringList carried;
    // `before` was read ahead of setActive(), so it is the index of the first new line and the
    // seeded ones are left out.
    for (qsizetype i = before; i < lantern.size(); ++i) {
        const QJsonObject& m = lantern[i];
        for (const char* key : {"dice_roll", "coin_flip", "safety_warning"}) {
            if (m.contains(QLatin1String(key))) {
                carried << QString::fromLatin1(key);
            }
        }
        EXPECT_FALSE(m.value("message_id"_L1).toString().isEmpty());
    }
    EXPECT_TRUE(carried.contains(u"dice_roll"_s)) << carried.join(u',').toStdString();
    EXPECT_TRUE(carried.contains(u"coin_flip"_s));
    EXPECT_TRUE(carried.contains(u"safety_warning"_s));
}

TEST_F(WorldSchedulerTest, TheLongChatShowsTypingNowAndThenWithoutAnswers) {
    const auto typingIn = [](const QString& person, bool on) {
        // The matcher holds its own copy of `person`, so it stays valid after the temporary string
        // passed to typingIn() is gone.
        return [person, on](const QJsonObject& f) {
            return f.value("chatId"_L1) == "chat_longroad"_L1 && f.value("userId"_L1) == person &&
                   f.value("isTyping"_L1).toBool() == on;
        };
    };
    clock_.advance(scheduler_->typingEveryMs);
    EXPECT_FALSE(frame(u"typingIndicator"_s).has_value());  // off: nothing

    scheduler_->setActive(true);
    const qsizetype before = messagesOf(u"chat_longroad"_s).size();
    EXPECT_GE(before, 500);
    clock_.advance(scheduler_->typingEveryMs);
    ASSERT_TRUE(arrives(u"typingIndicator"_s, typingIn(u"user_sela"_s, true)));
    clock_.advance(6000);
    ASSERT_TRUE(arrives(u"typingIndicator"_s, typingIn(u"user_sela"_s, false)));
    // Together with the 6000 ms above this completes the second typing interval exactly, when the
    // next person's turn comes. It needs typingEveryMs to be larger than 6000.
    clock_.advance(scheduler_->typingEveryMs - 6000);
    ASSERT_TRUE(arrives(u"typingIndicator"_s, typingIn(u"user_tobin"_s, true)));
    // Two rounds of typing have passed and the list is as long as before: here typing is not
    // followed by a line.
    EXPECT_EQ(messagesOf(u"chat_longroad"_s).size(), before);
}

}  // namespace
}  // namespace zt::fake
