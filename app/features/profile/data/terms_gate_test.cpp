// The terms gate over a scripted endpoint and the fake clock: what is pending after an answer, the
// one-hour resume rule, one shared check, the quiet agreement at sign-in and the sign-in wait, an
// agreement refused for a newer version, stale answers after a reset, `untilSettled`, and answers that
// ask for agreement without a version. The HTTP client's form of the endpoint is checked against the
// stand-in.

#include "features/profile/data/terms_gate.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <deque>
#include <exception>
#include <functional>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "libs/async/guard.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

TermsStatus required(const QString& version) {
    return TermsStatus{version, std::nullopt, true};
}

TermsStatus clear() {
    return TermsStatus{u"v1"_s, u"v1"_s, false};
}

// An endpoint whose answers the test hands out one by one (or at once, when `holdAnswers` is false).
class ScriptedTermsApi : public TermsApi {
public:
    struct Answer {
        std::function<TermsStatus()> produce;
    };
    // Functions rather than plain statuses, so that a scripted answer can also throw. Each queue
    // is used from the front.
    std::deque<std::function<TermsStatus()>> statusAnswers;
    std::deque<std::function<TermsStatus()>> acceptAnswers;
    int statusCalls = 0;
    QStringList accepted;
    bool holdAnswers = false;

    // The call is counted before it is held, so `statusCalls` tells how many requests were sent,
    // not how many were answered. The answer is taken from the queue only after the release.
    QCoro::Task<TermsStatus> status() override {
        ++statusCalls;
        co_await held();
        co_return next(statusAnswers);
    }
    QCoro::Task<TermsStatus> accept(QString version) override {
        accepted.append(version);
        co_await held();
        co_return next(acceptAnswers);
    }
    // Lets every held request go on.
    void release() {
        // The list is emptied first because completing a gate can let its coroutine go on to
        // another request, which adds a new gate. That one must stay held, and adding it during
        // the loop would invalidate the iteration.
        auto gates = std::move(gates_);
        for (auto& gate : gates) {
            gate->complete();
        }
    }
    int heldCount() const { return int(gates_.size()); }

private:
    // The gate joins the list before the wait, so `heldCount` includes this request as soon as it
    // is suspended.
    QCoro::Task<void> held() {
        if (!holdAnswers) {
            co_return;
        }
        auto gate = std::make_shared<async::Completer<void>>();
        gates_.push_back(gate);
        const async::SharedResult<void> go = gate->result();
        co_await go;
    }
    // An empty queue plays the failing endpoint, so a test gets a failed request just by scripting
    // no answer.
    static TermsStatus next(std::deque<std::function<TermsStatus()>>& answers) {
        if (answers.empty()) {
            throw TermsUnavailable(u"GET 500"_s);
        }
        // Taken off the queue before it runs, so an answer that throws is used up as well.
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer();
    }
    std::vector<std::shared_ptr<async::Completer<void>>> gates_;
};

auto answer(TermsStatus status) {
    return [status] { return status; };
}

// The gate owns the endpoint and `api_` only looks at it, so the pointer is valid just as long as
// the gate is. The clock is declared before the gate, which holds a reference to it and is
// destroyed first.
class TermsGateTest : public ::testing::Test {
protected:
    TermsGateTest() {
        auto api = std::make_unique<ScriptedTermsApi>();
        api_ = api.get();
        gate_ = std::make_unique<TermsGate>(std::move(api), &clock_);
        QObject::connect(gate_.get(), &TermsGate::changed, [this] { ++changes_; });
    }
    // Gives nothing both when no status is pending and when a pending one names no version;
    // `isPending` tells these apart.
    std::optional<QString> pendingVersion() const {
        return gate_->pending() ? gate_->pending()->version : std::nullopt;
    }

    async::FakeClock clock_;
    ScriptedTermsApi* api_;
    std::unique_ptr<TermsGate> gate_;
    int changes_ = 0;
};

TEST_F(TermsGateTest, ARequiredAnswerIsPendingAndAFailedCheckKeepsIt) {
    api_->statusAnswers = {answer(required(u"v2"_s))};
    testing::await(gate_->check(u"u1"_s));
    EXPECT_EQ(pendingVersion(), u"v2"_s);
    EXPECT_EQ(changes_, 1);
    // The endpoint fails: whoever was blocked stays blocked.
    clock_.advance(TermsGate::kRecheckMs);
    // The only answer was used by the first check, so this one fails. `check` itself has no time
    // rule and would ask without the clock moving; the hour only matters to `resumed`.
    testing::await(gate_->check(u"u1"_s));
    EXPECT_EQ(pendingVersion(), u"v2"_s);
    api_->statusAnswers = {answer(clear())};
    testing::await(gate_->check(u"u1"_s));
    EXPECT_FALSE(gate_->isPending());
    // One change when v2 appeared and one when it was cleared; the failed check in between added
    // none.
    EXPECT_EQ(changes_, 2);
}

// The changes add up to three: v2 appears for u1, the switch to u2 clears it, and v2 appears again
// for u2. The repeated answer for u1 names the same version and stays silent.
TEST_F(TermsGateTest, ResumingAsksAgainOnlyAfterAnHourOrForAnotherUser) {
    api_->statusAnswers = {answer(required(u"v2"_s))};
    testing::await(gate_->check(u"u1"_s));
    const struct {
        qint64 advanceMs;
        QString user;
        int requests;
    } steps[] = {
        {59 * 60 * 1000, u"u1"_s, 1},  // 59 minutes: nothing sent
        {2 * 60 * 1000, u"u1"_s, 2},   // 61 minutes: asked again
        {0, u"u2"_s, 3},               // another user: at once
    };
    for (const auto& step : steps) {
        // The first step sends nothing and leaves its answer in the queue for a later one, which
        // does no harm because the answers are all alike.
        api_->statusAnswers.push_back(answer(required(u"v2"_s)));
        clock_.advance(step.advanceMs);
        gate_->resumed(step.user);
        // One request too few is let through here, so that the comparison below reports it
        // together with the step's time.
        ASSERT_TRUE(testing::spinUntil([&] { return api_->statusCalls >= step.requests; }, 1000) ||
                    api_->statusCalls == step.requests - 1);
        EXPECT_EQ(api_->statusCalls, step.requests) << step.advanceMs;
    }
    // Switching users first cleared the old user's pending status, with a notification.
    EXPECT_GE(changes_, 3);
    EXPECT_EQ(gate_->userId(), u"u2"_s);
}

TEST_F(TermsGateTest, TwoChecksShareOneRequest) {
    api_->holdAnswers = true;
    api_->statusAnswers = {answer(required(u"v2"_s))};
    bool firstDone = false;
    bool secondDone = false;
    auto first = testing::setWhenDone(gate_->check(u"u1"_s), firstDone);
    auto second = testing::setWhenDone(gate_->check(u"u1"_s), secondDone);
    // Read without turning the event loop: both calls have already run up to their first wait, and
    // the second found the first one's check in flight.
    EXPECT_EQ(api_->statusCalls, 1);
    api_->release();
    EXPECT_TRUE(testing::spinUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(pendingVersion(), u"v2"_s);
}

// Three requests follow one another: the record asks and hears that v3 is required, it accepts v3,
// and only then does the check ask and find nothing required. Nothing ever becomes pending, so no
// change is signalled.
TEST_F(TermsGateTest, ASignInAgreesQuietlyAndTheFirstCheckWaitsForIt) {
    api_->statusAnswers = {answer(required(u"v3"_s)), answer(clear())};
    api_->acceptAnswers = {answer(TermsStatus{u"v3"_s, u"v3"_s, false})};
    api_->holdAnswers = true;
    gate_->signedIn(u"u1"_s);
    bool checked = false;
    auto check = testing::setWhenDone(gate_->check(u"u1"_s), checked);
    // The record begins on the next turn of the event loop, so its request has to be waited for.
    ASSERT_TRUE(testing::spinUntil([&] { return api_->heldCount() == 1; }));
    EXPECT_EQ(api_->statusCalls, 1);  // the record's; the check waits for it
    api_->release();
    ASSERT_TRUE(testing::spinUntil([&] { return api_->heldCount() == 1; }));  // the agreement
    api_->release();
    ASSERT_TRUE(testing::spinUntil([&] { return api_->heldCount() == 1; }));  // now the check
    api_->release();
    EXPECT_TRUE(testing::spinUntil([&] { return checked; }));
    EXPECT_EQ(api_->accepted, QStringList{u"v3"_s});
    EXPECT_FALSE(gate_->isPending());
    EXPECT_EQ(changes_, 0);
}

TEST_F(TermsGateTest, ACheckWaitsAtMostTenSecondsForAStuckSignInRecord) {
    api_->holdAnswers = true;
    api_->statusAnswers = {answer(clear()), answer(required(u"v2"_s))};
    gate_->signedIn(u"u1"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return api_->heldCount() == 1; }));
    bool checked = false;
    auto check = testing::setWhenDone(gate_->check(u"u1"_s), checked);
    // At 9,999 ms the check is still waiting; the last millisecond completes the 10,000 and its
    // own request goes out.
    clock_.advance(TermsGate::kSignInWaitMs - 1);
    EXPECT_EQ(api_->statusCalls, 1);
    clock_.advance(1);
    EXPECT_EQ(api_->statusCalls, 2);
    // Lets two requests go at once, the record's and the check's, because the time-out ended the
    // wait but not the record.
    api_->release();
    EXPECT_TRUE(testing::spinUntil([&] { return checked; }));
}

TEST_F(TermsGateTest, AGateGoneBeforeItsSignInRecordStartsEndsTheRecordQuietly) {
    // The record starts on the next turn; the gate goes first, taking its endpoint with it. The record
    // ends there (a sanitized run's leak check sees a record left waiting) and asks nothing of the gone
    // endpoint.
    api_->statusAnswers = {answer(clear())};
    gate_->signedIn(u"u1"_s);
    gate_.reset();
    // The endpoint was destroyed along with the gate, so the pointer must not be used from here
    // on.
    api_ = nullptr;
    // The condition is never true: this just runs the event loop for 20 ms, long enough for a
    // dropped record to show itself if it still did something.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_EQ(changes_, 0);
}

// The refusal of v2 makes `agree` ask for the status again, which brings v3. The result is still
// `failed`, since the user has agreed to nothing that is on offer now.
TEST_F(TermsGateTest, AnAgreementRefusedForANewerVersionStandsForThatVersion) {
    api_->statusAnswers = {answer(required(u"v2"_s)), answer(required(u"v3"_s))};
    api_->acceptAnswers = {[]() -> TermsStatus { throw TermsVersionRefused(); }};
    testing::await(gate_->check(u"u1"_s));
    EXPECT_EQ(testing::await(gate_->agree()), TermsAgreement::failed);
    EXPECT_EQ(pendingVersion(), u"v3"_s);

    // Still required after agreeing: failed, the sheet stays.
    api_->acceptAnswers = {answer(required(u"v3"_s))};
    EXPECT_EQ(testing::await(gate_->agree()), TermsAgreement::failed);
    EXPECT_EQ(pendingVersion(), u"v3"_s);

    api_->acceptAnswers = {answer(TermsStatus{u"v3"_s, u"v3"_s, false})};
    EXPECT_EQ(testing::await(gate_->agree()), TermsAgreement::done);
    EXPECT_FALSE(gate_->isPending());

    // Nothing pending: done, nothing sent.
    const int sent = int(api_->accepted.size());
    // Agreeing with nothing pending returns before the endpoint is called, so the number of
    // accepted versions stays the same.
    EXPECT_EQ(testing::await(gate_->agree()), TermsAgreement::done);
    EXPECT_EQ(int(api_->accepted.size()), sent);
}

TEST_F(TermsGateTest, AnAnswerForThePreviousUserIsDroppedAfterASignIn) {
    api_->holdAnswers = true;
    api_->statusAnswers = {answer(required(u"v2"_s)), answer(clear())};
    auto stale = gate_->check(u"u1"_s);
    // The record for u2 starts only on the next turn, so the release below finds a single held
    // request, the one made for u1.
    gate_->signedIn(u"u2"_s);
    api_->release();  // the old answer arrives: required, but dropped
    // The request held now is the new user's record, so the old answer has been through the gate
    // by the time the pending state is read.
    ASSERT_TRUE(testing::spinUntil([&] { return api_->heldCount() == 1; }));
    EXPECT_FALSE(gate_->isPending());
    api_->release();
    testing::spinUntil([&] { return api_->heldCount() == 0 && gate_->userId() == u"u2"_s; }, 100);
    EXPECT_FALSE(gate_->isPending());
}

TEST_F(TermsGateTest, UntilSettledEndsAtOnceOrRightAfterTheAgreement) {
    testing::await(gate_->untilSettled());
    api_->statusAnswers = {answer(required(u"v2"_s))};
    testing::await(gate_->check(u"u1"_s));
    bool settled = false;
    auto wait = testing::setWhenDone(gate_->untilSettled(), settled);
    EXPECT_FALSE(settled);
    // The service takes the agreement but still requires v2. With the version unchanged no signal
    // is sent, and the wait goes on.
    api_->acceptAnswers = {answer(required(u"v2"_s))};
    testing::await(gate_->agree());
    EXPECT_FALSE(settled);
    api_->acceptAnswers = {answer(clear())};
    testing::await(gate_->agree());
    EXPECT_TRUE(settled);
}

TEST_F(TermsGateTest, AGateDestroyedWhileSomethingIsPendingEndsTheWaitForIt) {
    api_->statusAnswers = {answer(required(u"v2"_s))};
    testing::await(gate_->check(u"u1"_s));
    bool ended = false;
    std::exception_ptr failure;
    // Catches how the wait ends, so the exception can be examined after the gate is gone.
    QCoro::Task<void> wait = testing::recordEnd(gate_->untilSettled(), ended, failure);
    ASSERT_FALSE(ended);
    gate_.reset();
    // Checked without running the event loop: destroying the gate drops the connection and with it
    // the completer, which ends the wait on the spot.
    ASSERT_TRUE(ended) << "the wait ends with the gate";
    // Not settled: the terms were never agreed to. The waiting chain ends quietly.
    EXPECT_THROW(std::rethrow_exception(failure), async::OwnerGone);
}

TEST(TermsStatusTest, AnswersAreReadOrRefused) {
    const struct {
        const char* json;
        bool readable;
        bool required;
    } cases[] = {
        {R"({"required": true, "version": "v2"})", true, true},
        {R"({"required": false, "version": "v2", "accepted": "v2"})", true, false},
        {R"({"required": "yes", "version": "v2"})", false, false},
        {R"({"version": "v2"})", false, false},
        // Asking for agreement without a version could never be cleared by agreeing.
        {R"({"required": true, "version": ""})", false, false},
        {R"({"required": true})", false, false},
    };
    for (const auto& c : cases) {
        bool readable = true;
        TermsStatus status;
        try {
            // A refused answer throws before the assignment, so `status` keeps its default and the
            // expected `required` is false in those rows.
            status = TermsStatus::fromJson(QJsonDocument::fromJson(c.json).object());
        } catch (const TermsUnavailable&) {
            readable = false;
        }
        EXPECT_EQ(readable, c.readable) << c.json;
        EXPECT_EQ(status.required, c.required) << c.json;
    }
}

TEST(HttpTermsApiTest, TheEndpointOnTheStandIn) {
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    HttpTermsApi api(http, stub.url(fake::base::profile).toString());
    // The service offers v2 and the user has accepted nothing yet, so the first status is required
    // with no accepted version.
    stub.state<fake::ProfilesState>().termsVersion = u"v2"_s;

    const TermsStatus before = testing::await(api.status());
    EXPECT_EQ(before, (TermsStatus{u"v2"_s, std::nullopt, true}));
    EXPECT_TRUE(testing::failsWith<TermsVersionRefused>(api.accept(u"v1"_s)));
    const TermsStatus after = testing::await(api.accept(u"v2"_s));
    EXPECT_EQ(after, (TermsStatus{u"v2"_s, u"v2"_s, false}));

    const QString terms = fake::base::profile + u"/profile/terms"_s;
    // Two different failures for the next two GETs: a status other than 200, which `call` turns
    // into "GET 500", and then a text that is not JSON.
    stub.script(u"GET"_s, terms, {fake::Step::status(500), fake::Step::respond(fake::Reply::text("oops"))});
    try {
        testing::await(api.status());
        // Reached only if the 500 didn't throw. Without this line the test would pass although
        // nothing had been checked.
        ADD_FAILURE();
    } catch (const TermsUnavailable& e) {
        EXPECT_EQ(e.message(), u"GET 500"_s);
    }
    EXPECT_TRUE(testing::failsWith<TermsUnavailable>(api.status()));
}

}  // namespace
}  // namespace zt
