// Card checkout on a fake clock against the stand-in: the address rule (https, or http on loopback),
// the start with client "desktop", a launcher that refuses, and the wait: a first answer already
// paid, processing then expired, a cancellation while a paid answer is in flight, failed requests
// and the 65-minute limit.

#include "core/services/checkout/card_checkout.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/credits_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

TEST(CheckoutAddress, OpensOnlyHttpsOrLoopbackHttp) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {{"https://checkout.example.com/c/pay/cs_1", true},
                 {"http://127.0.0.1:4100/credits/checkout-page/cs_1", true},
                 {"http://localhost:4100/x", true},
                 {"http://[::1]:4100/x", true},
                 {"http://checkout.example.com/c", false},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"ms-settings:privacy", false},
                 {"https://", false},
                 {"not a url", false},
                 {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CardCheckout::checkoutAddress(QString::fromLatin1(c.url)).has_value(), c.opened) << c.url;
    }
}

// Members are declared so that a user comes after what it uses. Destruction runs in reverse:
// checkout_ goes first, then credits_, http_ and prefs_, and the clock and the fake service
// outlive them all.
class CardCheckoutTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can use the
    // pointers without checking them.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        credits_ =
            std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
        checkout_ = std::make_unique<CardCheckout>(
            *credits_,
            [this](QUrl url) -> QCoro::Task<bool> {
                // Recorded before the answer is given, so a launch that is refused still counts in
                // `opened_`.
                opened_.append(url);
                co_return launcherAnswer_;
            },
            &clock_);
    }

    // Runs the real `open` against the fake service, with `script` naming the statuses the
    // session's polls will report. An empty text means that `open` answered none.
    QString startSession(QStringList script) {
        stub_.state<fake::CreditsState>().checkoutScript = std::move(script);
        const std::optional<CheckoutStart> start =
            testing::await(checkout_->open(checkout_->reserveTab(), u"en"_s, u"credits_300"_s));
        return start ? start->sessionId : QString();
    }
    // The trailing slash in the prefix and the GET check leave out the POST that starts a session,
    // so this counts status requests alone.
    int polls() {
        int n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += r.method == "GET"_L1 && r.path.startsWith(fake::base::credits + u"/purchase/checkout/"_s)
                     ? 1
                     : 0;
        }
        return n;
    }

    // Runs the wait, advancing the clock by 3 s whenever it sleeps, until it ends.
    std::optional<CheckoutState> waitToEnd(
        const QString& session, std::function<bool()> cancelled = [] { return false; }) {
        bool done = false;
        std::optional<CheckoutState> result;
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await checkout_->waitForPayment(session, cancelled);
            done = true;
        };
        // `run` and `task` are both named locals on purpose: the coroutine reads its captures
        // through the lambda object, which must therefore outlive it.
        QCoro::Task<void> task = run();
        while (!done) {
            // Replies arrive through the event loop while the fake clock stands still. Advancing
            // before the sleep has armed its timer would move the time without waking the wait.
            if (!testing::spinUntil([&] { return done || clock_.armedTimerCount() > 0; })) {
                ADD_FAILURE() << "the wait neither ended nor slept";
                break;
            }
            // Checked again because the spin also stops when the wait ends. A finished wait must
            // not push the clock on, or the test that expects no 3-second pause would fail.
            if (!done) {
                clock_.advance(CardCheckout::kPollIntervalMs);
            }
        }
        return result;
    }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<CardCheckout> checkout_;
    QList<QUrl> opened_;
    bool launcherAnswer_ = true;
};

TEST_F(CardCheckoutTest, OpensTheSessionPageAndAFirstPaidAnswerEndsAtOnce) {
    const QString session = startSession({u"paid"_s});
    ASSERT_FALSE(session.isEmpty());
    // No poll has run yet, so the last logged request is the POST that started the session.
    EXPECT_EQ(stub_.log().requests().back().jsonObject()->value("client"_L1).toString(), u"desktop"_s);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_TRUE(opened_.first().path().endsWith(session));

    const std::optional<CheckoutState> state = waitToEnd(session);
    ASSERT_TRUE(state && state->result);
    EXPECT_EQ(state->status, CheckoutStatus::paid);
    EXPECT_EQ(polls(), 1);
    EXPECT_EQ(clock_.nowMs(), async::FakeClock().nowMs());  // no 3-second wait
    EXPECT_EQ(credits_->balance(), state->result->newBalance);
}

TEST_F(CardCheckoutTest, ProcessingAndFailedAnswersKeepWaitingUntilExpired) {
    const QString session = startSession({u"processing"_s, u"processing"_s, u"expired"_s});
    // These steps lie over the session's own script: the first poll passes through to it, and the
    // 500 uses up none of its entries. Three scripted statuses therefore take four polls, at 0, 3,
    // 6 and 9 s.
    stub_.script(u"GET"_s, fake::base::credits + u"/purchase/checkout/<id>"_s,
                 {Step::pass(), Step::status(500)});
    const std::optional<CheckoutState> state = waitToEnd(session);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, CheckoutStatus::expired);
    // `checkoutStatus` reads a purchase only from a paid answer.
    EXPECT_FALSE(state->result);
    EXPECT_EQ(polls(), 4);  // processing, a 500, processing, expired
}

TEST_F(CardCheckoutTest, ACancellationWhileAPaidAnswerIsInFlightDropsIt) {
    const QString session = startSession({u"paid"_s});
    stub_.script(u"GET"_s, fake::base::credits + u"/purchase/checkout/<id>"_s, {Step::hang(u"poll"_s)});
    bool cancelled = false;
    bool done = false;
    std::optional<CheckoutState> result;
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await checkout_->waitForPayment(session, [&] { return cancelled; });
        done = true;
    };
    QCoro::Task<void> task = run();
    // Makes sure the request has reached the service, so that the cancellation falls between the
    // request and its answer.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"poll"_s) == 1; }));
    cancelled = true;  // the user closed the dialog
    stub_.release(u"poll"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    // `checkoutStatus` has already returned the paid state by now; the `isCancelled` check right
    // after it drops the state.
    EXPECT_FALSE(result);
    EXPECT_TRUE(credits_->balance().has_value());  // the paid answer's balance was stored all the same
}

// The wait measures 3,900,000 ms and polls every 3,000 ms, which makes 1300 rounds. The limit is
// compared with >=, so the round that starts exactly at the limit sends nothing.
TEST_F(CardCheckoutTest, TheWaitEndsAfterSixtyFiveMinutesWithoutAnOutcome) {
    const QString session = startSession({});
    const std::optional<CheckoutState> state = waitToEnd(session);
    EXPECT_FALSE(state);
    EXPECT_EQ(polls(), 1300);  // at 0, 3 s, … 3897 s; none at 3900 s
}

TEST_F(CardCheckoutTest, NothingOpensWhenTheServiceOrTheLauncherRefuses) {
    // First refusal: the address is good and reaches the launcher, which says no.
    launcherAnswer_ = false;
    EXPECT_TRUE(startSession({}).isEmpty());
    EXPECT_EQ(opened_.size(), 1);

    launcherAnswer_ = true;
    // Second refusal: the start request itself fails, so there is no address to check.
    stub_.script(u"POST"_s, fake::base::credits + u"/purchase/checkout"_s, {Step::status(500)});
    EXPECT_TRUE(startSession({}).isEmpty());
    // Third refusal: the answer is well formed and `startCheckout` accepts it, but
    // `checkoutAddress` turns the file address down.
    stub_.script(u"POST"_s, fake::base::credits + u"/purchase/checkout"_s,
                 {Step::respond(fake::Reply::json(
                     QJsonObject{{"sessionId"_L1, u"cs"_s}, {"url"_L1, u"file:///bin/sh"_s}}))});
    EXPECT_TRUE(startSession({}).isEmpty());
    // Still the one entry from the first refusal: neither of the later two reached the launcher.
    EXPECT_EQ(opened_.size(), 1);
}

}  // namespace
}  // namespace zt
