// The browser hand-off: its addresses and form rules, and the loopback server as a browser (or
// another program on the machine) sees it. The test plays the browser: it takes the port and state
// from the page the launcher was asked to open and talks raw HTTP to the server.

#include "core/services/auth/browser_sign_in.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "core/services/auth/browser_sign_in_server.h"
#include "core/services/auth/testing/browser_test_client.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::BrowserAnswer;
using testing::BrowserConnection;
using testing::exchange;
using testing::handOffForm;
using testing::rawRequest;
using testing::spinUntil;

// ---- Addresses, state and form ----

TEST(BrowserSignInRulesTest, TheSignInPageCarriesProviderPortStateAndLanguageInThisOrder) {
    // The state is random, so the expected query below is built around the value made here; the
    // port is only carried along, and nothing listens on it.
    const QString state = newHandOffState();
    const QUrl page = browserSignInPage(QStringLiteral("en"), QUrl(QStringLiteral("https://web.test")), 50123,
                                        QStringLiteral("google"), state);
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_EQ(page.host(), QStringLiteral("web.test"));
    EXPECT_EQ(page.path(), QStringLiteral("/desktop-sign-in.html"));
    // Comparing the whole encoded string pins the order of the parameters as well as their values.
    // The state can be pasted in as it is, because letters, digits, "-" and "_" need no percent
    // escapes.
    EXPECT_EQ(page.query(QUrl::FullyEncoded),
              QStringLiteral("provider=google&port=50123&state=") + state + QStringLiteral("&lang=en"));

    // A base with a path (and a trailing slash or its own query) keeps the path and loses the rest.
    const QUrl nested = browserSignInResultPage(QStringLiteral("pt-BR"),
                                                QUrl(QStringLiteral("https://web.test/app/?x=1#top")),
                                                HandOffResult::expired);
    // The path "/app/" takes the page name without a doubled slash, while "?x=1" and "#top" give
    // way to the page's own query.
    EXPECT_EQ(nested.toString(),
              QStringLiteral("https://web.test/app/desktop-sign-in.html?result=expired&lang=pt-BR"));
}

TEST(BrowserSignInRulesTest, AStateIs43CharactersOfTheBase64UrlAlphabetAndNewEveryTime) {
    // The anchors make the length exact, so a state with base64 padding ("=") or one character too
    // many fails.
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString state = newHandOffState();
        EXPECT_TRUE(alphabet.match(state).hasMatch()) << state.toStdString();
        seen.insert(state);
    }
    // A set keeps equal strings once, so 50 entries mean that no two of the 50 states were the
    // same.
    EXPECT_EQ(seen.size(), 50);
}

TEST(BrowserSignInRulesTest, AHandOffIsReadOnlyFromAValidPostOfThisSignIn) {
    const QString state = QStringLiteral("S-abc_123");
    const QString post = QStringLiteral("POST");
    const QString callback = QStringLiteral("/callback");
    // Each refused row spoils one thing in an otherwise valid post, so a failure points at one
    // rule. An expected `nullopt` means refused, which differs from a hand-off accepted with
    // `nullopt` as its name.
    const struct {
        const char* label;
        QString body;
        QString method;
        QString path;
        std::optional<BrowserHandOff> expected;
    } cases[] = {
        {"plain", QStringLiteral("state=S-abc_123&id_token=tok&name=Ann"), post, callback,
         BrowserHandOff{QStringLiteral("tok"), QStringLiteral("Ann")}},
        {"escapes and blanks", QStringLiteral("name=+Ann%20Lee+&id_token=a%2Bb%3D&state=S-abc_123"), post,
         callback, BrowserHandOff{QStringLiteral("a+b="), QStringLiteral("Ann Lee")}},
        {"a blank name is no name", QStringLiteral("state=S-abc_123&id_token=tok&name=+%20+"), post, callback,
         BrowserHandOff{QStringLiteral("tok"), std::nullopt}},
        {"no name", QStringLiteral("state=S-abc_123&id_token=tok"), post, callback,
         BrowserHandOff{QStringLiteral("tok"), std::nullopt}},
        {"UTF-8 name", QStringLiteral("state=S-abc_123&id_token=tok&name=J%C3%BCrgen"), post, callback,
         BrowserHandOff{QStringLiteral("tok"), QString::fromUtf8("J\u00fcrgen")}},
        {"GET", QStringLiteral("state=S-abc_123&id_token=tok"), QStringLiteral("GET"), callback,
         std::nullopt},
        {"lower-case method", QStringLiteral("state=S-abc_123&id_token=tok"), QStringLiteral("post"),
         callback, std::nullopt},
        {"other path", QStringLiteral("state=S-abc_123&id_token=tok"), post, QStringLiteral("/callback/"),
         std::nullopt},
        {"no state", QStringLiteral("id_token=tok"), post, callback, std::nullopt},
        {"wrong state", QStringLiteral("state=S-abc_124&id_token=tok"), post, callback, std::nullopt},
        {"longer state", QStringLiteral("state=S-abc_1234&id_token=tok"), post, callback, std::nullopt},
        {"no token", QStringLiteral("state=S-abc_123&name=Ann"), post, callback, std::nullopt},
        {"empty token", QStringLiteral("state=S-abc_123&id_token="), post, callback, std::nullopt},
        {"broken escape", QStringLiteral("state=S-abc_123&id_token=to%zz"), post, callback, std::nullopt},
        {"cut escape", QStringLiteral("state=S-abc_123&id_token=tok%2"), post, callback, std::nullopt},
    };
    // The second row shows the decoding order: a plain "+" must become a blank before the percent
    // escapes are undone. "a%2Bb%3D" then gives "a+b=", whereas the other order would turn the
    // escaped plus into a blank too. The name "+Ann%20Lee+" becomes " Ann Lee " and is trimmed to
    // "Ann Lee".
    for (const auto& c : cases) {
        EXPECT_EQ(parseHandOff(c.body, c.method, c.path, state), c.expected) << c.label;
    }
    EXPECT_FALSE(sameHandOffState(QString(), QStringLiteral("x")));
    EXPECT_TRUE(sameHandOffState(state, state));
}

// ---- The server ----

TEST(BrowserSignInServerTest, ListensOnTheIpv4LoopbackOnly) {
    // Time on this clock moves only when a test advances it, so the server's timeouts cannot fire
    // by themselves on a slow machine.
    async::FakeClock clock;
    // Held by a raw pointer because `shutDown` ends in the server deleting itself; a smart pointer
    // or an object on the stack would be destroyed twice.
    auto* server = new BrowserSignInServer(clock, [](LoopbackRequest) -> QCoro::Task<LoopbackResponse> {
        co_return LoopbackResponse{200, {}};
    });
    ASSERT_TRUE(server->listen()) << server->errorString().toStdString();
    EXPECT_EQ(server->address(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_NE(server->port(), 0);
    server->shutDown();
}

TEST(BrowserSignInServerTest, AHandlerThatFailsIsAnswered400) {
    async::FakeClock clock;
    auto* server = new BrowserSignInServer(clock, [](LoopbackRequest) -> QCoro::Task<LoopbackResponse> {
        // The unreachable `co_return` below makes this lambda a coroutine. The exception is
        // therefore stored in the task and comes out when the server awaits it, not from the call
        // of the handler.
        throw std::runtime_error("no answer");
        co_return LoopbackResponse{};
    });
    ASSERT_TRUE(server->listen());
    const BrowserAnswer answer = exchange(server->port(), rawRequest(server->port(), "GET", "/callback"));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.header("cache-control"), "no-store");
    server->shutDown();
}

TEST(BrowserSignInServerTest, AFloodOfIdleConnectionsHoldsOnlyAFewDescriptors) {
    async::FakeClock clock;
    auto* server = new BrowserSignInServer(clock, [](LoopbackRequest) -> QCoro::Task<LoopbackResponse> {
        co_return LoopbackResponse{200, {}};
    });
    ASSERT_TRUE(server->listen());
    constexpr int kFlood = 40;  // within the listen backlog, so every one is accepted at once
    std::vector<std::unique_ptr<BrowserConnection>> flood;
    for (int i = 0; i < kFlood; ++i) {
        // The empty request connects and sends nothing, so the connection stays at the stage of
        // reading its head, where a newcomer may displace it.
        flood.push_back(std::make_unique<BrowserConnection>(server->port(), QByteArray()));
    }
    const auto closedByServer = [&] {
        return std::count_if(flood.begin(), flood.end(), [](const auto& c) { return c->isClosed(); });
    };
    // 40 connections against 4 places leave 36 closed. The count is compared exactly, so closing
    // too many fails as well as closing too few.
    EXPECT_TRUE(spinUntil([&] { return closedByServer() == kFlood - BrowserSignInServer::kMaxConnections; }));
    EXPECT_EQ(server->openConnections(), BrowserSignInServer::kMaxConnections);

    // The idle ones run out of time; then the browser gets its answer.
    clock.advance(BrowserSignInServer::kRequestTimeoutMs);
    // The drain time starts only after a 408 has been sent, a moment the test cannot see. Each
    // poll therefore moves the clock on by another drain period until the last connection is gone.
    EXPECT_TRUE(spinUntil([&] {
        clock.advance(BrowserSignInServer::kDrainMs);  // once their 408 is out
        return server->openConnections() == 0;
    }));
    // An ordinary answer here shows that the timed-out connections gave their places back.
    EXPECT_EQ(exchange(server->port(), rawRequest(server->port(), "GET", "/callback")).status, 200);
    server->shutDown();
}

// ---- Sign-ins ----

struct ScriptedExchange {
    // Filled before `run` waits or throws, so its size tells a test that the exchange has begun
    // even while no answer exists yet.
    std::vector<BrowserHandOff> handOffs;
    // The value "bad" is the one that `driveSignIn` counts as unsuccessful; other texts count as
    // success.
    QString answer = QStringLiteral("signed-in");
    // While set, an exchange stops at `gate` until the test completes it, which leaves time to act
    // in the middle of an answer.
    bool hold = false;
    bool throws = false;
    async::Completer<void> gate;

    // Takes the script as a shared pointer by value: the coroutine's frame then keeps it alive
    // while suspended, even when the lambda that called it is gone.
    static QCoro::Task<QString> run(std::shared_ptr<ScriptedExchange> script, BrowserHandOff handOff) {
        script->handOffs.push_back(handOff);
        if (script->hold) {
            const async::SharedResult<void> open = script->gate.result();
            co_await open;
        }
        // Checked after the gate, so a script with both flags set would wait first and fail
        // afterwards.
        if (script->throws) {
            throw std::runtime_error("exchange failed");
        }
        QString answer = script->answer;
        co_return answer;
    }
};

// What one sign-in left behind, shared by the test and the coroutine that fills it. Once `done` is
// true, either `outcome` or `failure` is set; before that both are empty.
struct SignInRun {
    std::optional<BrowserSignInOutcome<QString>> outcome;
    std::exception_ptr failure;
    bool done = false;
};

// Awaits a sign-in on the test's behalf, so that the test body itself can go on playing the
// browser. `browser` is held by reference across the wait and must outlive the sign-in; the other
// arguments are owned by the coroutine.
QCoro::Task<void> driveSignIn(BrowserSignIn& browser, std::shared_ptr<ScriptedExchange> script, QUrl web,
                              QString provider, std::shared_ptr<SignInRun> run) {
    // A plain function that starts the coroutine, not a coroutine itself: its capture is needed
    // only during the call, since `run` receives its own copy of the pointer.
    std::function<QCoro::Task<QString>(BrowserHandOff)> handler = [script](BrowserHandOff handOff) {
        return ScriptedExchange::run(script, std::move(handOff));
    };
    // Decides only what the browser is told, "done" or "failed". The app gets the result as
    // `BrowserHandedOff` in both cases.
    std::function<bool(const QString&)> succeeded = [](const QString& result) {
        return result != QLatin1String("bad");
    };
    // `expectRedirect` looks for this language at the end of each redirect, so the two must change
    // together.
    const QString language = QStringLiteral("de");
    try {
        run->outcome = co_await browser.signIn<QString>(handler, succeeded, language, web, provider);
    } catch (...) {
        // Nobody awaits this coroutine's task, so an exception is kept here as data for the test
        // to look at.
        run->failure = std::current_exception();
    }
    // Set last and on both paths, so a test that has seen `done` can read the outcome or the
    // failure at once.
    run->done = true;
}

// Runs sign-ins against a recording launcher and a hand-driven clock. A test usually calls
// `started`, which waits for the page, and then posts to the port and with the state found in that
// page, because the server picks both anew for each sign-in.
class BrowserSignInTest : public ::testing::Test {
protected:
    // Returns without waiting for the page, and lets go of the task: the coroutine keeps running
    // and reports through the returned record.
    std::shared_ptr<SignInRun> start(const QString& provider = QStringLiteral("google")) {
        auto run = std::make_shared<SignInRun>();
        driveSignIn(*browser_, script_, web_, provider, run);
        return run;
    }

    // A sign-in whose page was opened.
    std::shared_ptr<SignInRun> started() {
        // The count is taken before the start, so a second sign-in in the same test waits for its
        // own page and is not satisfied by the first one's.
        const std::size_t before = launcher_.record->pages.size();
        auto run = start();
        EXPECT_TRUE(spinUntil([&] { return launcher_.record->pages.size() > before; }));
        return run;
    }

    // Goes to the port of the page opened last; a test that needs an earlier sign-in's port has to
    // save it before starting the next.
    BrowserAnswer post(const QByteArray& body) {
        return exchange(launcher_.port(), rawRequest(launcher_.port(), "POST", "/callback", body));
    }
    // The defaults make a hand-off that is accepted while the sign-in still waits for one.
    BrowserAnswer postHandOff(const QString& token = QStringLiteral("provider-token"),
                              const QString& name = QStringLiteral("Ann")) {
        return post(handOffForm(launcher_.state(), token, name));
    }

    // Checks the whole form of an answer that sends the browser on to the result page. Status 303
    // makes the browser fetch that page with GET, so the form with the token is not posted again
    // to the web site.
    static void expectRedirect(const BrowserAnswer& answer, const QString& result) {
        EXPECT_EQ(answer.status, 303) << result.toStdString();
        EXPECT_EQ(answer.result(), result);
        EXPECT_TRUE(answer.header("location").startsWith("https://web.test/desktop-sign-in.html?result="));
        EXPECT_TRUE(answer.header("location").endsWith("&lang=de"));
        EXPECT_EQ(answer.header("cache-control"), "no-store");
    }

    // False also when there is no outcome yet or the sign-in threw, since the optional is tested
    // before the variant is looked into.
    template <typename T>
    static bool holds(const SignInRun& run) {
        return run.outcome && std::holds_alternative<T>(*run.outcome);
    }

    // Declared before `browser_`, which is built from the clock and the launcher: members are
    // destroyed in reverse order, so both are still there when the sign-in object goes.
    async::FakeClock clock_;
    testing::RecordingLauncher launcher_;
    std::unique_ptr<BrowserSignIn> browser_ = std::make_unique<BrowserSignIn>(launcher_.launcher(), clock_);
    std::shared_ptr<ScriptedExchange> script_ = std::make_shared<ScriptedExchange>();
    const QUrl web_{QStringLiteral("https://web.test")};
};

TEST_F(BrowserSignInTest, TheFirstValidPostIsHandedOffAndTheBrowserLearnsDone) {
    auto run = started();
    EXPECT_EQ(launcher_.query(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(launcher_.query(QStringLiteral("lang")), QStringLiteral("de"));
    EXPECT_TRUE(browser_->isRunning());

    // The blanks around the name are sent as they are; the hand-off recorded below holds the
    // trimmed "Ann".
    expectRedirect(postHandOff(QStringLiteral("tok-1"), QStringLiteral("  Ann  ")), QStringLiteral("done"));
    // The browser may have its answer before the waiting sign-in has resumed, so the end is waited
    // for separately.
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    ASSERT_TRUE(holds<BrowserHandedOff<QString>>(*run));
    EXPECT_EQ(std::get<BrowserHandedOff<QString>>(*run->outcome).result, QStringLiteral("signed-in"));
    ASSERT_EQ(script_->handOffs.size(), 1u);
    EXPECT_EQ(script_->handOffs[0], (BrowserHandOff{QStringLiteral("tok-1"), QStringLiteral("Ann")}));
    EXPECT_FALSE(browser_->isRunning());

    // The server is gone with the sign-in.
    BrowserConnection late(launcher_.port(), rawRequest(launcher_.port(), "GET", "/callback"));
    EXPECT_FALSE(late.finish().answered);
}

TEST_F(BrowserSignInTest, AnUnsuccessfulExchangeIsReportedToTheBrowserAsFailed) {
    script_->answer = QStringLiteral("bad");
    auto run = started();
    expectRedirect(postHandOff(), QStringLiteral("failed"));
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    // An exchange that did not succeed still counts as handed off: the app receives "bad" as the
    // result and judges it itself.
    EXPECT_TRUE(holds<BrowserHandedOff<QString>>(*run));
}

TEST_F(BrowserSignInTest, EverythingButAValidPostIsExpiredOr404AndTheSignInGoesOnWaiting) {
    auto run = started();
    const quint16 port = launcher_.port();
    const QString state = launcher_.state();

    expectRedirect(exchange(port, rawRequest(port, "GET", "/callback")), QStringLiteral("expired"));
    // Even the right state does not help in the query of a GET; it counts only in the body of a
    // POST.
    expectRedirect(exchange(port, rawRequest(port, "GET", "/callback?state=" + state.toLatin1())),
                   QStringLiteral("expired"));
    expectRedirect(exchange(port, rawRequest(port, "PUT", "/callback")), QStringLiteral("expired"));
    expectRedirect(post(handOffForm(QStringLiteral("not-the-state"), QStringLiteral("tok"))),
                   QStringLiteral("expired"));
    expectRedirect(post(handOffForm(state, QString())), QStringLiteral("expired"));
    // Put together by hand so that the broken escape "%zz" reaches the server as it stands, next
    // to a state that is right.
    expectRedirect(post("state=" + state.toLatin1() + "&id_token=%zz"), QStringLiteral("expired"));
    // Paths other than exactly "/callback", even with just a slash added, get a bare 404 and no
    // redirect to the result page.
    for (const QByteArray& path : {QByteArray("/"), QByteArray("/callback/"), QByteArray("/favicon.ico")}) {
        const BrowserAnswer answer = exchange(port, rawRequest(port, "GET", path));
        EXPECT_EQ(answer.status, 404) << path.constData();
        EXPECT_EQ(answer.header("cache-control"), "no-store");
        EXPECT_EQ(answer.header("content-length"), "0");
    }
    // None of the refused requests reached the exchange or used up the sign-in, which is why the
    // valid post below still gets "done".
    EXPECT_TRUE(script_->handOffs.empty());
    EXPECT_FALSE(run->done);

    expectRedirect(postHandOff(), QStringLiteral("done"));
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

TEST_F(BrowserSignInTest, ABodyOf64KiBIsReadAndOneByteMoreIsRefused) {
    auto run = started();
    // Fills up a valid form with a field the hand-off does not use, so that size alone decides the
    // answer. `size` must be no smaller than the form with "&pad=", or the count of padding bytes
    // would be negative.
    const auto padded = [&](qsizetype size) {
        QByteArray body = handOffForm(launcher_.state(), QStringLiteral("tok")) + "&pad=";
        body += QByteArray(size - body.size(), 'x');
        EXPECT_EQ(body.size(), size);
        return body;
    };
    // The larger body, 65,537 bytes, has to go first: the one of 65,536 bytes is accepted and
    // takes the sign-in, after which "expired" would no longer prove anything about size.
    expectRedirect(post(padded(BrowserSignInServer::kMaxBodyBytes + 1)), QStringLiteral("expired"));
    EXPECT_TRUE(script_->handOffs.empty());
    expectRedirect(post(padded(BrowserSignInServer::kMaxBodyBytes)), QStringLiteral("done"));
    EXPECT_EQ(script_->handOffs.size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

TEST_F(BrowserSignInTest, ATooLargeBodyIsRefusedBeforeItIsSentAndAChunkedOneWhileItArrives) {
    auto run = started();
    const quint16 port = launcher_.port();

    // Only the head is sent: the refusal comes without waiting for a byte of the announced body.
    BrowserConnection announced(port,
                                rawRequest(port, "POST", "/callback", {}, "Content-Length: 10000000\r\n"));
    // No byte of the body ever follows, so a server that waited for it would leave this without an
    // answer.
    expectRedirect(announced.finish(), QStringLiteral("expired"));

    // A chunked body is cut off once it passes the limit, though it never ends.
    BrowserConnection chunked(port,
                              rawRequest(port, "POST", "/callback", {}, "Transfer-Encoding: chunked\r\n"));
    // Four pieces make 4 × 16,384 = 65,536 bytes, exactly the limit, and the fifth brings 81,920.
    // The closing chunk of size 0 is never sent, so the refusal cannot come from reading to the
    // end.
    const QByteArray piece(16'384, 'x');
    for (int i = 0; i < 5; ++i) {
        chunked.send(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    }
    expectRedirect(chunked.finish(), QStringLiteral("expired"));

    // A small chunked hand-off is read.
    const QByteArray form = handOffForm(launcher_.state(), QStringLiteral("tok"));
    // Splits the form after 10 bytes, so the server must join two chunks to get a readable
    // hand-off. Sizes are written in hexadecimal ("a" for the first), and the chunk of size 0 ends
    // the body.
    const QByteArray body = QByteArray::number(10, 16) + "\r\n" + form.left(10) + "\r\n" +
                            QByteArray::number(form.size() - 10, 16) + "\r\n" + form.mid(10) +
                            "\r\n0\r\n\r\n";
    expectRedirect(
        exchange(port, rawRequest(port, "POST", "/callback", body, "Transfer-Encoding: chunked\r\n")),
        QStringLiteral("done"));
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

TEST_F(BrowserSignInTest, RequestsForAnotherHostAreRefused) {
    auto run = started();
    const quint16 port = launcher_.port();
    // The form is one that would be accepted, so the Host header alone causes the refusals below.
    const QByteArray body = handOffForm(launcher_.state(), QStringLiteral("tok"));
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    // A foreign name with the right port, the right address with a wrong port, and the right
    // address without a port: name and port must both match.
    const QList<QByteArray> hosts = {QByteArray("evil.example:") + QByteArray::number(port),
                                     QByteArray("127.0.0.1:") + QByteArray::number(port + 1),
                                     QByteArray("127.0.0.1")};
    for (const QByteArray& host : hosts) {
        const QByteArray request = "POST /callback HTTP/1.1\r\nHost: " + host + "\r\n" + length + body;
        const BrowserAnswer answer = exchange(port, request);
        EXPECT_EQ(answer.status, 400) << host.constData();
        EXPECT_EQ(answer.header("cache-control"), "no-store");
    }
    // A request with no Host header at all is refused too.
    EXPECT_EQ(exchange(port, "POST /callback HTTP/1.1\r\n" + length + body).status, 400);
    EXPECT_TRUE(script_->handOffs.empty());

    // Host names do not depend on case, so "LocalHost" with the right port is accepted.
    const QByteArray local =
        "POST /callback HTTP/1.1\r\nHost: LocalHost:" + QByteArray::number(port) + "\r\n" + length + body;
    expectRedirect(exchange(port, local), QStringLiteral("done"));
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

TEST_F(BrowserSignInTest, ASlowClientIsTimedOut) {
    auto run = started();
    const quint16 port = launcher_.port();
    // The blank line that ends a head is missing, so the server keeps waiting for more.
    BrowserConnection slow(port,
                           "POST /callback HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n");
    // The condition never holds, so this simply lets events run until the limit. It gives the
    // server the chance to answer too early, which the next check would catch.
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(slow.hasHead());
    clock_.advance(BrowserSignInServer::kRequestTimeoutMs);
    const BrowserAnswer answer = slow.finish();
    EXPECT_EQ(answer.status, 408);
    EXPECT_EQ(answer.header("cache-control"), "no-store");
    // The timeout ends one connection; the sign-in itself goes on waiting for a valid post.
    EXPECT_FALSE(run->done);
}

// Two hundred programs on the machine connect in waves and send their heads a byte per wave: the
// four places stay the cap, yet the browser's redirect gets one, keeps it while it is answered and
// gets its answer.
TEST_F(BrowserSignInTest, ClientsDrippingTheirHeadsCannotKeepTheRedirectOut) {
    // Keeps the redirect's exchange open, so that it holds its place while later waves arrive.
    script_->hold = true;
    auto run = started();
    const quint16 port = launcher_.port();
    std::vector<std::unique_ptr<BrowserConnection>> drippers;
    const auto closed = [&] {
        return std::count_if(drippers.begin(), drippers.end(), [](const auto& c) { return c->isClosed(); });
    };
    // Each wave connects more drippers and has the open ones send one more byte of their head.
    const auto wave = [&](int count, int placesLeft) {
        // The open drippers make progress in each wave, so being idle is not what gets them
        // displaced.
        for (auto& dripper : drippers) {
            if (!dripper->isClosed()) {
                dripper->send("P");
            }
        }
        for (int i = 0; i < count; ++i) {
            drippers.push_back(std::make_unique<BrowserConnection>(port, QByteArray("P")));
        }
        // Of the drippers made so far, all but `placesLeft` must be closed. After the first wave
        // that is 20 - 4 = 16, after the tenth 200 - 4 = 196.
        return spinUntil([&] { return closed() == qsizetype(drippers.size()) - placesLeft; });
    };
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(wave(20, BrowserSignInServer::kMaxConnections)) << "wave " << i << ": " << closed();
    }

    BrowserConnection redirect(
        port, rawRequest(port, "POST", "/callback", handOffForm(launcher_.state(), QStringLiteral("tok"))));
    // One recorded hand-off proves that the redirect displaced a dripper and that its whole
    // request was read. From here on its place cannot be taken.
    ASSERT_TRUE(spinUntil([&] { return script_->handOffs.size() == 1; }));
    // While its answer is worked out, later drippers take only the other places.
    for (int i = 0; i < 3; ++i) {
        // With one place held by the redirect, three are left: the first of these waves ends with
        // 220 - 3 = 217 drippers closed.
        ASSERT_TRUE(wave(20, BrowserSignInServer::kMaxConnections - 1)) << "wave " << i << ": " << closed();
    }
    EXPECT_FALSE(redirect.isClosed());
    script_->gate.complete();
    expectRedirect(redirect.finish(), QStringLiteral("done"));
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
}

TEST_F(BrowserSignInTest, ASecondPostIsExpiredAndTheHandlerRunsOnce) {
    script_->hold = true;
    auto run = started();
    const QByteArray form = handOffForm(launcher_.state(), QStringLiteral("tok"));
    BrowserConnection first(launcher_.port(), rawRequest(launcher_.port(), "POST", "/callback", form));
    // Waiting for the first exchange to begin settles which post is the first; without it the two
    // could be taken in either order.
    ASSERT_TRUE(spinUntil([&] { return script_->handOffs.size() == 1; }));
    // During the exchange, and after it.
    expectRedirect(post(form), QStringLiteral("expired"));
    // The second post was answered while the gate was still shut, so a refusal does not wait for
    // the running exchange.
    script_->gate.complete();
    expectRedirect(first.finish(), QStringLiteral("done"));
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_EQ(script_->handOffs.size(), 1u);
}

TEST_F(BrowserSignInTest, CancellingDuringTheExchangeEndsAsCancelledAndTellsTheBrowserItFailed) {
    script_->hold = true;
    auto run = started();
    BrowserConnection browser(launcher_.port(), rawRequest(launcher_.port(), "POST", "/callback",
                                                           handOffForm(launcher_.state(), "tok")));
    ASSERT_TRUE(spinUntil([&] { return script_->handOffs.size() == 1; }));
    browser_->cancel();
    // Checked without spinning the event loop: the waiting sign-in has ended by the time `cancel`
    // returns.
    ASSERT_TRUE(run->done);
    EXPECT_TRUE(holds<BrowserSignInCancelled>(*run));
    EXPECT_FALSE(browser_->isRunning());
    // The exchange now completes with "signed-in", which would normally count as success; only the
    // cancelling turns the answer into "failed".
    script_->gate.complete();
    // The exchange finished for a sign-in the app had given up: the page must not say it worked.
    expectRedirect(browser.finish(), QStringLiteral("failed"));
}

TEST_F(BrowserSignInTest, AFailingHandlerIsAnswered400AndTheSignInStaysTaken) {
    script_->throws = true;
    auto run = started();
    const BrowserAnswer answer = postHandOff();
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.header("cache-control"), "no-store");
    // The failed attempt used up the sign-in: the same valid form is now refused, and the exchange
    // is not tried again.
    expectRedirect(postHandOff(), QStringLiteral("expired"));
    EXPECT_FALSE(run->done);
    // Neither the failure nor the second post ended the wait, so the test ends it here.
    browser_->cancel();
    EXPECT_TRUE(holds<BrowserSignInCancelled>(*run));
}

TEST_F(BrowserSignInTest, ANewSignInCancelsTheOneBeforeWithANewPortAndState) {
    auto first = started();
    // Saved now, because the launcher's port and state are those of the newest page once the
    // second sign-in starts.
    const quint16 firstPort = launcher_.port();
    const QString firstState = launcher_.state();
    auto second = started();
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(holds<BrowserSignInCancelled>(*first));
    EXPECT_NE(launcher_.port(), firstPort);
    EXPECT_NE(launcher_.state(), firstState);
    EXPECT_FALSE(second->done);

    BrowserConnection old(firstPort, rawRequest(firstPort, "GET", "/callback"));
    EXPECT_FALSE(old.finish().answered);
    // Sent to the new port with the old state: a page left over from the first sign-in cannot
    // complete the second one.
    expectRedirect(post(handOffForm(firstState, QStringLiteral("tok"))), QStringLiteral("expired"));
    expectRedirect(postHandOff(), QStringLiteral("done"));
    EXPECT_TRUE(spinUntil([&] { return second->done; }));
    EXPECT_TRUE(holds<BrowserHandedOff<QString>>(*second));
}

TEST_F(BrowserSignInTest, WaitingLongerThanTheLimitEndsAsCancelled) {
    auto run = started();
    EXPECT_EQ(browser_->waitLimitMs(), 600'000);
    // One millisecond short of the ten minutes the sign-in still waits, and the next one ends it,
    // so the limit itself is already too long.
    clock_.advance(599'999);
    EXPECT_FALSE(run->done);
    clock_.advance(1);
    ASSERT_TRUE(run->done);
    EXPECT_TRUE(holds<BrowserSignInCancelled>(*run));
    BrowserConnection late(launcher_.port(), rawRequest(launcher_.port(), "POST", "/callback",
                                                        handOffForm(launcher_.state(), "tok")));
    EXPECT_FALSE(late.finish().answered);
    EXPECT_TRUE(script_->handOffs.empty());
}

TEST_F(BrowserSignInTest, NoBrowserMeansFailedAndALauncherFailureIsPassedOn) {
    launcher_.record->opens = false;
    auto run = start();
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    ASSERT_TRUE(holds<BrowserSignInFailed>(*run));
    // The reason is compared word for word, so a change of its text has to be made here as well.
    EXPECT_EQ(std::get<BrowserSignInFailed>(*run->outcome).reason, QStringLiteral("no browser opened"));
    EXPECT_FALSE(browser_->isRunning());
    BrowserConnection closed(launcher_.port(), rawRequest(launcher_.port(), "GET", "/callback"));
    EXPECT_FALSE(closed.finish().answered);

    launcher_.record->opens = true;
    // A launcher that throws is told apart from one that opens nothing: the exception comes out of
    // `signIn` and lands in `failure`, with no `BrowserSignInFailed` outcome.
    launcher_.record->throws = true;
    auto thrown = start();
    ASSERT_TRUE(spinUntil([&] { return thrown->done; }));
    EXPECT_TRUE(thrown->failure);
    // The failure path has to clear the running state too, or the object would seem busy with a
    // sign-in that is over.
    EXPECT_FALSE(browser_->isRunning());
}

TEST_F(BrowserSignInTest, CancellingWithoutASignInDoesNothing) {
    // With no sign-in to end, `cancel` must leave the object idle and able to be called at any
    // time.
    browser_->cancel();
    EXPECT_FALSE(browser_->isRunning());
}

}  // namespace
}  // namespace zt
