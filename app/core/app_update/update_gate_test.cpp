// The update gate on a fake clock and a fake HTTP client: the stored configuration at start, the
// 600 s interval between attempts (failed ones too, and with the clock set back), what is applied and
// saved, who is told, the forced requirement of a 426 and the banner's dismissal.

#include "core/app_update/update_gate.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/app_update/testing/fake_plain_http.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::FakePlainHttp;
using zt::testing::await;

// Each test starts with empty preferences in its own temporary folder and build 30 on "windows".
// Time moves only when a test moves `clock_`.
class UpdateGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        version_.version = QStringLiteral("1.18.0");
        version_.build = 30;
        version_.platform = QStringLiteral("windows");
    }

    // Calling it again acts as a restart: a new gate over the same preferences, clock and version.
    // The previous gate is destroyed, so references to it and the old `http_` end there.
    UpdateGate& make() {
        auto http = std::make_unique<FakePlainHttp>();
        // The gate owns the client; this raw pointer stays valid only as long as that gate keeps
        // it.
        http_ = http.get();
        gate_ = std::make_unique<UpdateGate>(
            QUrl(QStringLiteral("https://zantu.example/app-config.json")), *prefs_,
            [this] { return version_; }, std::move(http), &clock_);
        // Attached after construction, so the count covers only what happens later.
        changes_ = std::make_unique<QSignalSpy>(gate_.get(), &UpdateGate::changed);
        return *gate_;
    }

    // Needs `make` first: the reply goes to the current gate's client, and `http_` is null before
    // that.
    void answer(int status, const QByteArray& body) {
        http_->answers.push_back(FakePlainHttp::reply(status, body));
    }

    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    async::FakeClock clock_;
    AppVersion version_;
    FakePlainHttp* http_ = nullptr;
    std::unique_ptr<UpdateGate> gate_;
    std::unique_ptr<QSignalSpy> changes_;
};

TEST_F(UpdateGateTest, WithNothingStoredAndNoNetworkNothingIsRequired) {
    UpdateGate& gate = make();
    http_->fallback = FakePlainHttp::Fail{QStringLiteral("SocketException: offline")};
    // Returning normally is part of the test: `check` logs the failure instead of passing it to
    // the caller.
    await(gate.check());
    EXPECT_EQ(gate.requirement(), UpdateRequirement::none);
    EXPECT_EQ(changes_->count(), 0);
}

TEST_F(UpdateGateTest, AFetchedMinimumAboveTheBuildRequiresAndIsSavedWithItsRequest) {
    UpdateGate& gate = make();
    // One above the installed build 30, the smallest minimum that requires an update.
    const QByteArray document = R"({"min_build": {"windows": 31}})";
    answer(200, document);
    await(gate.check());
    EXPECT_EQ(gate.requirement(), UpdateRequirement::required);
    EXPECT_EQ(changes_->count(), 1);
    // The stored text equals the received one character for character, because `apply` saves the
    // reply and not a re-serialised document.
    EXPECT_EQ(prefs_->getString(UpdateGate::kStoredKey), QString::fromUtf8(document));
    ASSERT_EQ(http_->requests.size(), 1u);
    const PlainRequest& sent = http_->requests.front();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url, gate.address());
    EXPECT_EQ(sent.headers, (PlainHeaders{{"Cache-Control", "no-cache"}}));
}

TEST_F(UpdateGateTest, OneAttemptPer600SecondsFailedOrNot) {
    UpdateGate& gate = make();
    http_->answers.push_back(FakePlainHttp::Fail{QStringLiteral("SocketException: offline")});
    await(gate.check());
    clock_.advance(10'000);
    await(gate.check());
    EXPECT_EQ(http_->requests.size(), 1u) << "a failed fetch blocks new attempts too";
    // 10,000 + 589,999 = 599,999 ms since the attempt, one short of the interval, so the check is
    // still refused. The single millisecond below makes it 600,000, and the next attempt goes out.
    clock_.advance(UpdateGate::kMinIntervalMs - 10'001);
    await(gate.check());
    EXPECT_EQ(http_->requests.size(), 1u);
    clock_.advance(1);
    answer(200, R"({"recommended_build": {"windows": 40}})");
    await(gate.check());
    EXPECT_EQ(http_->requests.size(), 2u);
    EXPECT_EQ(gate.requirement(), UpdateRequirement::recommended);
}

TEST_F(UpdateGateTest, AnAttemptInTheFutureCountsAsLongPast) {
    UpdateGate& gate = make();
    await(gate.check());
    // The elapsed time becomes -3,600,000 ms. If negative values were held to the interval as
    // well, checks would stay blocked until the clock had regained the hour and ten minutes more.
    clock_.setNowMs(clock_.nowMs() - 3'600'000);  // the clock was set back an hour
    await(gate.check());
    EXPECT_EQ(http_->requests.size(), 2u);
}

TEST_F(UpdateGateTest, AHangingFetchGivesUpAfterEightSecondsAndACallerMeanwhileReturnsAtOnce) {
    UpdateGate& gate = make();
    http_->answers.push_back(FakePlainHttp::Hang{});
    bool firstDone = false;
    // Kept as a named local: the coroutine uses the lambda's captures after it resumes, so the
    // closure must outlive the suspension.
    auto first = [&]() -> QCoro::Task<void> {
        co_await gate.check();
        firstDone = true;
    };
    // Started without waiting, since it cannot finish until the clock is advanced below.
    async::detach(first(), QStringLiteral("test"));
    // If this call joined the hanging fetch, the test would stall here, because the clock stands
    // still. It returns because `fetch` noted its start time before sending: 0 ms have passed,
    // which is under the interval.
    await(gate.check());  // within 600 s of the running attempt: completes at once
    EXPECT_FALSE(firstDone);
    clock_.advance(UpdateGate::kFetchLimitMs);
    // The waiting coroutine may resume through the event loop, so the flag is polled instead of
    // being read once.
    EXPECT_TRUE(zt::testing::spinUntil([&] { return firstDone; }));
    EXPECT_EQ(http_->requests.size(), 1u);
    EXPECT_EQ(gate.requirement(), UpdateRequirement::none);
}

TEST_F(UpdateGateTest, OnlyA200ObjectIsAppliedAndSaved) {
    const QByteArray good = R"({"min_build": {"windows": 31}})";
    struct Case {
        int status;
        QByteArray body;
    };
    // The first two carry a usable body, which shows that the status decides before the body is
    // looked at. The third is valid JSON but not an object, and the fourth does not parse.
    const Case refused[] = {{500, good}, {304, good}, {200, "[1, 2]"}, {200, "{not json"}};
    for (const Case& c : refused) {
        // Clears the key so that its absence afterwards says something about this case. The new
        // gate has made no attempt yet, so the interval does not block its check.
        prefs_->remove(UpdateGate::kStoredKey);
        UpdateGate& gate = make();
        answer(c.status, c.body);
        await(gate.check());
        EXPECT_EQ(gate.requirement(), UpdateRequirement::none) << c.status << c.body.constData();
        EXPECT_FALSE(prefs_->contains(UpdateGate::kStoredKey)) << c.status << c.body.constData();
        EXPECT_EQ(changes_->count(), 0);
    }
}

TEST_F(UpdateGateTest, A426IsStickyWhateverTheConfigurationSays) {
    UpdateGate& gate = make();
    gate.requireUpdate();
    // The second call finds the flag set and emits nothing, hence a count of one.
    gate.requireUpdate();
    EXPECT_EQ(changes_->count(), 1);
    // Minimum 1 is met by build 30, so this document alone would ask for nothing; the forced flag
    // still wins. The verdict is `required` before and after, so `apply` stays silent.
    answer(200, R"({"min_build": {"windows": 1}})");
    await(gate.check());
    EXPECT_EQ(gate.requirement(), UpdateRequirement::required);
    EXPECT_EQ(changes_->count(), 1) << "the requirement did not change";
}

TEST_F(UpdateGateTest, ListenersHearAChangedIconSetButNotTheSameDocumentAgain) {
    UpdateGate& gate = make();
    // The set goes from empty to {dark}, which is announced although the requirement stays none.
    answer(200, R"({"app_icons": {"dark": true}})");
    await(gate.check());
    EXPECT_EQ(changes_->count(), 1);
    EXPECT_EQ(gate.offeredAppIcons(), QSet<QString>{QStringLiteral("dark")});
    clock_.advance(UpdateGate::kMinIntervalMs);
    // Same icon set with a new message: the configuration is replaced, as `messageFor` shows, but
    // nobody is told. German has no text here, so the English one is returned.
    answer(200, R"({"app_icons": {"dark": true}, "message": {"en": "new text"}})");
    await(gate.check());
    EXPECT_EQ(changes_->count(), 1);
    EXPECT_EQ(gate.messageFor(QStringLiteral("de")), QStringLiteral("new text"));
    clock_.advance(UpdateGate::kMinIntervalMs);
    // One more id makes it a different set, so the second signal follows.
    answer(200, R"({"app_icons": {"dark": true, "gold": true}})");
    await(gate.check());
    EXPECT_EQ(changes_->count(), 2);
}

TEST_F(UpdateGateTest, ARestartAppliesTheStoredDocumentWithoutItsIcons) {
    // Written before `make`, since the stored document is read only at construction.
    prefs_->setString(UpdateGate::kStoredKey,
                      QStringLiteral(R"({"min_build": {"windows": 31}, "app_icons": {"dark": true}})"));
    UpdateGate& gate = make();
    EXPECT_EQ(gate.requirement(), UpdateRequirement::required) << "blocked from the start, without a network";
    EXPECT_TRUE(gate.offeredAppIcons().isEmpty());
    EXPECT_TRUE(http_->requests.empty()) << "construction fetches nothing";
    http_->fallback = FakePlainHttp::Fail{QStringLiteral("offline")};
    await(gate.check());
    // A failed fetch must not release the stored icon ids either; only a configuration fetched in
    // this run offers them.
    EXPECT_TRUE(gate.offeredAppIcons().isEmpty());
}

TEST_F(UpdateGateTest, TheBannerIsDismissedForTheRunOnly) {
    prefs_->setString(UpdateGate::kStoredKey, QStringLiteral(R"({"recommended_build": {"windows": 31}})"));
    UpdateGate& gate = make();
    EXPECT_EQ(gate.requirement(), UpdateRequirement::recommended);
    gate.dismissBanner();
    // Repeated on purpose: the second dismissal must not signal again.
    gate.dismissBanner();
    EXPECT_TRUE(gate.bannerDismissed());
    EXPECT_EQ(changes_->count(), 1);
    // `make` destroys the gate that `gate` refers to, so that reference must not be used after
    // this line. The dismissal lives only in the gate object and is not written to the
    // preferences.
    EXPECT_FALSE(make().bannerDismissed()) << "a new run shows the banner again";
}

TEST_F(UpdateGateTest, ABuildWithoutANumberIsNeverGated) {
    // Set before `make`, because the gate asks the version provider already while applying the
    // stored document. Compared as a plain number, 0 would be below 99 and require an update; the
    // expected result is none.
    version_.build = 0;
    prefs_->setString(UpdateGate::kStoredKey, QStringLiteral(R"({"min_build": {"windows": 99}})"));
    EXPECT_EQ(make().requirement(), UpdateRequirement::none);
}

}  // namespace
}  // namespace zt
