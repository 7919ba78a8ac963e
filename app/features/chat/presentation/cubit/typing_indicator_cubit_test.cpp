// Typing presence on a fake clock over a fake socket: one signal per 5 s while the text stays, a stop
// on empty text, a speaker switch that resends, the background (hidden, paused, inactive) and the
// socket's drop and return; remote typists forgotten 10 s after their last signal, a signal without a
// character dropping the old one, and other chats ignored.

#include "features/chat/presentation/cubit/typing_indicator_cubit.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Records every typing signal as "on", "on as <character>" or "off".
class FakeRoom : public ChatRoomSocket {
public:
    WebSocketStatus status() const override { return WebSocketStatus::connected; }
    QCoro::Task<> joinChat(QString) override { co_return; }
    void leaveChat() override {}
    std::optional<QString> currentChatId() const override { return std::nullopt; }
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString> characterId, QString chatId,
                                          bool isTyping) override {
        EXPECT_EQ(chatId, u"c1"_s);
        sent.append(!isTyping ? u"off"_s : characterId ? u"on as "_s + *characterId : u"on"_s);
        co_return true;
    }
    QStringList sent;
};

class TypingIndicatorTest : public ::testing::Test {
protected:
    QStringList takeSent() { return std::exchange(room_.sent, {}); }
    void signal(const QString& userId, bool typing, std::optional<QString> characterId = std::nullopt,
                const QString& chatId = u"c1"_s) {
        auto r = std::make_shared<TypingIndicatorResponse>();
        r->chatId = chatId;
        r->userId = userId;
        r->username = u"name of "_s + userId;
        r->isTyping = typing;
        r->characterId = std::move(characterId);
        Q_EMIT room_.responses(r);
    }
    QStringList typists() const { return typing_.state().typingUsers.keys(); }

    async::FakeClock clock_;
    FakeRoom room_;
    TypingIndicatorCubit typing_{u"c1"_s, room_, clock_};
};

TEST_F(TypingIndicatorTest, OneSignalPerFiveSecondsWhileTheTextStaysAndOneStopWhenItEmpties) {
    typing_.onTextChanged(u"h"_s);
    typing_.onTextChanged(u"he"_s);
    clock_.advance(4999);
    typing_.onTextChanged(u"hel"_s);
    EXPECT_EQ(takeSent(), QStringList{u"on"_s});
    clock_.advance(1);
    EXPECT_EQ(takeSent(), QStringList{u"on"_s});
    clock_.advance(5000);
    EXPECT_EQ(takeSent(), QStringList{u"on"_s});
    typing_.onTextChanged(QString());
    clock_.advance(20000);
    EXPECT_EQ(takeSent(), QStringList{u"off"_s});
    EXPECT_FALSE(typing_.isTypingLocally());
}

TEST_F(TypingIndicatorTest, ASpeakerSwitchResendsOnlyWhileTyping) {
    typing_.setSpeakingAs(u"ch1"_s);
    EXPECT_TRUE(takeSent().isEmpty());
    typing_.onTextChanged(u"hi"_s);
    typing_.setSpeakingAs(u"ch1"_s);  // the same: nothing
    typing_.setSpeakingAs(u"ch2"_s);
    typing_.setSpeakingAs(std::nullopt);
    typing_.onUserStoppedTyping();  // before a send
    EXPECT_EQ(takeSent(), (QStringList{u"on as ch1"_s, u"on as ch2"_s, u"on"_s, u"off"_s}));
}

TEST_F(TypingIndicatorTest, TheBackgroundStopsTypingAndTheReturnResumesIt) {
    for (const AppLifecycleState away :
         {AppLifecycleState::hidden, AppLifecycleState::paused, AppLifecycleState::inactive}) {
        typing_.onTextChanged(u"draft"_s);
        typing_.didChangeAppLifecycleState(away);
        clock_.advance(5000);  // no repeat while away
        EXPECT_EQ(takeSent(), (QStringList{u"on"_s, u"off"_s})) << int(away);
        typing_.didChangeAppLifecycleState(AppLifecycleState::resumed);
        EXPECT_EQ(takeSent(), QStringList{u"on"_s}) << int(away);
        typing_.onTextChanged(QString());
        typing_.didChangeAppLifecycleState(AppLifecycleState::resumed);  // no text: nothing
        EXPECT_EQ(takeSent(), QStringList{u"off"_s}) << int(away);
    }
}

TEST_F(TypingIndicatorTest, ASocketDropSendsNothingAndItsReturnSignalsAgain) {
    typing_.onTextChanged(u"draft"_s);
    takeSent();
    Q_EMIT room_.statusChanged(WebSocketStatus::disconnected);
    clock_.advance(10000);
    EXPECT_TRUE(takeSent().isEmpty());
    EXPECT_FALSE(typing_.isTypingLocally());
    Q_EMIT room_.statusChanged(WebSocketStatus::connected);
    EXPECT_EQ(takeSent(), QStringList{u"on"_s});
    typing_.close();
    EXPECT_EQ(takeSent(), QStringList{u"off"_s});
}

TEST_F(TypingIndicatorTest, ARemoteTypistExpiresTenSecondsAfterTheLastSignal) {
    signal(u"u1"_s, true, u"ch1"_s);
    clock_.advance(5000);
    signal(u"u1"_s, true, u"ch1"_s);  // restarts the 10 s
    clock_.advance(9999);
    EXPECT_EQ(typists(), QStringList{u"u1"_s});
    EXPECT_EQ(typing_.state().typingUsers.value(u"u1"_s), u"name of u1"_s);
    clock_.advance(1);
    EXPECT_TRUE(typists().isEmpty());
    EXPECT_TRUE(typing_.state().speakingAs.isEmpty());
}

TEST_F(TypingIndicatorTest, ASignalWithoutCharacterDropsTheOldOneAndAStopOrAnotherChatIsHeardRight) {
    signal(u"u1"_s, true, u"ch1"_s);
    signal(u"u2"_s, true);
    EXPECT_EQ(typing_.state().speakingAs.value(u"u1"_s), u"ch1"_s);
    signal(u"u1"_s, true);
    EXPECT_FALSE(typing_.state().speakingAs.contains(u"u1"_s));
    signal(u"u3"_s, true, std::nullopt, u"other"_s);
    signal(u"u2"_s, false);
    EXPECT_EQ(typists(), QStringList{u"u1"_s});
    clock_.advance(10000);  // u2's old timer is gone with its stop: only u1 expires
    EXPECT_TRUE(typists().isEmpty());
}

}  // namespace
}  // namespace zt
