// The connection state holder: statuses follow the socket, a failed connect carries its text.

#include "core/connection/connection_bloc.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

class FakeRepository : public ConnectionRepository {
public:
    // Being a coroutine, it stores the exception in its task, so the bloc meets the failure at
    // co_await and not at the call.
    QCoro::Task<> connect() override {
        ++connects;
        if (failWith) {
            throw Exception(*failWith);
        }
        co_return;
    }
    void disconnect() override { ++disconnects; }
    void report(ConnectionStatus status) { Q_EMIT connectionStatus(status); }

    // Empty lets connect succeed; a text makes it throw an Exception with that text.
    std::optional<QString> failWith;
    int connects = 0;
    int disconnects = 0;
};

TEST(ConnectionBloc, EachSocketStatusReachesTheStateUnderItsName) {
    FakeRepository repository;
    ConnectionBloc bloc(repository);
    EXPECT_EQ(bloc.state(), ConnectionState{});
    for (ConnectionStatus status :
         {ConnectionStatus::connecting, ConnectionStatus::connected, ConnectionStatus::reconnecting,
          ConnectionStatus::error, ConnectionStatus::disconnected}) {
        repository.report(status);
        // Read right after the signal, without running the event loop: a status must reach the
        // state synchronously.
        EXPECT_EQ(bloc.state(), (ConnectionState{status, std::nullopt}));
    }
}

TEST(ConnectionBloc, AFailedConnectShowsItsTextUntilTheNextStatus) {
    FakeRepository repository;
    ConnectionBloc bloc(repository);
    repository.failWith = QStringLiteral("WEBSOCKET_URL not configured");
    bloc.add(ConnectionConnectRequested{});
    // The connect handler is a coroutine, so the test waits until the error shows instead of
    // reading the state at once.
    ASSERT_TRUE(testing::spinUntil([&] { return bloc.state().status == ConnectionStatus::error; }));
    // The prefix is added on the way to the state; the repository was given the bare message.
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("Exception: WEBSOCKET_URL not configured"));
    repository.report(ConnectionStatus::connecting);
    EXPECT_EQ(bloc.state(), (ConnectionState{ConnectionStatus::connecting, std::nullopt}));
}

TEST(ConnectionBloc, RequestsReachTheRepositoryAndChangeNothingByThemselves) {
    FakeRepository repository;
    ConnectionBloc bloc(repository);
    repository.report(ConnectionStatus::connected);
    bloc.add(ConnectionConnectRequested{});
    bloc.add(ConnectionDisconnectRequested{});
    // The condition is never true, so this just waits out its limit and gives both requests time
    // to arrive.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_EQ(repository.connects, 1);
    EXPECT_EQ(repository.disconnects, 1);
    EXPECT_EQ(bloc.state().status, ConnectionStatus::connected);
    bloc.close();
    // The subscription is cut by now, so this status must leave the state at connected.
    repository.report(ConnectionStatus::error);
    EXPECT_EQ(bloc.state().status, ConnectionStatus::connected);
}

}  // namespace
}  // namespace zt
