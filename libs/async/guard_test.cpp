/*
 * Checks that a coroutine notices on resuming that its owner is gone, and that it carries on when
 * the owner is still there. Loader's coroutines wait on a FakeClock; a test deletes or keeps the
 * Loader during the wait, then advances the clock so that they resume inside that call. The last
 * two tests exercise tokens and guards directly, without coroutines.
 */
#include "libs/async/guard.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/async/sleep.h"

namespace zt::async {
namespace {

// An owner whose coroutine touches a member after a wait.
class Loader : public QObject {
public:
    explicit Loader(FakeClock& clock) : clock_(clock) {}

    // The flag lives outside the Loader and the guard lives in the coroutine frame, so both can
    // still be used after the Loader is deleted.
    QCoro::Task<> load(bool& stoppedQuietly) {
        Guard guard(this);
        co_await sleep(clock_, 100);
        if (!guard) {
            stoppedQuietly = true;
            co_return;
        }
        ++loads_;
    }

    // A nested chain that unwinds through guarded().
    QCoro::Task<int> fetch() {
        co_await sleep(clock_, 100);
        co_return 7;
    }
    QCoro::Task<> loadNested() {
        Guard guard(this);
        // After its wait fetch() returns 7 without reading a member, so it finishes even when the
        // Loader is gone; guarded() then throws and the line that writes loads_ is not reached.
        const int value = co_await guarded(guard, fetch());
        loads_ += value;
    }

    int loads_ = 0;

private:
    FakeClock& clock_;
};

TEST(Guard, CoroutineEndsQuietlyWhenItsQObjectOwnerIsDeleted) {
    FakeClock clock;
    auto loader = std::make_unique<Loader>(clock);
    bool stopped = false;
    // The returned task is dropped while the coroutine is suspended; it still resumes when the
    // clock reaches 100.
    loader->load(stopped);
    loader.reset();
    clock.advance(100);  // resumes into a deleted owner: must not touch it
    EXPECT_TRUE(stopped);
}

TEST(Guard, LiveOwnerContinues) {
    FakeClock clock;
    Loader loader(clock);
    bool stopped = false;
    loader.load(stopped);
    clock.advance(100);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(loader.loads_, 1);
}

TEST(Guard, GuardedThrowsOwnerGoneWhichDetachEndsQuietly) {
    FakeClock clock;
    testing::LogCapture log;
    auto loader = std::make_unique<Loader>(clock);
    detach(loader->loadNested(), QStringLiteral("Loader"));
    loader.reset();
    clock.advance(100);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Loader]")), 0);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[Loader] ended")), 1);

    Loader alive(clock);
    detach(alive.loadNested(), QStringLiteral("Loader"));
    clock.advance(100);
    EXPECT_EQ(alive.loads_, 7);
}

TEST(Guard, LifetimeTokens) {
    auto lifetime = std::make_unique<Lifetime>();
    LifeToken before = lifetime->token();
    EXPECT_TRUE(before);
    lifetime->invalidate();  // e.g. sign-out: work started before it is stale
    EXPECT_FALSE(before);
    LifeToken after = lifetime->token();
    EXPECT_TRUE(after);
    // Destroying the Lifetime releases the anchor this token watches, so a token that survived
    // invalidate() dies here.
    lifetime.reset();
    EXPECT_FALSE(after);
    EXPECT_FALSE(LifeToken{});
}

TEST(Guard, CombinedGuardNeedsBothAlive) {
    Lifetime lifetime;
    auto owner = std::make_unique<QObject>();
    Guard both(owner.get(), lifetime.token());
    EXPECT_TRUE(both);
    // The QObject still exists at this point, so the dead token alone is enough to end the
    // combined guard.
    lifetime.invalidate();
    EXPECT_FALSE(both);
    EXPECT_THROW(both.ensureAlive(), OwnerGone);

    Guard objectOnly(owner.get());
    EXPECT_TRUE(objectOnly);
    owner.reset();
    EXPECT_FALSE(objectOnly);
    EXPECT_FALSE(Guard(static_cast<const QObject*>(nullptr)));
}

}  // namespace
}  // namespace zt::async
