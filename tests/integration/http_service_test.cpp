// The HTTP client against the stand-in: headers, the transient repeats, the 401 re-send, the update
// gate on 426, bodies, time-outs and the streamed POST.

#include "core/services/http_service.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/errors/app_exception.h"
#include "core/errors/auth_exceptions.h"
#include "core/services/testing/fake_id_token_source.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using fake::Reply;
using fake::Step;

const QString kPath = fake::base::chat + QStringLiteral("/things");

class HttpServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        stub_.route(QStringLiteral("*"), kPath, [](const fake::Request&) {
            return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
        });
    }

    QString url(const QString& path = kPath) const { return stub_.url(path).toString(); }
    // Counts GETs to kPath only; tests that use another method or path ask the log directly.
    int sends() { return stub_.log().count(QStringLiteral("GET"), kPath); }

    // Runs a request to its end, stepping the fake clock over each wait between sends (never over the
    // 60 s limit of a send in flight) and noting each step.
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        // The task is started and not awaited, because it can go on only while this loop moves the
        // clock.
        auto pending = testing::start(std::move(task));
        while (!pending->done) {
            // Real network events are handled here until the request ends or waits on a timer
            // shorter than the limit. While a send is in flight the next timer is the 60 s limit,
            // which keeps the condition false, so the clock stands still until the answer is in.
            // With 502, 502, 502 the loop steps over 500 and then 1000.
            testing::spinUntil(
                [&] {
                    const auto next = clock_.msUntilNextTimer();
                    return pending->done || (next && *next < HttpService::kTransferTimeoutMs);
                },
                3000);
            if (pending->done) {
                break;
            }
            const auto next = clock_.msUntilNextTimer();
            if (!next || *next >= HttpService::kTransferTimeoutMs) {
                ADD_FAILURE() << "the request neither ended nor waited";
                break;
            }
            // Noted before the clock moves, so waits_ lists the pauses in milliseconds in the
            // order the client made them.
            waits_.push_back(*next);
            clock_.advance(*next);
        }
        // Thrown again with its own type, so that a test can expect SignedOutException or catch
        // NetworkException as if it had awaited the call.
        if (pending->error) {
            std::rethrow_exception(pending->error);
        }
        return std::move(*pending->value);
    }

    // The order matters: http_ is built from tokens_, clock_ and a callback that counts in
    // upgrades_, so these are declared before it and destroyed after it.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    int upgrades_ = 0;
    HttpService http_{
        tokens_, [this] { ++upgrades_; }, &clock_,
        [] {
            return AppVersion{QStringLiteral("1.18.0"), 30, QStringLiteral("windows"), std::nullopt};
        }};
    std::vector<qint64> waits_;
};

// One row of the table: sends includes the first one, waits are the pauses in milliseconds, answer
// is the status the caller gets, upgrades counts calls of the upgrade callback, and tokenRefreshes
// counts how often the token was dropped.
struct StatusRun {
    const char* name;
    std::vector<int> statuses;  // scripted answers of the successive sends
    int sends;
    std::vector<qint64> waits;
    int answer;
    int upgrades;
    int tokenRefreshes;
};

class HttpStatusRuns : public HttpServiceTest, public ::testing::WithParamInterface<StatusRun> {};

TEST_P(HttpStatusRuns, SendsAndAnswersAsTheRulesSay) {
    const StatusRun& c = GetParam();
    std::vector<Step> steps;
    for (int status : c.statuses) {
        steps.push_back(Step::status(status));
    }
    stub_.script(QStringLiteral("GET"), kPath, steps);

    const HttpResponse answer = run(http_.get(url()));
    EXPECT_EQ(answer.statusCode, c.answer);
    EXPECT_EQ(sends(), c.sends);
    EXPECT_EQ(waits_, c.waits);
    EXPECT_EQ(upgrades_, c.upgrades);
    EXPECT_EQ(tokens_.clears, c.tokenRefreshes);
    const auto requests = stub_.log().requests(QStringLiteral("GET"), kPath);
    ASSERT_EQ(static_cast<int>(requests.size()), c.sends);
    // Only the send after a 401 carries a newly fetched token.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Holds because a 401 is followed by at most one more send, which is then the last. For
        // 502, 502, 401, 502 the requests 0 to 2 carry token-1 and request 3 carries fresh-1.
        const bool afterRefusal = c.tokenRefreshes == 1 && i + 1 == requests.size();
        EXPECT_EQ(requests[i].header("Authorization"), afterRefusal ? "Bearer fresh-1" : "Bearer token-1")
            << i;
    }
}

// 502 and 503 are repeated, at most twice, after 500 and then 1000 ms; 500 and 504 are handed over
// at once. A 401 drops the token and sends once more without a pause, and the answer to that send
// is final: a second 401 or a 502 is not repeated, and a 426 does not call the upgrade callback,
// though a 426 before any 401 does. The row names become test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpStatusRuns,
    ::testing::Values(
        StatusRun{"threeGatewayErrors", {502, 502, 502}, 3, {500, 1000}, 502, 0, 0},
        StatusRun{"unavailableThenFine", {503, 200}, 2, {500}, 200, 0, 0},
        StatusRun{"serverErrorAtOnce", {500}, 1, {}, 500, 0, 0},
        StatusRun{"gatewayTimeoutAtOnce", {504}, 1, {}, 504, 0, 0},
        StatusRun{"unauthorizedTwice", {401, 401}, 2, {}, 401, 0, 1},
        StatusRun{"repeatsThenRefusedThenRepeatNotRetried", {502, 502, 401, 502}, 4, {500, 1000}, 502, 0, 1},
        StatusRun{"upgradeRequired", {426}, 1, {}, 426, 1, 0},
        StatusRun{"upgradeAfterARepeat", {502, 426}, 2, {500}, 426, 1, 0},
        StatusRun{"upgradeOnTheResendIsLeftToTheCaller", {401, 426}, 2, {}, 426, 0, 1}),
    [](const ::testing::TestParamInfo<StatusRun>& info) { return std::string(info.param.name); });

TEST_F(HttpServiceTest, SendsTheFourHeadersInOrderAndTheBodyAsJson) {
    const HttpResponse answer = run(http_.post(url(), QJsonObject{{QStringLiteral("a"), 1}}));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.body, QStringLiteral(R"({"ok":true})"));
    EXPECT_EQ(answer.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
    const fake::Request& sent = stub_.log().requests().back();
    QList<QByteArray> ours;
    // The network library adds headers of its own, so only the client's four are picked out. They
    // are collected in the order they were sent, which makes the comparison below check the order
    // too.
    for (const auto& [name, value] : sent.headers) {
        if (name == "Content-Type" || name == "Authorization" || name.startsWith("X-App-")) {
            ours.append(name + ": " + value);
        }
    }
    EXPECT_EQ(ours, (QList<QByteArray>{"Content-Type: application/json", "Authorization: Bearer token-1",
                                       "X-App-Version: 1.18.0+30", "X-App-Platform: windows"}));
    EXPECT_EQ(sent.body, QByteArray(R"({"a":1})"));
}

TEST_F(HttpServiceTest, TheBodyIsReadInTheCharsetItsHeaderNames) {
    // Three letters lie outside ASCII, so the name takes 7 bytes in Latin-1 and 10 in UTF-8, and
    // reading it in the wrong charset can't give the same text.
    const QString name = QStringLiteral("Zoë Ærø");
    const struct {
        const char* contentType;
        QByteArray body;
    } cases[] = {
        {"application/json; charset=iso-8859-1", name.toLatin1()},
        {"application/json; Charset=\"ISO-8859-1\"", name.toLatin1()},
        {"application/json; charset=utf-8", name.toUtf8()},
        {"application/json", name.toUtf8()},                       // no charset: UTF-8, as JSON is
        {"application/json; charset=no-such-set", name.toUtf8()},  // unknown: UTF-8 too
    };
    for (const auto& c : cases) {
        const QString path = fake::base::chat + QStringLiteral("/text");
        // The handler keeps a reference to c, an element of the cases array, which lives until all
        // the requests of this test have ended.
        stub_.route(QStringLiteral("GET"), path, [&c](const fake::Request&) {
            fake::Reply reply;
            reply.headers = {{"Content-Type", c.contentType}};
            reply.body = c.body;
            return reply;
        });
        const HttpResponse answer = run(http_.get(url(path)));
        EXPECT_EQ(answer.body, name) << c.contentType;
    }
}

TEST_F(HttpServiceTest, BodiesOfEachMethod) {
    // A POST without a body still names JSON as its content type, but sends no bytes. That differs
    // from the empty object in the PATCH below, which goes out as "{}".
    run(http_.post(url()));
    EXPECT_TRUE(stub_.log().requests().back().body.isEmpty());
    EXPECT_EQ(stub_.log().requests().back().header("Content-Type"), "application/json");

    run(http_.del(url(), QJsonObject{{QStringLiteral("ids"), QJsonArray{1, 2}}}));
    EXPECT_EQ(stub_.log().requests().back().method, QStringLiteral("DELETE"));
    EXPECT_EQ(stub_.log().requests().back().body, QByteArray(R"({"ids":[1,2]})"));

    run(http_.put(url(), QJsonArray{QStringLiteral("x")}));
    EXPECT_EQ(stub_.log().requests().back().body, QByteArray(R"(["x"])"));

    run(http_.patch(url(), QJsonObject{}));
    EXPECT_EQ(stub_.log().requests().back().method, QStringLiteral("PATCH"));
    EXPECT_EQ(stub_.log().requests().back().body, QByteArray("{}"));
}

TEST_F(HttpServiceTest, NothingIsSentWithoutAToken) {
    tokens_.signedOut = true;
    EXPECT_THROW(run(http_.get(url())), SignedOutException);
    EXPECT_THROW(run(http_.postStream(url(), {})), SignedOutException);
    EXPECT_TRUE(stub_.log().requests().empty());
}

TEST_F(HttpServiceTest, AMalformedAddressFailsBeforeAnything) {
    // In turn: no colon after the scheme, a scheme other than HTTP, no scheme or host, and an IPv6
    // bracket left open.
    for (const char* bad : {"http//127.0.0.1/x", "ftp://127.0.0.1/x", "/chat/things", "http://[::1/x"}) {
        EXPECT_THROW(run(http_.get(QString::fromLatin1(bad))), Exception) << bad;
    }
    // The address is checked before the token is asked for, so a bad one costs neither a token
    // fetch nor a send.
    EXPECT_EQ(tokens_.fetches, 0);
    EXPECT_TRUE(stub_.log().requests().empty());
}

TEST_F(HttpServiceTest, ATransportFailureFailsTheCall) {
    // Listening and closing again yields a port number that was just free, so the connection is
    // refused at once instead of running into a time-out.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("http://127.0.0.1:%1/x").arg(gone.serverPort());
    gone.close();
    try {
        run(http_.get(closed));
        ADD_FAILURE() << "a refused connection must fail";
    } catch (const NetworkException& e) {
        EXPECT_FALSE(e.timedOut());
    }
    // No pause was stepped over: the repeats are for 502 and 503 answers, not for a connection
    // that fails.
    EXPECT_TRUE(waits_.empty());
}

TEST_F(HttpServiceTest, AHungRequestGivesUpAfterSixtySeconds) {
    stub_.script(QStringLiteral("GET"), kPath, {Step::hang()});
    // Not through run(), which never steps over the 60 s limit and would report this request as
    // stuck.
    auto pending = testing::start(http_.get(url()));
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    // One millisecond short of the limit. The real pause after it gives a request that ended too
    // early the time to show it; the last millisecond then ends it.
    clock_.advance(HttpService::kTransferTimeoutMs - 1);
    testing::settleFor();
    EXPECT_FALSE(pending->done);
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return pending->done; }));
    ASSERT_TRUE(pending->error);
    try {
        std::rethrow_exception(pending->error);
    } catch (const NetworkException& e) {
        EXPECT_TRUE(e.timedOut());
    }
    EXPECT_EQ(sends(), 1);
    stub_.releaseAll();
}

TEST_F(HttpServiceTest, AnAnswerThatKeepsFlowingIsNotCutOff) {
    stub_.route(QStringLiteral("GET"), fake::base::chat + QStringLiteral("/slow"), [](const fake::Request&) {
        // 16 pieces of 10 bytes, 50 ms apart in real time, make the 160 characters checked at the
        // end and keep the answer flowing for about 0.8 s.
        return Reply::stream(std::vector<QByteArray>(16, QByteArray("0123456789")), 50);
    });
    auto pending = testing::start(http_.get(url(fake::base::chat + QStringLiteral("/slow"))));
    qint64 fakeTime = 0;
    // Each round lets about 60 real milliseconds pass, roughly one piece, and then moves the clock
    // by 10 s. The total goes past 60 s while the gap between two pieces stays well below it, so
    // the test passes only if each piece starts the limit afresh. The bound of ten limits, 60
    // rounds, ends the loop if the answer never finishes.
    while (!pending->done && fakeTime < 10 * HttpService::kTransferTimeoutMs) {
        testing::settleFor(60);
        clock_.advance(10000);  // well past the limit in all, never 60 s without a piece
        fakeTime += 10000;
    }
    ASSERT_TRUE(pending->done);
    ASSERT_FALSE(pending->error) << failureText(pending->error).toStdString();
    EXPECT_GT(fakeTime, HttpService::kTransferTimeoutMs);
    EXPECT_EQ(pending->value->body.size(), 160);
}

TEST_F(HttpServiceTest, PostStreamHandsTheBodyOverAsItArrives) {
    stub_.route(QStringLiteral("POST"), fake::base::chat + QStringLiteral("/stream"),
                [](const fake::Request&) {
                    return Reply::stream({"data: one\n\n", "data: two\n\n"}, 20);
                });
    StreamedHttpResponse answer =
        run(http_.postStream(url(fake::base::chat + QStringLiteral("/stream")), {{QStringLiteral("q"), 1}}));
    EXPECT_EQ(answer.statusCode, 200);
    // The pieces are joined in the order they came, with nothing added or lost between them.
    const QByteArray body = testing::await(answer.stream->readAll());
    EXPECT_EQ(body, QByteArray("data: one\n\ndata: two\n\n"));
    EXPECT_EQ(stub_.log().requests().back().body, QByteArray(R"({"q":1})"));
}

TEST_F(HttpServiceTest, PostStreamAnswersAtTheHeadersAndHasNoTimeLimit) {
    stub_.route(QStringLiteral("POST"), fake::base::chat + QStringLiteral("/open"), [](const fake::Request&) {
        return Reply::stream({"data: first\n\n"}, 0, /*holdOpen=*/true);
    });
    StreamedHttpResponse answer = run(http_.postStream(url(fake::base::chat + QStringLiteral("/open")), {}));
    EXPECT_EQ(answer.statusCode, 200);
    const std::optional<QByteArray> first = testing::await(answer.stream->next());
    EXPECT_EQ(first, QByteArray("data: first\n\n"));
    // This read has nothing to deliver yet and stays pending while ten times the ordinary limit
    // goes by on the clock.
    auto more = testing::start(answer.stream->next());
    clock_.advance(10 * HttpService::kTransferTimeoutMs);
    testing::settleFor();
    EXPECT_FALSE(more->done);  // still open: a stream may run as long as it flows
    answer.stream->cancel();
    ASSERT_TRUE(testing::spinUntil([&] { return more->done; }));
    // Two levels: the outer optional says that the read ended with a value and not an error, the
    // inner one is empty because the cancelled stream has no further piece.
    ASSERT_TRUE(more->value.has_value());
    EXPECT_FALSE(more->value->has_value());
}

TEST_F(HttpServiceTest, PostStreamRepeatsNothing) {
    for (int status : {401, 502, 426}) {
        // The same statuses that make a plain request repeat, drop its token or call the upgrade
        // callback. Here each one goes straight to the caller with a readable body, which makes
        // three sends for three calls.
        stub_.script(QStringLiteral("POST"), kPath, {Step::status(status)});
        StreamedHttpResponse answer = run(http_.postStream(url(), {}));
        EXPECT_EQ(answer.statusCode, status);
        EXPECT_FALSE(testing::await(answer.stream->readAll()).isEmpty());
    }
    EXPECT_EQ(stub_.log().count(QStringLiteral("POST"), kPath), 3);
    EXPECT_EQ(tokens_.clears, 0);
    EXPECT_EQ(upgrades_, 0);
}

TEST_F(HttpServiceTest, BeforeTheVersionIsLoadedTheHeadersSayUnknown) {
    // Built without a version source, unlike http_, so it falls back on the current application
    // version.
    HttpService early(tokens_, {}, &clock_);
    // That version is shared by the whole process, so it is set to the empty one here and does not
    // depend on what ran before. An empty version gives "0.0.0+0" and "unknown".
    AppVersion::setCurrent(AppVersion{});
    run(early.get(url()));
    EXPECT_EQ(stub_.log().requests().back().header("X-App-Version"), "0.0.0+0");
    EXPECT_EQ(stub_.log().requests().back().header("X-App-Platform"), "unknown");
}

}  // namespace
}  // namespace zt
