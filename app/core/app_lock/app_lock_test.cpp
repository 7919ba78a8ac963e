// The app lock's state machine with `supported` on, a scripted authenticator and the fake clock: the
// 30 s and 300 s away limits, a prompt that pauses the app, the queue of waiting actions, a cancelled
// prompt, a device without a credential, signing out while locked, the lock switched off, and `trip`
// without a registered lock. The desktop's form (unsupported) never engages.

#include "core/app_lock/app_lock.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <deque>

#include "core/app_lock/app_lock_gate.h"
#include "core/connection/app_returns.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using State = AppLifecycleState;

// Each check takes the front of `answers`, and an empty queue passes, so a plain unlock() succeeds
// without a script. While `hold` is set to an open completer, a check stays suspended and the lock
// keeps reporting checking().
class ScriptedAuthenticator : public AppLockAuthenticator {
public:
    bool can = true;
    std::deque<AppLockCheck> answers;
    int checks = 0;
    std::shared_ptr<async::Completer<void>> hold;

    QCoro::Task<bool> canCheck() override { co_return can; }
    QCoro::Task<AppLockCheck> check(AppLockTexts) override {
        // Counted before the wait on `hold`, so a prompt that is still open already shows in
        // `checks`.
        ++checks;
        if (hold) {
            const async::SharedResult<void> go = hold->result();
            co_await go;
        }
        // Read after the wait, so an answer queued while the check is held still counts.
        const AppLockCheck answer = answers.empty() ? AppLockCheck::passed : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        co_return answer;
    }
};

class AppLockTest : public ::testing::Test {
protected:
    // Every test starts signed in, in the foreground and unlocked, with one check already counted.
    // The setting is stored before the lock is built over the same preferences.
    AppLockTest() {
        EXPECT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        prefs_->setBool(QString::fromLatin1(AppLock::kEnabledKey), true);
        auth_ = std::make_shared<ScriptedAuthenticator>();
        lock_ = std::make_unique<AppLock>(auth_, prefs_.get(), true, false, &clock_);
        lock_->sessionKnown(true);
        lock_->lifecycleChanged(State::resumed);
        unlock();  // opened locked: the first unlock lets the user in
    }
    void unlock() { testing::await(lock_->unlock(texts())); }
    static AppLockTexts texts() { return {QStringLiteral("Unlock Zantux"), QStringLiteral("Cancel")}; }
    // The fake clock moves only through advance(), so the time between hidden and resumed is
    // exactly `ms` and tests can stand right on a limit.
    void awayFor(qint64 ms) {
        lock_->lifecycleChanged(State::hidden);
        clock_.advance(ms);
        lock_->lifecycleChanged(State::resumed);
    }

    // Members are destroyed in reverse order: the lock goes first, then the authenticator, the
    // preferences and the clock it was given pointers to, and the directory last.
    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::shared_ptr<ScriptedAuthenticator> auth_;
    std::unique_ptr<AppLock> lock_;
};

TEST_F(AppLockTest, ItOpensLockedAndEngagesAfterThirtySecondsAway) {
    EXPECT_FALSE(lock_->locked());
    // This is the fixture's own unlock.
    EXPECT_EQ(auth_->checks, 1);
    awayFor(29'000);
    EXPECT_FALSE(lock_->locked());
    // The limit is inclusive: 29,000 ms leaves the lock open, 30,000 ms closes it.
    awayFor(30'000);
    EXPECT_TRUE(lock_->locked());
    EXPECT_TRUE(lock_->covering());
    EXPECT_TRUE(lock_->promptDue());
}

TEST_F(AppLockTest, LeavingDuringATripAllowsFiveMinutes) {
    // Inside a trip 299,000 ms stays open and 300,000 ms locks; without one, 31,000 ms is already
    // past the ordinary limit of 30,000.
    const struct {
        bool inTrip;
        qint64 awayMs;
        bool locked;
    } cases[] = {{true, 299'000, false}, {true, 300'000, true}, {false, 31'000, true}};
    for (const auto& c : cases) {
        // Holds the trip's action open across the whole absence. In the row without a trip nobody
        // waits for it.
        auto gate = std::make_shared<async::Completer<void>>();
        std::optional<QCoro::Task<void>> trip;
        if (c.inTrip) {
            trip.emplace(lock_->duringTrip([gate]() -> QCoro::Task<void> {
                const async::SharedResult<void> done = gate->result();
                co_await done;
            }));
        }
        awayFor(c.awayMs);
        // Judged before the gate completes, so the return falls while the trip is still running.
        EXPECT_EQ(lock_->locked(), c.locked) << c.awayMs;
        gate->complete();
        if (trip) {
            // The trip has to run to its end here, otherwise tripDepth() would not be back at 0
            // below.
            testing::await(std::move(*trip));
        }
        EXPECT_EQ(lock_->tripDepth(), 0);
        // Opens the lock again so that the next row does not inherit a closed one.
        if (lock_->locked()) {
            unlock();
        }
    }
}

TEST_F(AppLockTest, APromptThatPausesTheAppStartsNoNewAwayTime) {
    awayFor(30'000);
    auth_->hold = std::make_shared<async::Completer<void>>();
    // The task starts at once and runs up to the held check, so checking() is true without turning
    // the event loop.
    auto running = lock_->unlock(texts());
    EXPECT_TRUE(lock_->checking());
    lock_->lifecycleChanged(State::paused);  // the system prompt took the front
    // Twice the 30 s limit, yet it must not lock again: the prompt itself sent the app to the
    // background.
    clock_.advance(60'000);
    lock_->lifecycleChanged(State::resumed);
    EXPECT_TRUE(lock_->checking());
    auth_->hold->complete();
    testing::await(std::move(running));
    EXPECT_FALSE(lock_->locked());

    // Still in the background when the check ends: the away time starts then.
    awayFor(30'000);
    // The first completer is already completed, so a new one is needed to suspend the second
    // check.
    auth_->hold = std::make_shared<async::Completer<void>>();
    running = lock_->unlock(texts());
    lock_->lifecycleChanged(State::hidden);
    clock_.advance(60'000);
    auth_->hold->complete();
    testing::await(std::move(running));
    // Only these 29,000 ms count. Measured from the hidden event it would be 60,000 + 29,000 =
    // 89,000 ms, and the lock would close.
    clock_.advance(29'000);
    lock_->lifecycleChanged(State::resumed);
    EXPECT_FALSE(lock_->locked());
}

TEST_F(AppLockTest, NineQueuedActionsKeepTheLastEightInOrder) {
    awayFor(30'000);
    std::vector<int> ran;
    for (int i = 1; i <= 9; ++i) {
        // `i` is captured by value because the actions run after the loop has ended.
        lock_->whenUnlocked([&ran, i] { ran.push_back(i); });
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(lock_->waitingCount(), 8);
    unlock();
    // The queue holds eight, so the ninth action pushes out the oldest, number 1.
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(AppLockTest, AnActionArrivingWithTheReturnWaits) {
    lock_->lifecycleChanged(State::hidden);
    clock_.advance(40'000);
    bool ran = false;
    // The resumed event has not arrived yet, but 40,000 ms are already over the limit. Running the
    // action now would let it act ahead of the unlock.
    lock_->whenUnlocked([&ran] { ran = true; });  // a tap that brings the app back
    lock_->lifecycleChanged(State::resumed);
    EXPECT_FALSE(ran);
    unlock();
    EXPECT_TRUE(ran);
}

TEST_F(AppLockTest, UnlockOutcomes) {
    // The row order matters: `passed` follows `unavailable`, so its false also shows that
    // knownUnavailable() does not stick.
    const struct {
        AppLockCheck answer;
        bool locked;
        std::optional<AppLockProblem> problem;
        bool knownUnavailable;
    } cases[] = {
        {AppLockCheck::cancelled, true, std::nullopt, false},
        {AppLockCheck::failed, true, AppLockProblem::failed, false},
        {AppLockCheck::tooManyTries, true, AppLockProblem::tooManyTries, false},
        {AppLockCheck::unavailable, false, std::nullopt, true},
        {AppLockCheck::passed, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        awayFor(30'000);
        // One answer only: the second unlock() below finds the queue empty and passes, which
        // clears the lock for the next row.
        auth_->answers = {c.answer};
        unlock();
        EXPECT_EQ(lock_->locked(), c.locked) << int(c.answer);
        EXPECT_EQ(lock_->problem(), c.problem) << int(c.answer);
        EXPECT_EQ(lock_->knownUnavailable(), c.knownUnavailable) << int(c.answer);
        // A cancelled or failed prompt does not open again by itself; the button does.
        EXPECT_FALSE(lock_->promptDue());
        if (lock_->locked()) {
            unlock();
        }
        EXPECT_FALSE(lock_->locked());
    }
}

TEST_F(AppLockTest, SigningOutWhileLockedReleasesAndRunsTheQueue) {
    awayFor(30'000);
    bool ran = false;
    lock_->whenUnlocked([&ran] { ran = true; });
    // The end of the session opens the lock with no unlock() from the test, and the waiting action
    // runs on this path too instead of being dropped.
    lock_->sessionKnown(false);
    EXPECT_FALSE(lock_->locked());
    EXPECT_FALSE(lock_->covering());
    EXPECT_TRUE(ran);
}

TEST_F(AppLockTest, TurnedOffItNeverLocksAndTheDesktopFormNeverStarts) {
    lock_->turnOff();
    // Turning off stores an explicit false rather than removing the key.
    EXPECT_EQ(prefs_->getBool(QString::fromLatin1(AppLock::kEnabledKey)), std::optional(false));
    for (State state : {State::hidden, State::inactive, State::paused, State::resumed}) {
        // 600,000 ms is beyond both away limits, so only the setting can keep the lock open.
        clock_.advance(600'000);
        lock_->lifecycleChanged(state);
        EXPECT_FALSE(lock_->locked());
        EXPECT_FALSE(lock_->covering());
    }

    // The setting is switched on again so that the desktop lock stays off because of its
    // `supported` argument alone.
    prefs_->setBool(QString::fromLatin1(AppLock::kEnabledKey), true);
    AppLock desktop(std::make_shared<LocalAuthAuthenticator>(), prefs_.get(), false, false, &clock_);
    desktop.sessionKnown(true);
    EXPECT_FALSE(desktop.enabled());
    EXPECT_FALSE(desktop.locked());
    EXPECT_EQ(testing::await(desktop.turnOn(texts())), AppLockCheck::cancelled);
    bool ran = false;
    // With no lock to wait for, the action runs inside the call.
    desktop.whenUnlocked([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(AppLockTest, TheGateCoversPromptsOnceAndShowsTheProblem) {
    QWidget window;
    // The problem text is compared with an English sentence below, so the language is fixed before
    // the gate is built.
    new LocalizationScope(u"en", &window);
    auto* page = new QPushButton(QStringLiteral("page"));
    auto* gate = new AppLockGate(lock_.get(), page, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
    window.resize(480, 700);
    window.show();
    EXPECT_EQ(gate->screen(), nullptr);
    EXPECT_TRUE(page->isEnabled());

    // A single failure is scripted; the check started by the button later finds the queue empty
    // and passes.
    auth_->answers = {AppLockCheck::failed};
    // The fixture has already used a check, so prompts are counted from here.
    const int before = auth_->checks;
    awayFor(30'000);
    ASSERT_NE(gate->screen(), nullptr);
    EXPECT_FALSE(page->isEnabled());
    // The prompt opens by itself once; it failed, so the problem shows and no second prompt follows.
    ASSERT_TRUE(testing::spinUntil([&] { return auth_->checks == before + 1 && !lock_->checking(); }));
    // The condition is never true, so this runs the event loop for its full limit and gives an
    // unwanted second prompt the chance to appear.
    testing::spinUntil([&] { return false; }, 50);
    EXPECT_EQ(auth_->checks, before + 1);
    EXPECT_EQ(gate->screen()->problemText(),
              QStringLiteral("We couldn't confirm it's you. Please try again."));

    gate->screen()->unlockButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return gate->screen() == nullptr; }));
    EXPECT_TRUE(page->isEnabled());
}

// Uses TEST without the fixture, so no AppLock exists; the action's value and its exception must
// both come through unchanged.
TEST(AppLockTripTest, WithoutARegisteredLockTheActionRunsAsItIs) {
    const int value = testing::await(AppLock::trip([]() -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(testing::failsWith<std::runtime_error>(AppLock::trip([]() -> QCoro::Task<void> {
        throw std::runtime_error("picker failed");
        // Never reached, but it makes the lambda a coroutine: the exception then travels in the
        // task instead of leaving the call itself.
        co_return;
    })));
}

}  // namespace
}  // namespace zt
