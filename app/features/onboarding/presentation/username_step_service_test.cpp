// When the username step is due: the 7-day window, the done mark, and a look-up that is asked once
// while it succeeds and again after it gave nothing.

#include "features/onboarding/presentation/username_step_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

class UsernameStepServiceTest : public ::testing::Test {
protected:
    // A coroutine, so the exception is stored in the task and appears where the service awaits it.
    // The count goes up first, so failed look-ups are counted as well.
    QCoro::Task<std::optional<QDateTime>> lookup(QString userId) {
        ++asked_[userId];
        if (fails_) {
            throw std::runtime_error("profile unavailable");
        }
        std::optional<QDateTime> answer = created_;
        co_return answer;
    }

    // Members are destroyed in reverse order: the service goes first, then the clock and
    // preferences it refers to, and the directory last.
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(QStringLiteral("prefs.json"))};
    async::FakeClock clock_;
    std::optional<QDateTime> created_;
    bool fails_ = false;
    QHash<QString, int> asked_;
    UsernameStepService service_{prefs_, [this](QString id) { return lookup(std::move(id)); }, clock_};
};

TEST_F(UsernameStepServiceTest, IsDueOnlyWithinTheFirstSevenDays) {
    const qint64 hour = 3600 * 1000;
    // The cases sit around the limit: 6 days 23 hours is still due, exactly 7 days is not.
    const std::vector<std::pair<qint64, bool>> cases = {
        {0, true}, {6 * 24 * hour + 23 * hour, true}, {7 * 24 * hour, false}, {30 * 24 * hour, false}};
    for (const auto& [age, due] : cases) {
        // Each case needs a new service, because a service remembers the first creation time found
        // for "u1" and would answer the later cases with age 0.
        UsernameStepService service(
            prefs_, [this](QString id) { return lookup(std::move(id)); }, clock_);
        created_ = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() - age);
        EXPECT_EQ(await(service.isDue(QStringLiteral("u1"))), due) << age;
    }
}

TEST_F(UsernameStepServiceTest, OnceCompletedItIsNeverDueAgainAndIsNotLookedUp) {
    created_ = clock_.now();
    await(service_.complete(QStringLiteral("u1")));
    EXPECT_EQ(prefs_.getBool(QStringLiteral("username_step_done.u1")), true);
    service_.warmUp(QStringLiteral("u1"));
    EXPECT_FALSE(await(service_.isDue(QStringLiteral("u1"))));
    // A user who was never asked about has no entry, and value() then gives 0.
    EXPECT_EQ(asked_.value(QStringLiteral("u1")), 0);
    EXPECT_TRUE(await(service_.isDue(QStringLiteral("u2"))));  // per user
}

TEST_F(UsernameStepServiceTest, AKnownCreationTimeIsAskedOnceAnUnknownOneAgain) {
    created_ = clock_.now();
    service_.warmUp(QStringLiteral("u1"));
    EXPECT_TRUE(await(service_.isDue(QStringLiteral("u1"))));
    EXPECT_TRUE(await(service_.isDue(QStringLiteral("u1"))));
    // The warm-up and both questions share a single look-up.
    EXPECT_EQ(asked_.value(QStringLiteral("u1")), 1);

    created_.reset();
    EXPECT_FALSE(await(service_.isDue(QStringLiteral("u2"))));
    fails_ = true;
    EXPECT_FALSE(await(service_.isDue(QStringLiteral("u2"))));
    fails_ = false;
    created_ = clock_.now();
    EXPECT_TRUE(await(service_.isDue(QStringLiteral("u2"))));
    // One look-up gave nothing, one threw and one succeeded: neither of the first two was
    // remembered.
    EXPECT_EQ(asked_.value(QStringLiteral("u2")), 3);
}

}  // namespace
}  // namespace zt
