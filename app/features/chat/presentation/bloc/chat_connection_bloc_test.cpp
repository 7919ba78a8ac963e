// The chat connection holder on a fake clock over a fake socket: the 500 ms settle wait, one
// re-joined state after a drop, the retry pauses (1, 2, 3 s ... 10 s) only while the socket is up or
// coming up, and leaving only its own chat, so that of two stacked chat screens closing the top one
// leaves the top chat and the one below joins again, while closing the lower one sends no leave.

#include "features/chat/presentation/bloc/chat_connection_bloc.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/connection/connection_repository.h"
#include "core/errors/app_exception.h"
#include "core/services/current_chat_service.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using CS = ChatConnectionStatus;

// One current chat, like the app's socket: a join makes its chat current, a leave names none.
class FakeRoom : public ChatRoomSocket {
public:
    WebSocketStatus status() const override { return socketStatus; }
    QCoro::Task<> joinChat(QString chatId) override {
        ++joinCalls;
        // A failed attempt uses up one of failJoins, also when the socket status is what made it
        // fail; the throw reaches the caller at its co_await.
        if (socketStatus != WebSocketStatus::connected || failJoins > 0) {
            failJoins = std::max(0, failJoins - 1);
            throw Exception(u"WebSocket not connected"_s);
        }
        current = chatId;
        frames.append(u"join "_s + chatId);
        co_return;
    }
    void leaveChat() override {
        // A leave while the socket is down records no frame and keeps the chat current.
        if (!current || socketStatus != WebSocketStatus::connected) {
            return;
        }
        frames.append(u"leave "_s + *current);
        current.reset();
    }
    std::optional<QString> currentChatId() const override { return current; }
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString>, QString, bool) override { co_return true; }

    WebSocketStatus socketStatus = WebSocketStatus::connected;
    // How many of the coming joins throw even though the socket is connected.
    int failJoins = 0;
    // Counts failed attempts too, whereas frames records just those that went through.
    int joinCalls = 0;
    std::optional<QString> current;
    QStringList frames;
};

class FakeConnection : public ConnectionRepository {
public:
    // Does nothing: the tests drive the bloc by emitting connectionStatus through socketBecomes().
    QCoro::Task<> connect() override { co_return; }
    void disconnect() override {}
};

class ChatConnectionBlocTest : public ::testing::Test {
protected:
    std::unique_ptr<ChatConnectionBloc> open(const QString& chatId) {
        auto bloc = std::make_unique<ChatConnectionBloc>(chatId, connection_, room_, clock_);
        // Listening starts before the join is added, so the connecting state is recorded. Blocs
        // opened in one test append to the same states_.
        bloc->listen([this](const ChatConnectionState& s) { states_.append(s); });
        bloc->add(ChatConnectionJoinRequested{});
        return bloc;
    }
    // The socket drops or returns: the room's status, then the repository's announcement.
    void socketBecomes(WebSocketStatus socket, ConnectionStatus announced) {
        // The status is set first: a connected announcement adds a join that reads it, and with
        // the old status that join would go into the 500 ms wait.
        room_.socketStatus = socket;
        Q_EMIT connection_.connectionStatus(announced);
    }
    QList<CS> statuses() const {
        QList<CS> list;
        for (const auto& s : states_) {
            list.append(s.status);
        }
        return list;
    }
    int reconnectedStates() const {
        return int(std::count_if(states_.begin(), states_.end(),
                                 [](const ChatConnectionState& s) { return s.reconnectedSuccessfully; }));
    }

    async::FakeClock clock_;
    FakeRoom room_;
    FakeConnection connection_;
    QList<ChatConnectionState> states_;
};

TEST_F(ChatConnectionBlocTest, OpeningWhileTheSocketIsConnectingWaitsHalfASecondThenJoins) {
    room_.socketStatus = WebSocketStatus::connecting;
    auto bloc = open(u"c1"_s);
    EXPECT_EQ(room_.joinCalls, 0);
    // Changed without an announcement, so the join can come just from the wait running out.
    room_.socketStatus = WebSocketStatus::connected;
    clock_.advance(499);
    EXPECT_EQ(room_.joinCalls, 0);
    clock_.advance(1);
    EXPECT_EQ(room_.frames, QStringList{u"join c1"_s});
    EXPECT_EQ(statuses(), (QList<CS>{CS::connecting, CS::connected}));
    EXPECT_EQ(reconnectedStates(), 0);
}

TEST_F(ChatConnectionBlocTest, ADropAndReturnYieldsExactlyOneReconnectedState) {
    auto bloc = open(u"c1"_s);
    ASSERT_EQ(bloc->state().status, CS::connected);
    socketBecomes(WebSocketStatus::reconnecting, ConnectionStatus::reconnecting);
    EXPECT_EQ(bloc->state().status, CS::connecting);
    socketBecomes(WebSocketStatus::connected, ConnectionStatus::connected);
    // The second join comes from the connected announcement alone; the test adds no event for it.
    EXPECT_EQ(room_.frames, (QStringList{u"join c1"_s, u"join c1"_s}));
    EXPECT_TRUE(bloc->state().reconnectedSuccessfully);
    // The state after the re-join goes through copyWith without the flag, which drops it back to
    // false.
    socketBecomes(WebSocketStatus::disconnected, ConnectionStatus::disconnected);
    EXPECT_EQ(statuses(),
              (QList<CS>{CS::connecting, CS::connected, CS::connecting, CS::connected, CS::disconnected}));
    EXPECT_EQ(reconnectedStates(), 1);
    EXPECT_FALSE(bloc->state().reconnectedSuccessfully);
}

TEST_F(ChatConnectionBlocTest, FailedJoinsWaitOneSecondMoreEachTimeUpToTenAndASuccessStartsOver) {
    // The opening join fails first and the eleven retries after it fail too; the twelfth retry
    // succeeds, after pauses of 1 to 10 s and then 10 s twice more.
    room_.failJoins = 12;
    auto bloc = open(u"c1"_s);
    for (int attempt = 1; attempt <= 12; ++attempt) {
        ASSERT_EQ(bloc->state().status, CS::error);
        EXPECT_EQ(bloc->state().errorMessage, u"Exception: WebSocket not connected"_s);
        EXPECT_EQ(clock_.msUntilNextTimer(), std::min(attempt, 10) * 1000) << "attempt " << attempt;
        clock_.advance(*clock_.msUntilNextTimer());
    }
    EXPECT_EQ(bloc->state().status, CS::connected);
    EXPECT_EQ(bloc->retryCount(), 0);
    // With the count back at 0, one failure pauses for min(1, 10) = 1 s again.
    room_.failJoins = 1;
    bloc->add(ChatConnectionJoinRequested{});
    EXPECT_EQ(clock_.msUntilNextTimer(), 1000);
}

TEST_F(ChatConnectionBlocTest, AFailureWhileTheSocketIsDownWaitsForTheSocketsReturn) {
    room_.socketStatus = WebSocketStatus::disconnected;
    auto bloc = open(u"c1"_s);
    // The wait ends with the socket still down, so the join throws and scheduleRetry() returns
    // without arming the timer.
    clock_.advance(500);
    EXPECT_EQ(bloc->state().status, CS::error);
    EXPECT_FALSE(clock_.msUntilNextTimer().has_value());
    socketBecomes(WebSocketStatus::connected, ConnectionStatus::connected);
    EXPECT_EQ(bloc->state().status, CS::connected);
    EXPECT_FALSE(bloc->state().reconnectedSuccessfully);  // never joined before
}

TEST_F(ChatConnectionBlocTest, ClosingTheTopScreenLeavesItsChatAndTheOneBelowJoinsAgain) {
    CurrentChatService& screens = CurrentChatService::instance();
    // The addresses matter here, not the values: they tell the two screens apart although both
    // hold 0.
    const int lower = 0;
    const int upper = 0;
    auto below = open(u"a"_s);
    // This callback is what adds the second join of a, once the upper screen has left the service.
    screens.enterChat(u"a"_s, {{}, {}, [&] { below->add(ChatConnectionJoinRequested{}); }}, &lower);
    auto above = open(u"b"_s);
    screens.enterChat(u"b"_s, {}, &upper);
    ASSERT_EQ(room_.current, u"b"_s);

    // Closed before the service is told: the other way round a would join first and become
    // current, and b's close would find another chat there and send no leave.
    above->close();
    screens.leaveChat(&upper);
    EXPECT_EQ(room_.frames, (QStringList{u"join a"_s, u"join b"_s, u"leave b"_s, u"join a"_s}));
    EXPECT_EQ(room_.current, u"a"_s);
    EXPECT_TRUE(below->state().reconnectedSuccessfully);  // the view refreshes what it missed

    below->close();
    screens.leaveChat(&lower);
    EXPECT_EQ(room_.frames.last(), u"leave a"_s);
}

TEST_F(ChatConnectionBlocTest, ClosingTheLowerScreenOrClosingAfterALeaveSendsNoLeave) {
    auto below = open(u"a"_s);
    auto above = open(u"b"_s);
    // The socket's current chat is b here, so closing a's bloc sends nothing and b stays joined.
    below->close();
    EXPECT_EQ(room_.frames, (QStringList{u"join a"_s, u"join b"_s}));
    EXPECT_EQ(room_.current, u"b"_s);

    above->add(ChatConnectionLeaveRequested{});
    EXPECT_EQ(above->state().status, CS::left);
    above->add(ChatConnectionJoinRequested{});  // left is final
    // The earlier leave already set left_, so close() skips its own and the frames hold a single
    // leave of b.
    above->close();
    EXPECT_EQ(room_.frames, (QStringList{u"join a"_s, u"join b"_s, u"leave b"_s}));
}

}  // namespace
}  // namespace zt
