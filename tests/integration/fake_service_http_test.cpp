// The stand-in's HTTP side over real connections: routes, scripted answers, the request log and
// the loopback-only binding.

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include "testing/fake_service/fake_service.h"
#include "testing/support/test_support.h"

namespace zt::fake {
namespace {

// Exercises the service through a real network client, so each expectation covers what travels
// over the connection. Most requests go through a coroutine that waits for the reply and copies it
// into a plain value; tests that must watch an unfinished reply call the network manager directly
// and collect it later. Scripted steps are set before the requests meant to take them, and the
// request log shows when a request has arrived. The last test uses no fixture, because it needs
// two services side by side.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType;
};

// Takes over the reply, which the caller must not use afterwards. Without an HTTP response the
// status attribute is an invalid QVariant, so `toInt` gives 0; the dropped connection test relies
// on that.
Answer read(QNetworkReply* reply) {
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.error = reply->error();
    answer.contentType = reply->rawHeader("Content-Type");
    reply->deleteLater();
    return answer;
}

class FakeServiceHttpTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a service
    // that did not start.
    void SetUp() override { ASSERT_TRUE(service_.start()) << service_.errorString().toStdString(); }

    // The parameters are taken by value because the coroutine outlives the call expression while
    // it is suspended, and references to temporaries would dangle. An error status is returned as
    // an ordinary answer, so tests can check 404 or 503 directly.
    QCoro::Task<Answer> send(QByteArray method, QString pathAndQuery, HeaderList headers = {},
                             QByteArray body = {}) {
        QNetworkRequest request(service_.url(pathAndQuery));
        for (const auto& [name, value] : headers) {
            request.setRawHeader(name, value);
        }
        QNetworkReply* reply = co_await nam_.sendCustomRequest(request, method, body);
        co_return read(reply);
    }

    Answer get(const QString& pathAndQuery) { return testing::await(send("GET", pathAndQuery)); }

    // Declared before the manager, so it is destroyed after it: replies still owned by the manager
    // go away while the service exists.
    FakeService service_;
    QNetworkAccessManager nam_;
};

TEST_F(FakeServiceHttpTest, HealthAnswersOkAndUnknownPathsAnswerNotFound) {
    const Answer health = get(QStringLiteral("/health"));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.contentType, QByteArray("application/json"));
    // Compares the whole object, so an extra field fails as well as a wrong value.
    EXPECT_EQ(QJsonDocument::fromJson(health.body).object(), (QJsonObject{{QStringLiteral("ok"), true}}));

    const Answer missing = get(QStringLiteral("/chat/nowhere"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(QJsonDocument::fromJson(missing.body).object().value(QStringLiteral("error")).toString(),
              QStringLiteral("not found"));
    // A known path with the wrong method gives 405, which keeps it apart from an unknown path's
    // 404.
    EXPECT_EQ(testing::await(send("POST", QStringLiteral("/health"))).status, 405);
}

TEST_F(FakeServiceHttpTest, StatusRunIsServedInOrderThenTheRouteAnswers) {
    // Each request takes one step. Requests one and two get 502, the third uses up the pass step
    // and reaches the route, and the fourth finds no step left, which gives 502, 502, 200, 200.
    service_.script(QStringLiteral("GET"), QStringLiteral("/health"),
                    {Step::status(502), Step::status(502), Step::pass()});
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) {
        statuses.push_back(get(QStringLiteral("/health")).status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{502, 502, 200, 200}));
    // Scripted answers are logged like routed ones, so all four requests count.
    EXPECT_EQ(service_.log().count(QStringLiteral("GET"), QStringLiteral("/health")), 4);
}

TEST_F(FakeServiceHttpTest, RoutesAddedLaterAnswerWithTheirPathParameters) {
    service_.route(QStringLiteral("GET"), QStringLiteral("/chat/chats/<id>"), [](const Request& request) {
        return Reply::json(QJsonObject{{QStringLiteral("id"), request.param(QStringLiteral("id"))}});
    });
    // The encoded slash must stay inside one path segment and be decoded only after matching.
    // Decoding first would turn the path into `/chat/chats/a/b`, with one segment more than the
    // route has.
    const Answer answer = get(QStringLiteral("/chat/chats/a%2Fb"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("id")).toString(),
              QStringLiteral("a/b"));
}

TEST_F(FakeServiceHttpTest, HangIsHeldUntilReleasedAndDelayedAnswerComesAfterAPromptOne) {
    service_.script(QStringLiteral("GET"), QStringLiteral("/health"), {Step::hang()});
    QNetworkReply* held = nam_.get(QNetworkRequest(service_.url(QStringLiteral("/health"))));
    // `get` on the manager only queues the request. Without this wait the next request could take
    // the hang step instead.
    ASSERT_TRUE(testing::spinUntil([&] { return service_.heldCount() == 1; }));
    // Other requests are not blocked by the held one.
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
    EXPECT_FALSE(held->isFinished());
    // A name that matches no held request releases nothing, so the next call still finds one to
    // release.
    EXPECT_EQ(service_.release(QStringLiteral("other")), 0);
    EXPECT_EQ(service_.release(), 1);
    ASSERT_TRUE(testing::spinUntil([&] { return held->isFinished(); }));
    // The released request gets the route's normal answer, not an error.
    EXPECT_EQ(read(held).status, 200);
    EXPECT_EQ(service_.heldCount(), 0);

    service_.script(QStringLiteral("GET"), QStringLiteral("/health"),
                    {Step::status(503).after(300), Step::status(201, QJsonObject{{QStringLiteral("n"), 2}})});
    // The log already holds the earlier requests of this test, so arrival is measured against this
    // count.
    const size_t seen = service_.log().requests().size();
    QNetworkReply* slow = nam_.get(QNetworkRequest(service_.url(QStringLiteral("/health"))));
    // The second request goes out once the first took the delayed step.
    ASSERT_TRUE(testing::spinUntil([&] { return service_.log().requests().size() == seen + 1; }));
    QNetworkReply* prompt = nam_.get(QNetworkRequest(service_.url(QStringLiteral("/health"))));
    std::vector<QNetworkReply*> finishOrder;
    // No event loop turn lies between sending the prompt request and connecting here, so its
    // finish cannot be missed. The slow one has its 300 ms delay as margin.
    for (QNetworkReply* reply : {slow, prompt}) {
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [&finishOrder, reply] { finishOrder.push_back(reply); });
    }
    ASSERT_TRUE(testing::spinUntil([&] { return finishOrder.size() == 2; }));
    // The slow request was sent first but finishes last: the delay belongs to its own step and
    // does not hold up the next.
    EXPECT_EQ(finishOrder, (std::vector<QNetworkReply*>{prompt, slow}));
    EXPECT_EQ(read(prompt).status, 201);
    EXPECT_EQ(read(slow).status, 503);
}

TEST_F(FakeServiceHttpTest, ReleaseAfterTheClientLeftWritesNothingAndKeepsServing) {
    service_.script(QStringLiteral("GET"), QStringLiteral("/health"), {Step::hang(QStringLiteral("g"))});
    QNetworkReply* held = nam_.get(QNetworkRequest(service_.url(QStringLiteral("/health"))));
    ASSERT_TRUE(testing::spinUntil([&] { return service_.heldCount(QStringLiteral("g")) == 1; }));
    held->abort();
    held->deleteLater();
    // Let the server see the connection close before the answer is released.
    testing::spinUntil([] { return false; }, 100);
    // The held request still counts as one release although its client has gone; the request after
    // it shows that the service goes on answering.
    EXPECT_EQ(service_.releaseAll(), 1);
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
}

TEST_F(FakeServiceHttpTest, DroppedConnectionReachesTheClientAsAnError) {
    // The step is permanent because Qt may send a request again by itself when the connection
    // closes without an answer. A single step would let that second try succeed, and it is also
    // why the log is checked for at least one request.
    service_.scriptAlways(QStringLiteral("GET"), QStringLiteral("/health"), Step::drop());
    const Answer dropped = get(QStringLiteral("/health"));
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    EXPECT_GE(service_.log().count(QStringLiteral("GET"), QStringLiteral("/health")), 1);
    // A permanent step never runs out, so it must be cleared before the route can answer.
    service_.clearScripts();
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
}

TEST_F(FakeServiceHttpTest, RequestLogRecordsMethodPathQueryHeadersBodyAndTime) {
    // One millisecond of slack keeps rounding of the timestamps from failing the comparison below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const Answer answer =
        testing::await(send("POST", QStringLiteral("/messages/send?chat_id=c%201&v=1.18.0%2B42"),
                            {{"Content-Type", "application/json"},
                             {"Authorization", "Bearer token-1"},
                             {"X-App-Version", "1.18.0+42"},
                             {"X-App-Platform", "windows"}},
                            R"({"content":"hi"})"));
    // No route matches this path, yet the request must be logged in full.
    EXPECT_EQ(answer.status, 404);

    ASSERT_EQ(service_.log().requests().size(), 1u);
    const Request& logged = service_.log().requests().front();
    EXPECT_EQ(logged.method, QStringLiteral("POST"));
    EXPECT_EQ(logged.path, QStringLiteral("/messages/send"));
    EXPECT_EQ(logged.queryValue(QStringLiteral("chat_id")), QStringLiteral("c 1"));
    // `%2B` decodes to a plus sign, which must not then be read as a space.
    EXPECT_EQ(logged.queryValue(QStringLiteral("v")), QStringLiteral("1.18.0+42"));
    // Sent as `Authorization` and looked up in lower case: header names match regardless of case.
    EXPECT_EQ(logged.header("authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(logged.header("X-App-Version"), QByteArray("1.18.0+42"));
    EXPECT_EQ(logged.header("X-App-Platform"), QByteArray("windows"));
    EXPECT_EQ(logged.header("Content-Type"), QByteArray("application/json"));
    ASSERT_TRUE(logged.jsonObject().has_value());
    EXPECT_EQ(logged.jsonObject()->value(QStringLiteral("content")).toString(), QStringLiteral("hi"));
    EXPECT_GE(logged.receivedAt, before);
    EXPECT_LE(logged.receivedAt, QDateTime::currentDateTimeUtc());
    EXPECT_LE(logged.elapsedMs, service_.log().elapsedMs());
}

TEST_F(FakeServiceHttpTest, ListensOnLoopbackOnly) {
    const QList<QHostAddress> addresses = service_.listeningAddresses();
    // One address for the HTTP listener and one for the socket listener.
    ASSERT_EQ(addresses.size(), 2);
    for (const QHostAddress& address : addresses) {
        EXPECT_EQ(address, QHostAddress(QHostAddress::LocalHost)) << address.toString().toStdString();
    }
    // Where the machine has another address, neither port answers on it.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // On a machine with no other IPv4 address every entry is skipped, and the test rests on
        // the address checks above.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) {
            continue;
        }
        for (quint16 port : {service_.httpPort(), service_.wsPort()}) {
            QTcpSocket probe;
            probe.connectToHost(address, port);
            EXPECT_FALSE(probe.waitForConnected(2000)) << address.toString().toStdString() << ":" << port;
        }
    }
}

TEST(FakeServiceStartTest, TakenPortIsAClearError) {
    FakeService first;
    ASSERT_TRUE(first.start());
    FakeService second;
    // Asks for the port that the first service still holds, so the bind must fail and the message
    // must name that port.
    EXPECT_FALSE(second.start(first.httpPort()));
    EXPECT_TRUE(second.errorString().contains(QString::number(first.httpPort())))
        << second.errorString().toStdString();
    EXPECT_FALSE(second.isListening());
}

}  // namespace
}  // namespace zt::fake
