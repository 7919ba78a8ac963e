// The install funnel on a fake UTC clock and a fake endpoint: who takes part, the install day, the
// return days and the 45-day window, what a record carries, and which answers keep or drop a step.

#include "core/analytics/install_funnel.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/app_update/testing/fake_plain_http.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::FakePlainHttp;

// Each test gets its own preferences file, fake endpoint and clock. `dir_` is declared before
// `prefs_`, so the preferences are destroyed before their directory is removed.
class InstallFunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        http_ = std::make_shared<FakePlainHttp>();
        http_->fallback = FakePlainHttp::reply(200);
    }
    // The funnel sits in a static slot and refers to `prefs_` and `clock_`, so it has to go before
    // the fixture's members do.
    void TearDown() override { InstallFunnel::stop(); }

    // One run of the application: a start, then the drain it began.
    void run(bool fresh = true, const QString& endpoint = QStringLiteral("https://stats.example/funnel")) {
        // Stopping drops only the object in memory. `prefs_` stays, so the next start sees what
        // the last run stored, as after a real restart.
        InstallFunnel::stop();
        zt::testing::await(InstallFunnel::start(QStringLiteral("1.18.0+30"), endpoint, fresh,
                                                QStringLiteral("windows"), *prefs_, {http_, &clock_}));
        drain();
    }
    void drain() {
        if (InstallFunnel* funnel = InstallFunnel::running()) {
            // Joins the drain under way or, if that has ended, begins another. A step that was
            // kept can therefore be posted again here, which matters to tests that count requests.
            async::SharedResult<void> sending = funnel->send();
            zt::testing::await(sending.task());
        }
    }
    // Widened before multiplying: 44 days are 3,801,600,000 ms, more than a 32-bit int holds.
    void dayLater(int days) { clock_.advance(qint64(days) * 24 * 3600 * 1000); }

    // Lists the posted steps in order, whatever the answer was, so a retried step appears once per
    // attempt.
    QStringList sentSteps() const {
        QStringList steps;
        for (const PlainRequest& request : http_->requests) {
            const QJsonObject record = QJsonDocument::fromJson(request.body).object();
            steps.append(record.value(QStringLiteral("step")).toString());
        }
        return steps;
    }
    QStringList queue() const {
        return prefs_->getStringList(InstallFunnel::kQueueKey).value_or(QStringList());
    }

    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    // 23:30 UTC: the install day is the UTC date, whatever the local one.
    async::FakeClock clock_{QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC)};
    std::shared_ptr<FakePlainHttp> http_;
};

TEST_F(InstallFunnelTest, AFreshInstallStoresItsUtcDayAndSendsAppOpenedOnce) {
    run();
    EXPECT_EQ(prefs_->getString(InstallFunnel::kDayKey), QStringLiteral("2026-03-01"));
    ASSERT_EQ(sentSteps(), QStringList{QStringLiteral("app_opened")});
    const PlainRequest& sent = http_->requests.front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, QUrl(QStringLiteral("https://stats.example/funnel")));
    EXPECT_EQ(sent.headers, (PlainHeaders{{"content-type", "application/json"}}))
        << "no bearer, nothing else";
    // Compared as bytes, so the order of the fields and the absence of spaces are checked as well.
    EXPECT_EQ(sent.body, QByteArray(R"({"step":"app_opened","install_day":"2026-03-01","platform":"windows",)"
                                    R"("app_version":"1.18.0+30"})"));
    // This run has a new funnel object; only the stored done list tells it that "app_opened" was
    // already noted.
    run();
    EXPECT_EQ(sentSteps().size(), 1) << "a second start the same day notes nothing new";
}

TEST_F(InstallFunnelTest, ReturnStepsByUtcDay) {
    struct Case {
        int day;
        QStringList newlySent;
    };
    // Days are counted from the install, each row building on the ones before. Day 9 is still
    // inside the 7 to 13 window but sends nothing, because day 8 already noted the step. Day 44 is
    // inside the 45 days but in neither return range.
    const Case cases[] = {
        {0, {"app_opened"}}, {1, {"returned_day1"}}, {8, {"returned_week2"}}, {9, {}}, {44, {}}, {45, {}},
    };
    int day = 0;
    qsizetype before = 0;
    for (const Case& c : cases) {
        // The clock moves by the difference: from day 1 to day 8 it advances seven days.
        dayLater(c.day - day);
        day = c.day;
        run();
        // `mid(before)` leaves only what this run posted.
        EXPECT_EQ(sentSteps().mid(before), c.newlySent) << "day " << c.day;
        before = sentSteps().size();
    }
    // The count itself has no upper limit; it is `note` that stops at 45.
    EXPECT_EQ(InstallFunnel::running()->daysSinceInstall(), 45);
    InstallFunnel::reach(InstallStep::chatOpened);
    drain();
    EXPECT_EQ(sentSteps().size(), before) << "from day 45 nothing new is noted";
}

TEST_F(InstallFunnelTest, AStepQueuedOnDay44IsStillSentLater) {
    // Sends "app_opened" while the endpoint still answers 200, so that later the queue holds
    // "chat_opened" alone.
    run();
    dayLater(44);
    http_->fallback = FakePlainHttp::reply(503);
    InstallFunnel::reach(InstallStep::chatOpened);
    drain();
    EXPECT_EQ(queue(), QStringList{QStringLiteral("chat_opened")});
    // Now day 45: `resumed` has no return step to note, and the drain sends the old entry without
    // looking at the day.
    dayLater(1);
    http_->fallback = FakePlainHttp::reply(200);
    InstallFunnel::resumed();
    drain();
    EXPECT_TRUE(queue().isEmpty());
    // Looks at the last post instead of a count, since the 503 answers may have led to more than
    // one attempt.
    EXPECT_EQ(sentSteps().last(), QStringLiteral("chat_opened"));
}

TEST_F(InstallFunnelTest, AnExistingInstallNeverTakesPart) {
    prefs_->setString(QStringLiteral("app_locale"), QStringLiteral("de"));
    run(false);
    // The stored "off" is what blocks the next run: with that key present, `start` does not store
    // an install day even when told the install is fresh.
    EXPECT_EQ(prefs_->getBool(InstallFunnel::kOffKey), true);
    EXPECT_EQ(InstallFunnel::running(), nullptr);
    run(true);  // even a later run that looks fresh
    EXPECT_TRUE(http_->requests.empty());
}

TEST_F(InstallFunnelTest, WithoutAUsableEndpointNoFunnelRunsAndNothingIsDecided) {
    // An empty text, one that is empty once trimmed, and one that gives no scheme and host.
    for (const QString& endpoint : {QString(), QStringLiteral("   "), QStringLiteral("not a url")}) {
        run(true, endpoint);
        EXPECT_EQ(InstallFunnel::running(), nullptr);
    }
    // Neither the day nor "off" was written, so a later run with a usable endpoint can still
    // decide.
    EXPECT_TRUE(prefs_->isEmpty());
}

TEST_F(InstallFunnelTest, RetryableAnswersKeepTheStepOthersDropIt) {
    struct Case {
        std::variant<int, QString> answer;
        bool kept;
    };
    const Case cases[] = {{503, true},
                          {404, true},
                          {429, true},
                          {500, true},
                          {400, false},
                          {201, false},
                          {QStringLiteral("offline"), true}};
    for (const Case& c : cases) {
        // Clearing removes the install day and the done list too. Without it, "app_opened" would
        // count as done from the second case on, and nothing new would be noted.
        prefs_->clear();
        http_->requests.clear();
        if (std::holds_alternative<int>(c.answer)) {
            http_->fallback = FakePlainHttp::reply(std::get<int>(c.answer));
        } else {
            http_->fallback = FakePlainHttp::Fail{std::get<QString>(c.answer)};
        }
        InstallFunnel::stop();
        // Calls `start` directly because `run` ends with another send, which could post a kept
        // step a second time and break the count of one below.
        zt::testing::await(InstallFunnel::start(QStringLiteral("1.18.0+30"),
                                                QStringLiteral("https://stats.example/f"), true,
                                                QStringLiteral("windows"), *prefs_, {http_, &clock_}));
        EXPECT_EQ(queue().isEmpty(), !c.kept) << c.answer.index();
        EXPECT_EQ(http_->requests.size(), 1u) << "the drain stops at a kept step";
    }
}

TEST_F(InstallFunnelTest, AHangingPostGivesUpAfterEightSecondsAndKeepsTheStep) {
    http_->answers.push_back(FakePlainHttp::Hang{});
    InstallFunnel::stop();
    zt::testing::await(InstallFunnel::start(QStringLiteral("1.18.0+30"),
                                            QStringLiteral("https://stats.example/f"), true,
                                            QStringLiteral("windows"), *prefs_, {http_, &clock_}));
    // Joins the drain that `start` began, which is still waiting for its POST, so no second
    // request is made.
    async::SharedResult<void> sending = InstallFunnel::running()->send();
    EXPECT_FALSE(sending.isReady());
    // The fake clock moves only when told to, so the limit of 8,000 ms is reached here and not
    // before.
    clock_.advance(InstallFunnel::kSendLimitMs);
    EXPECT_TRUE(zt::testing::spinUntil([&] { return sending.isReady(); }));
    EXPECT_EQ(queue(), QStringList{QStringLiteral("app_opened")});
}

TEST_F(InstallFunnelTest, StepsNotedDuringADrainGoOutWithIt) {
    http_->answers.push_back(FakePlainHttp::Hang{});
    InstallFunnel::stop();
    zt::testing::await(InstallFunnel::start(QStringLiteral("1.18.0+30"),
                                            QStringLiteral("https://stats.example/f"), true,
                                            QStringLiteral("windows"), *prefs_, {http_, &clock_}));
    // The hanging POST holds the drain open, so both calls only touch the stored lists. The second
    // is stopped by the done list, and "app_opened" stays first because a step leaves the queue
    // only after its answer.
    InstallFunnel::reach(InstallStep::signedIn);
    InstallFunnel::reach(InstallStep::signedIn);
    EXPECT_EQ(queue(), (QStringList{QStringLiteral("app_opened"), QStringLiteral("signed_in")}));
    http_->hung.front().complete();
}

}  // namespace
}  // namespace zt
