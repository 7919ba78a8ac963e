// Session reminders on the fake clock: a session 2 hours ahead reminded once at 1 h 45 min saying 15
// minutes, one 9 min 30 s ahead at once saying 10, one already started never, the same session in two
// reloads once, a moved session re-timed and reminded again, withdrawn attendance cancelling its timer,
// the sessions feature switched off and on, a failed load keeping the timers, the reload every 30
// minutes, sign-out forgetting what was reminded, a session 60 days ahead armed a day at a time, and a
// load that ends after sign-out dropped.

#include "core/desktop/session_reminders.h"

#include <gtest/gtest.h>

#include "features/chat/domain/feature_switches.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using Session = SessionReminders::Session;

constexpr qint64 kMinute = 60'000;

class RemindersTest : public ::testing::Test {
protected:
    RemindersTest() {
        offered_.setValue(true);
        reminders_ = std::make_unique<SessionReminders>(
            [this]() -> QCoro::Task<QList<Session>> {
                ++loads;
                QList<Session> copy = sessions;  // as at the call; `co_return member` would move from it
                if (hold) {
                    auto gate = std::make_shared<async::Completer<void>>();
                    gates.push_back(gate);
                    const async::SharedResult<void> go = gate->result();
                    co_await go;
                }
                if (failLoads) {
                    throw std::runtime_error("Failed to load sessions (500)");
                }
                co_return copy;
            },
            offered_,
            [this](const Session& s, int minutes) {
                reminded.append(s.chatId + u":"_s + QString::number(minutes));
            },
            clock_);
    }
    Session at(const QString& chatId, qint64 fromNowMs) const {
        return Session{chatId, u"Ball"_s, clock_.nowMs() + fromNowMs};
    }
    void start() { testing::await(reminders_->start()); }
    void refresh() { testing::await(reminders_->refresh()); }

    async::FakeClock clock_;
    FeatureSwitch offered_;
    QList<Session> sessions;
    QStringList reminded;
    int loads = 0;
    bool failLoads = false;
    bool hold = false;
    std::vector<std::shared_ptr<async::Completer<void>>> gates;
    std::unique_ptr<SessionReminders> reminders_;
};

TEST_F(RemindersTest, TwoHoursAheadIsRemindedOnceAQuarterBefore) {
    sessions = {at(u"w1"_s, 120 * kMinute)};
    start();
    EXPECT_EQ(reminders_->pendingCount(), 1);
    EXPECT_EQ(clock_.armedTimerCount(), 2);
    clock_.advance(105 * kMinute - 1);
    EXPECT_TRUE(reminded.isEmpty());
    clock_.advance(1);
    EXPECT_EQ(reminded, QStringList{u"w1:15"_s});
    refresh();  // seen again: not twice
    clock_.advance(10 * kMinute);
    EXPECT_EQ(reminded, QStringList{u"w1:15"_s});
    EXPECT_EQ(reminders_->fired().size(), 1);
}

TEST_F(RemindersTest, SoonAtOnceStartedNever) {
    sessions = {at(u"soon"_s, 9 * kMinute + 30'000), at(u"begun"_s, 0), at(u"past"_s, -kMinute)};
    start();
    clock_.advance(0);
    EXPECT_EQ(reminded, QStringList{u"soon:10"_s});
    EXPECT_EQ(reminders_->pendingCount(), 0);
}

TEST_F(RemindersTest, AMovedSessionIsRetimedAndRemindedAgainAndAWithdrawnOneIsCancelled) {
    const Session first = at(u"w1"_s, 20 * kMinute);
    sessions = {first};
    start();
    clock_.advance(5 * kMinute);
    EXPECT_EQ(reminded, QStringList{u"w1:15"_s});
    sessions = {Session{u"w1"_s, u"Ball"_s, first.sessionAtMs + 60 * kMinute}, at(u"w2"_s, 60 * kMinute)};
    refresh();
    EXPECT_EQ(reminders_->pendingCount(), 2);
    sessions = {sessions.first()};  // attendance to w2 withdrawn
    refresh();
    EXPECT_EQ(reminders_->pendingCount(), 1);
    clock_.advance(61 * kMinute);
    EXPECT_EQ(reminded, (QStringList{u"w1:15"_s, u"w1:15"_s}));
}

TEST_F(RemindersTest, TheFeatureOffDropsTimersAndOnReloadsThem) {
    sessions = {at(u"w1"_s, 60 * kMinute)};
    start();
    offered_.setValue(false);
    EXPECT_EQ(reminders_->pendingCount(), 0);
    refresh();
    EXPECT_EQ(loads, 1);
    offered_.setValue(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(reminders_->pendingCount(), 1);
}

TEST_F(RemindersTest, AFailedLoadKeepsTheTimersAndTheListReloadsEveryHalfHour) {
    sessions = {at(u"w1"_s, 120 * kMinute)};
    start();
    failLoads = true;
    refresh();
    EXPECT_EQ(reminders_->pendingCount(), 1);
    failLoads = false;
    clock_.advance(SessionReminders::kReloadMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 3);
    clock_.advance(SessionReminders::kReloadMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 4);
}

TEST_F(RemindersTest, SignOutForgetsEverythingAndALateLoadIsDropped) {
    sessions = {at(u"w1"_s, 10 * kMinute)};
    start();
    clock_.advance(0);
    EXPECT_EQ(reminded.size(), 1);
    reminders_->stop();
    EXPECT_TRUE(reminders_->fired().isEmpty());
    clock_.advance(SessionReminders::kReloadMs);
    EXPECT_EQ(loads, 1);

    sessions = {at(u"w1"_s, 10 * kMinute)};
    hold = true;
    async::detach(reminders_->start(), u"test"_s);
    ASSERT_EQ(gates.size(), 1u);
    reminders_->stop();  // signed out while the list was on its way
    sessions = {};       // the next account goes to none
    hold = false;
    start();
    gates.front()->complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(reminders_->pendingCount(), 0);  // the first account's list: dropped
}

TEST_F(RemindersTest, SessionsMonthsAheadAreArmedADayAtATime) {
    sessions = {at(u"far"_s, 60LL * 24 * 60 * kMinute)};
    start();
    for (int day = 0; day < 59; ++day) {
        clock_.advance(SessionReminders::kLongestArmMs);
    }
    EXPECT_TRUE(reminded.isEmpty());
    clock_.advance(SessionReminders::kLongestArmMs);
    EXPECT_EQ(reminded, QStringList{u"far:15"_s});
}

TEST(SessionRemindersRules, MinutesLeftAndKeys) {
    EXPECT_EQ(SessionReminders::minutesLeft(900'000, 0), 15);
    EXPECT_EQ(SessionReminders::minutesLeft(570'000, 0), 10);
    EXPECT_EQ(SessionReminders::minutesLeft(500, 0), 1);
    EXPECT_EQ(SessionReminders::minutesLeft(3LL * 24 * 3'600'000, 0), 1440);
    EXPECT_EQ(SessionReminders::keyOf(Session{u"c1"_s, u"t"_s, 1'700'000'000'123}), u"c1@1700000000123"_s);
}

}  // namespace
}  // namespace zt
