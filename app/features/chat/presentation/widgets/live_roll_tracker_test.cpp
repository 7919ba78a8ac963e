// Which rolls tumble, on a fake clock: a roll already in the chat when it opens is settled; one that
// arrives while it is open tumbles, keeps tumbling across rebuilds for 6 s, and never again once
// thrown; a late roll (more than 30 s older than the newest line) stays settled; in a chat opened
// empty the first roll tumbles.
#include "features/chat/presentation/widgets/live_roll_tracker.h"

#include <gtest/gtest.h>

#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

const QDateTime kOpen(QDate(2024, 6, 1), QTime(12, 0));

Message roll(const QString& id, const QDateTime& at) {
    Message m;
    m.messageId = id;
    m.createdAt = at;
    m.diceRoll = DiceRoll{};
    return m;
}

TEST(LiveRollTrackerTest, RollsAlreadyThereAreSettledAndNewOnesTumbleUntilThrown) {
    async::FakeClock clock;
    clock.advance(kOpen.toMSecsSinceEpoch());
    LiveRollTracker rolls(&clock);
    const Message old = roll(u"a"_s, kOpen);
    rolls.observe({old});
    EXPECT_FALSE(rolls.shouldTumble(old, u"a"_s));

    const Message fresh = roll(u"b"_s, kOpen.addSecs(5));
    rolls.observe({old, fresh});
    EXPECT_TRUE(rolls.shouldTumble(fresh, u"b"_s));
    clock.advance(6'000);
    EXPECT_TRUE(rolls.shouldTumble(fresh, u"b"_s));  // a rebuild within 6 s
    clock.advance(1);
    EXPECT_FALSE(rolls.shouldTumble(fresh, u"b"_s));

    const Message another = roll(u"c"_s, kOpen.addSecs(20));
    rolls.observe({old, fresh, another});
    EXPECT_TRUE(rolls.shouldTumble(another, u"c"_s));
    rolls.thrown(u"c"_s);
    EXPECT_FALSE(rolls.shouldTumble(another, u"c"_s));

    Message plain = another;
    plain.diceRoll.reset();
    EXPECT_FALSE(rolls.shouldTumble(plain, u"d"_s));
}

TEST(LiveRollTrackerTest, ALateRollStaysSettledAndAnEmptyChatsFirstRollTumbles) {
    async::FakeClock clock;
    LiveRollTracker rolls(&clock);
    rolls.observe({});
    EXPECT_EQ(rolls.baseline(), 0);
    const Message newest = roll(u"n"_s, kOpen.addSecs(100));
    const Message late = roll(u"l"_s, kOpen.addSecs(60));  // 40 s older than the newest
    rolls.observe({late, newest});
    EXPECT_TRUE(rolls.shouldTumble(newest, u"n"_s));
    EXPECT_FALSE(rolls.shouldTumble(late, u"l"_s));
    clock.advance(1000);
    EXPECT_FALSE(rolls.shouldTumble(late, u"l"_s));
}

}  // namespace
}  // namespace zt
