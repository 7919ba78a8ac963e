/*
 * Exercises Cubit through a small draft holder whose send() suspends on a fake clock. The tests
 * follow a state from emit() to the listeners, signals and observer, then close or destroy the
 * holder in the middle of a send. The life token taken before the suspension decides whether the
 * resumed coroutine may still touch the holder.
 */
#include "libs/bloc/cubit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"

namespace zt::bloc {
namespace {

using async::FakeClock;

struct DraftState {
    QString text;
    bool sending = false;
    bool operator==(const DraftState&) const = default;
    DraftState withText(QString t) const { return DraftState{std::move(t), sending}; }
    DraftState withSending(bool s) const { return DraftState{text, s}; }
};

class DraftCubit : public Cubit<DraftState> {
public:
    explicit DraftCubit(FakeClock& clock) : Cubit(DraftState{}), clock_(clock) {}

    void setText(QString text) { emit(state().withText(std::move(text))); }

    // Marks sending, waits for the (fake) network, clears the draft.
    QCoro::Task<> send(bool& stoppedEarly) {
        // Taken before the suspension, because after it the cubit may be gone. The check below
        // then uses only the token and the caller's flag, not a member.
        auto alive = lifeToken();
        emit(state().withSending(true));
        co_await async::sleep(clock_, 500);
        if (!alive) {
            stoppedEarly = true;
            co_return;
        }
        // Resets the text and the sending flag in one emit, so listeners see no state between the
        // two.
        emit(DraftState{});
    }

private:
    FakeClock& clock_;
};

TEST(Cubit, EmitsDistinctStatesToListeners) {
    FakeClock clock;
    DraftCubit cubit(clock);
    QStringList heard;
    cubit.listen([&](const DraftState& s) { heard << s.text; });
    cubit.setText(QStringLiteral("hi"));
    cubit.setText(QStringLiteral("hi"));
    cubit.setText(QStringLiteral("hi there"));
    EXPECT_EQ(heard, (QStringList{"hi", "hi there"}));
    EXPECT_EQ(cubit.state().text, QStringLiteral("hi there"));

    bool stopped = false;
    // Runs up to its sleep before returning, so the sending flag can be checked at once.
    cubit.send(stopped);
    EXPECT_TRUE(cubit.state().sending);
    clock.advance(500);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(cubit.state(), DraftState{});
}

// Two states come before the close: the text "draft", then the same text with sending set. The
// later setText() is ignored and the send stops at its guard, so the counts stay at two and the
// sending flag stays true.
TEST(Cubit, NothingIsPublishedAfterClose) {
    struct Observer : BlocObserver {
        int changes = 0;
        int closes = 0;
        void onChange(const BlocBase&) override { ++changes; }
        void onClose(const BlocBase&) override { ++closes; }
    } observer;
    BlocObserver::setCurrent(&observer);

    FakeClock clock;
    DraftCubit cubit(clock);
    QSignalSpy closed(&cubit, &BlocBase::closed);
    QSignalSpy changed(&cubit, &BlocBase::stateChanged);
    cubit.setText(QStringLiteral("draft"));
    bool stopped = false;
    cubit.send(stopped);
    EXPECT_TRUE(cubit.lifeToken());
    cubit.close();
    cubit.close();
    EXPECT_TRUE(cubit.isClosed());
    EXPECT_FALSE(cubit.lifeToken());
    cubit.setText(QStringLiteral("ignored"));
    clock.advance(500);
    BlocObserver::setCurrent(nullptr);

    EXPECT_TRUE(stopped);
    EXPECT_EQ(cubit.state(), (DraftState{QStringLiteral("draft"), true}));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(observer.changes, 2);
    EXPECT_EQ(observer.closes, 1);
}

TEST(Cubit, AsyncMethodOutlivingItsCubitStopsAtItsGuard) {
    FakeClock clock;
    auto cubit = std::make_unique<DraftCubit>(clock);
    cubit->setObjectName(QStringLiteral("DraftCubit"));
    EXPECT_EQ(cubit->name(), QStringLiteral("DraftCubit"));
    bool stopped = false;
    cubit->send(stopped);
    // The send still has its 500 ms to wait. The flag it writes belongs to the test, so it is
    // valid after the cubit is gone.
    cubit.reset();
    clock.advance(500);
    EXPECT_TRUE(stopped);
}

TEST(Cubit, NameFallsBackToTheClassName) {
    FakeClock clock;
    DraftCubit cubit(clock);
    // Tests for a part of the name, since the demangled one also carries the namespaces.
    EXPECT_TRUE(cubit.name().contains(QStringLiteral("DraftCubit"))) << cubit.name().toStdString();
}

}  // namespace
}  // namespace zt::bloc
