// The stand-in's socket side with real QWebSocket clients: handshakes and their queries, injected
// frames, frames from clients, closes with a code and refused handshakes.

#include <gtest/gtest.h>
#include <qcoro/qcorowebsocket.h>

#include <QJsonDocument>
#include <QWebSocket>
#include <chrono>
#include <memory>

#include "testing/fake_service/fake_service.h"
#include "testing/support/test_support.h"

namespace zt::fake {
namespace {

using namespace std::chrono_literals;

// A client that keeps what it receives.
struct Client {
    // The handlers are connected before `open`, so a handshake error or a very early frame is not
    // lost. They capture `this`, so a client must stay where it was built.
    Client() {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { received.append(text); });
        // Qt 6.4 names the signal `error`.
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket,
                         [this](QAbstractSocket::SocketError) { errors.append(socket.errorString()); });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { disconnected = true; });
    }

    // Blocks until the handshake ends, for at most five seconds. A refused handshake gives false,
    // and its reason is then found in `errors`.
    bool open(const QUrl& url) { return testing::await(qCoro(socket).open(url, 5s)); }

    QWebSocket socket;
    QStringList received;
    QStringList errors;
    bool disconnected = false;
};

class FakeServiceSocketTest : public ::testing::Test {
protected:
    // Stops the test at once if the service cannot listen; the clients would otherwise only report
    // connection errors.
    void SetUp() override { ASSERT_TRUE(service_.start()) << service_.errorString().toStdString(); }

    // What every client sends; the stand-in refuses a handshake without a token (401) or platform (400).
    QUrl clientUrl() const { return socketUrl(QStringLiteral("token=t&p=windows")); }

    // The query is passed in its encoded form, so `%2B` goes out as written and a test can check
    // both the raw and the decoded value.
    QUrl socketUrl(const QString& query) const {
        QUrl url = service_.wsUrl();
        url.setQuery(query);
        return url;
    }

    // Clients are local to the test bodies, so they are destroyed before the service.
    FakeService service_;
};

TEST_F(FakeServiceSocketTest, ConnectRecordsTheQueryAndInjectedFramesReachTheirClients) {
    Client first;
    ASSERT_TRUE(first.open(socketUrl(QStringLiteral("token=abc.def&v=1.18.0%2B42&p=windows&i=install-1"))));
    Client second;
    ASSERT_TRUE(second.open(socketUrl(QStringLiteral("token=other&p=windows"))));
    // A finished `open` speaks for the client's side only, so the server's own list is waited for
    // before it is used.
    ASSERT_TRUE(testing::spinUntil([&] { return service_.sockets().clients().size() == 2; }));

    const auto& connects = service_.log().socketConnects();
    ASSERT_EQ(connects.size(), 2u);
    // Zero marks a handshake that was accepted; a refused one carries its HTTP status here.
    EXPECT_EQ(connects[0].refusedStatus, 0);
    EXPECT_EQ(connects[0].queryValue(QStringLiteral("token")), QStringLiteral("abc.def"));
    EXPECT_EQ(connects[0].queryValue(QStringLiteral("v")), QStringLiteral("1.18.0+42"));
    // The raw query keeps the client's encoding, so a test can tell "%2B" from a bare "+".
    EXPECT_TRUE(connects[0].rawQuery.contains(QStringLiteral("v=1.18.0%2B42")));
    EXPECT_EQ(connects[0].queryValue(QStringLiteral("i")), QStringLiteral("install-1"));
    // Asks whether the item exists, since its value alone would not tell a missing item from an
    // empty one.
    EXPECT_FALSE(connects[1].query.hasQueryItem(QStringLiteral("i")));
    const int firstId = connects[0].clientId;
    const int secondId = connects[1].clientId;
    // The list keeps the order of connecting, which other tests use to tell their clients apart.
    EXPECT_EQ(service_.sockets().clients(), (QList<int>{firstId, secondId}));

    // The result is the number of clients reached, here both.
    EXPECT_EQ(
        service_.sockets().broadcastJson(QJsonObject{{QStringLiteral("action"), QStringLiteral("pong")}}), 2);
    EXPECT_TRUE(service_.sockets().sendText(secondId, QStringLiteral("only-second")));
    // No client has this id, so the call reports false and sends nothing.
    EXPECT_FALSE(service_.sockets().sendText(999, QStringLiteral("nobody")));
    // The second client gets the broadcast and its own frame, two in all, while the first gets
    // only the broadcast.
    ASSERT_TRUE(
        testing::spinUntil([&] { return second.received.size() == 2 && first.received.size() == 1; }));
    // Compared as text, so the JSON must be sent in compact form without spaces.
    EXPECT_EQ(first.received, QStringList{QStringLiteral(R"({"action":"pong"})")});
    EXPECT_EQ(second.received.last(), QStringLiteral("only-second"));
    // Nothing is echoed back.
    first.socket.sendTextMessage(QStringLiteral(R"({"action":"hello"})"));
    ASSERT_TRUE(testing::spinUntil([&] { return service_.log().socketFrames().size() == 1; }));
    EXPECT_EQ(service_.log().framesOf(firstId), QStringList{QStringLiteral(R"({"action":"hello"})")});
    // Checked after the server has logged the frame; the count is still the one broadcast from
    // before.
    EXPECT_EQ(first.received.size(), 1);
}

TEST_F(FakeServiceSocketTest, ActionHandlersAnswerFramesOfTheirAction) {
    // The handler answers only the client whose id it is given, through the same hub that called
    // it.
    service_.sockets().onAction(QStringLiteral("ping"), [this](int clientId, const QJsonObject&) {
        service_.sockets().sendJson(clientId,
                                    QJsonObject{{QStringLiteral("action"), QStringLiteral("pong")}});
    });
    Client client;
    ASSERT_TRUE(client.open(clientUrl()));
    // Three frames go in: one that is no JSON, one with an action that has no handler, and the
    // ping. A socket keeps its frames in order, so once the pong is back the first two have been
    // passed over without an answer.
    client.socket.sendTextMessage(QStringLiteral("not json"));
    client.socket.sendTextMessage(QStringLiteral(R"({"action":"typing"})"));
    client.socket.sendTextMessage(QStringLiteral(R"({"action":"ping"})"));
    ASSERT_TRUE(testing::spinUntil([&] { return !client.received.isEmpty(); }));
    EXPECT_EQ(client.received, QStringList{QStringLiteral(R"({"action":"pong"})")});
    // Logging does not depend on a handler or on valid JSON, so all three frames are there.
    EXPECT_EQ(service_.log().socketFrames().size(), 3u);
}

TEST_F(FakeServiceSocketTest, ServerCloseCarriesItsCodeAndClientClosesAreLogged) {
    Client closedByServer;
    ASSERT_TRUE(closedByServer.open(clientUrl()));
    Client closing;
    ASSERT_TRUE(closing.open(clientUrl()));
    ASSERT_TRUE(testing::spinUntil([&] { return service_.sockets().clients().size() == 2; }));
    // The ids follow the order of connecting: index 0 is `closedByServer` and index 1 is
    // `closing`.
    const int serverClosed = service_.sockets().clients()[0];
    const int clientClosed = service_.sockets().clients()[1];

    // Codes from 4000 to 4999 are left to applications by the WebSocket protocol, so 4001 can
    // travel in a close frame.
    EXPECT_TRUE(service_.sockets().close(serverClosed, 4001, QStringLiteral("bye")));
    ASSERT_TRUE(testing::spinUntil([&] { return closedByServer.disconnected; }));
    // As a number: 4001 is a code of this service, outside the values of Qt's CloseCode.
    EXPECT_EQ(int(closedByServer.socket.closeCode()), 4001);
    EXPECT_EQ(closedByServer.socket.closeReason(), QStringLiteral("bye"));

    closing.socket.close(QWebSocketProtocol::CloseCodeGoingAway);
    // The log and the client list are waited for separately, so the test does not depend on which
    // of them changes first.
    ASSERT_TRUE(testing::spinUntil([&] { return service_.log().socketCloses().size() == 2; }));
    ASSERT_TRUE(testing::spinUntil([&] { return service_.sockets().clients().isEmpty(); }));
    // Entries are matched by client id, because the order of the two closes in the log is not part
    // of what is tested.
    for (const SocketClose& close : service_.log().socketCloses()) {
        if (close.clientId == serverClosed) {
            EXPECT_TRUE(close.byServer);
            EXPECT_EQ(close.code, 4001);
        } else {
            EXPECT_EQ(close.clientId, clientClosed);
            EXPECT_FALSE(close.byServer);
            EXPECT_EQ(close.code, QWebSocketProtocol::CloseCodeGoingAway);
        }
    }
}

TEST_F(FakeServiceSocketTest, AbortEndsTheConnectionWithoutACloseFrame) {
    Client client;
    ASSERT_TRUE(client.open(clientUrl()));
    ASSERT_TRUE(testing::spinUntil([&] { return service_.sockets().clients().size() == 1; }));
    // Unlike `close`, this takes no code or reason, as nothing is sent to the client.
    EXPECT_TRUE(service_.sockets().abort(service_.sockets().clients()[0]));
    ASSERT_TRUE(testing::spinUntil([&] { return client.disconnected; }));
    ASSERT_EQ(service_.log().socketCloses().size(), 1u);
    EXPECT_TRUE(service_.log().socketCloses()[0].byServer);
    // This is code 1006, which the protocol reserves for connections that ended without a close
    // frame and which is never sent itself.
    EXPECT_EQ(service_.log().socketCloses()[0].code, QWebSocketProtocol::CloseCodeAbnormalDisconnection);
}

TEST_F(FakeServiceSocketTest, RefusedHandshakeIsAnErrorWithTheStatusThenConnectsAgain) {
    // The second argument limits the refusal to one handshake; the call further down leaves it
    // out.
    service_.sockets().refuseHandshakes(426, 1);
    Client refused;
    EXPECT_FALSE(refused.open(clientUrl()));
    // The error is waited for on its own, so the check does not rely on the signal having come
    // before `open` returned.
    ASSERT_TRUE(testing::spinUntil([&] { return !refused.errors.isEmpty(); }));
    // The client sees the refusal status only inside the socket's error text, so the number is
    // searched for there.
    EXPECT_TRUE(refused.errors.join(QLatin1Char(' ')).contains(QStringLiteral("426")))
        << refused.errors.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(service_.log().socketConnects().size(), 1u);
    EXPECT_EQ(service_.log().socketConnects()[0].refusedStatus, 426);
    // The query is logged for a refused handshake too, so a test can see what the client sent.
    EXPECT_EQ(service_.log().socketConnects()[0].queryValue(QStringLiteral("token")), QStringLiteral("t"));
    EXPECT_TRUE(service_.sockets().clients().isEmpty());

    // One refusal was asked for: the next handshake upgrades.
    Client accepted;
    EXPECT_TRUE(accepted.open(clientUrl()));

    // Without a count the refusal lasts until it is lifted. Two failed attempts show that it does
    // not end after the first.
    service_.sockets().refuseHandshakes(503);
    for (int i = 0; i < 2; ++i) {
        Client again;
        EXPECT_FALSE(again.open(clientUrl()));
    }
    // Ends the open refusal; without it the last client would be turned away with 503 as well.
    service_.sockets().acceptHandshakes();
    Client last;
    EXPECT_TRUE(last.open(clientUrl()));
}

}  // namespace
}  // namespace zt::fake
