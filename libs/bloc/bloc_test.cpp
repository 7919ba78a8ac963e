/*
 * Drives Bloc through its public calls on a fake clock, so each handler start, end and
 * cancellation can be checked to the millisecond. TestBloc registers handlers that write into a
 * trace owned by the test, while listeners collect the published states. A table gives the
 * expected trace and states per transformer, and the close and destroy tests reuse it. The
 * remaining tests cover distinct publication, error reporting, late emits, registration, nested
 * delivery and a long queue. Handlers that sleep go on only when a test advances the clock.
 */
#include "libs/bloc/bloc.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/async/sleep.h"

namespace zt::bloc {
namespace {

using async::FakeClock;
using async::testing::LogCapture;

// ms is how long the handler sleeps on the fake clock, so Work{1} added at t=0 wakes at t=100.
struct Work {
    int id = 0;
    qint64 ms = 100;
};
// The text "owner gone" makes the handler throw OwnerGone; other texts become the message of a
// runtime_error.
struct Fail {
    QString message;
};
struct Set {
    QString label;
};
struct Step {
    int id = 0;
};
// Part of TestEvent, but TestBloc registers no handler for it, so adding one takes the path for
// events without a handler.
struct Unhandled {};
using TestEvent = std::variant<Work, Fail, Set, Step, Unhandled>;

struct TestState {
    QString label;
    bool operator==(const TestState&) const = default;
};

// What the handlers did, and when (fake monotonic ms).
struct Trace {
    QString what;  // "start", "end" (emitted its last state) or "cancelled" (found its emitter done)
    int id;
    qint64 at;
    bool operator==(const Trace&) const = default;
};
// Lets a failed comparison print readable entries: start of id 1 at 0 ms shows as start1@0.
std::ostream& operator<<(std::ostream& os, const Trace& t) {
    return os << t.what.toStdString() << t.id << "@" << t.at;
}

// The handlers log into storage owned by the test and capture only pointers to it, so that they stay
// valid when a test destroys the Bloc while a handler is suspended.
class TestBloc : public Bloc<TestEvent, TestState> {
public:
    TestBloc(FakeClock& clock, std::vector<Trace>& trace, EventTransformer workTransformer)
        : Bloc(TestState{QStringLiteral("initial")}) {
        on<Work>(
            [clock = &clock, trace = &trace](const Work& work, Emitter& emit) -> QCoro::Task<> {
                trace->push_back({QStringLiteral("start"), work.id, clock->monotonicMs()});
                emit(TestState{QStringLiteral("s%1").arg(work.id)});
                co_await async::sleep(*clock, work.ms);
                // Cancellation does not cut the sleep short. The handler wakes at its planned time
                // and learns only here that its run is over, which is why cancelled entries carry
                // the wake-up time.
                if (emit.isDone()) {
                    trace->push_back({QStringLiteral("cancelled"), work.id, clock->monotonicMs()});
                    emit(TestState{QStringLiteral("ignored%1").arg(work.id)});  // must not be published
                    co_return;
                }
                trace->push_back({QStringLiteral("end"), work.id, clock->monotonicMs()});
                emit(TestState{QStringLiteral("e%1").arg(work.id)});
            },
            workTransformer);
        on<Fail>([clock = &clock](const Fail& fail, Emitter&) -> QCoro::Task<> {
            // Throwing after a suspension makes the failure surface from a resumed coroutine, when
            // add() has long returned.
            co_await async::sleep(*clock, 10);
            if (fail.message == QStringLiteral("owner gone")) {
                throw async::OwnerGone{};
            }
            throw std::runtime_error(fail.message.toStdString());
        });
        on<Set>([](const Set& set, Emitter& emit) { emit(TestState{set.label}); });
        // Only id 0 sleeps; other ids run through without suspending. One Step{0} therefore blocks
        // the sequential queue for 100 ms, and what piled up behind it then runs in one go.
        on<Step>(
            [clock = &clock, trace = &trace](const Step& step, Emitter& emit) -> QCoro::Task<> {
                if (step.id == 0) {
                    co_await async::sleep(*clock, 100);
                    if (emit.isDone()) {
                        co_return;
                    }
                }
                trace->push_back({QStringLiteral("step"), step.id, clock->monotonicMs()});
                emit(TestState{QStringLiteral("step%1").arg(step.id)});
            },
            sequential());
    }
};

QStringList labels(const std::vector<TestState>& states) {
    QStringList out;
    for (const auto& s : states) {
        out << s.label;
    }
    return out;
}

// One transformer with the results expected from two scenarios: trace and states belong to the run
// that finishes, closeTrace to the run closed halfway.
struct TransformerCase {
    const char* name;
    EventTransformer transformer;
    // Work 1 at t=0, Work 2 at t=10, Work 3 at t=20, each handler waiting 100 ms.
    std::vector<Trace> trace;
    QStringList states;
    // Work 1 and Work 2 at t=0, close() at t=50.
    std::vector<Trace> closeTrace;
};

// With sequential, Work 2 arrives at 10 but starts at 100, when Work 1 ends, and so ends at 200.
// With droppable, Works 2 and 3 arrive while Work 1 runs and leave no entry. With restartable,
// Works 1 and 2 still wake at 100 and 110, but as cancelled, so e3 is the only end state.
std::vector<TransformerCase> transformerCases() {
    const auto s = [](const char* what, int id, qint64 at) { return Trace{QString::fromUtf8(what), id, at}; };
    return {
        {"concurrent runs every handler side by side",
         EventTransformer::concurrent,
         {s("start", 1, 0), s("start", 2, 10), s("start", 3, 20), s("end", 1, 100), s("end", 2, 110),
          s("end", 3, 120)},
         {"s1", "s2", "s3", "e1", "e2", "e3"},
         {s("start", 1, 0), s("start", 2, 0), s("cancelled", 1, 100), s("cancelled", 2, 100)}},
        {"sequential runs one after another in arrival order",
         EventTransformer::sequential,
         {s("start", 1, 0), s("end", 1, 100), s("start", 2, 100), s("end", 2, 200), s("start", 3, 200),
          s("end", 3, 300)},
         {"s1", "e1", "s2", "e2", "s3", "e3"},
         {s("start", 1, 0), s("cancelled", 1, 100)}},
        {"droppable drops events while one runs",
         EventTransformer::droppable,
         {s("start", 1, 0), s("end", 1, 100)},
         {"s1", "e1"},
         {s("start", 1, 0), s("cancelled", 1, 100)}},
        {"restartable cancels the running handler and starts the new one",
         EventTransformer::restartable,
         {s("start", 1, 0), s("start", 2, 10), s("start", 3, 20), s("cancelled", 1, 100),
          s("cancelled", 2, 110), s("end", 3, 120)},
         {"s1", "s2", "s3", "e3"},
         {s("start", 1, 0), s("start", 2, 0), s("cancelled", 1, 100), s("cancelled", 2, 100)}},
    };
}

TEST(BlocTransformers, OrderingPerTransformer) {
    for (const auto& c : transformerCases()) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        std::vector<Trace> trace;
        std::vector<TestState> heard;
        TestBloc bloc(clock, trace, c.transformer);
        bloc.listen([&](const TestState& s) { heard.push_back(s); });

        bloc.add(Work{1});
        clock.advance(10);
        bloc.add(Work{2});
        clock.advance(10);
        bloc.add(Work{3});
        // Moves the time from 20 to 420, past the latest expected end, which is 300 for
        // sequential.
        clock.advance(400);

        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(labels(heard), c.states);
        EXPECT_EQ(bloc.state().label, c.states.last());
    }
}

// Both Works are added at t=0 and the Bloc closes at t=50, while the started handlers sleep. Those
// wake at 100 as cancelled. Under sequential, Work 2 is still queued at the close and must never
// start, so closeTrace has no entry for it.
TEST(BlocTransformers, CloseCancelsRunningHandlersAndDropsQueuedEvents) {
    for (const auto& c : transformerCases()) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        std::vector<Trace> trace;
        std::vector<TestState> heard;
        TestBloc bloc(clock, trace, c.transformer);
        QSignalSpy closedSpy(&bloc, &BlocBase::closed);
        bloc.add(Work{1});
        bloc.add(Work{2});
        clock.advance(50);
        const TestState before = bloc.state();

        // Listening starts only now, so the states published before the close stay out of heard
        // and it must remain empty.
        bloc.listen([&](const TestState& s) { heard.push_back(s); });
        bloc.close();
        // A second close() must change nothing; the spy below still counts one closed signal.
        bloc.close();
        EXPECT_TRUE(bloc.isClosed());
        EXPECT_EQ(closedSpy.count(), 1);
        bloc.add(Work{3});  // dropped
        bloc.add(Set{QStringLiteral("after close")});
        clock.advance(400);

        EXPECT_EQ(trace, c.closeTrace);
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(bloc.state(), before);
    }
}

// Only Work 1 leaves entries: its start at 0 and its cancellation at 100. Step 0 returns at its
// check without tracing, and Step 1 was queued behind it and never runs, so the trace has exactly
// two entries for each transformer.
TEST(BlocTransformers, DestroyingTheBlocCancelsItsSuspendedHandlers) {
    for (const auto& c : transformerCases()) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        std::vector<Trace> trace;
        auto bloc = std::make_unique<TestBloc>(clock, trace, c.transformer);
        bloc->add(Work{1});
        bloc->add(Step{0});
        bloc->add(Step{1});
        bloc.reset();
        clock.advance(400);  // the handlers resume into a destroyed Bloc and must stop at their check
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_EQ(trace[1], (Trace{QStringLiteral("cancelled"), 1, 100}));
    }
}

// The first label equals the initial state and is dropped, as is the second of each adjacent pair.
// The final "a" is published again because the comparison is with the current state only, not with
// earlier ones. Six events thus give three states.
TEST(Bloc, PublishesDistinctStatesOnly) {
    FakeClock clock;
    std::vector<Trace> trace;
    std::vector<TestState> heard;
    TestBloc bloc(clock, trace, concurrent());
    QSignalSpy changed(&bloc, &BlocBase::stateChanged);
    bloc.listen([&](const TestState& s) { heard.push_back(s); });
    for (const char* label : {"initial", "a", "a", "b", "b", "a"}) {
        bloc.add(Set{QString::fromUtf8(label)});  // synchronous handlers: done before add() returns
    }
    EXPECT_EQ(labels(heard), (QStringList{"a", "b", "a"}));
    EXPECT_EQ(changed.count(), 3);
}

// Both handlers throw at t=10, but only the runtime_error reaches the log and the observer.
// OwnerGone ends its handler without a report.
TEST(Bloc, FailingHandlerIsReportedAndTheBlocKeepsWorking) {
    struct Observer : BlocObserver {
        QStringList errors;
        void onError(const BlocBase&, const QString& error) override { errors << error; }
    } observer;
    BlocObserver::setCurrent(&observer);
    FakeClock clock;
    std::vector<Trace> trace;
    TestBloc bloc(clock, trace, concurrent());
    LogCapture log;
    bloc.add(Fail{QStringLiteral("quota exceeded")});
    bloc.add(Fail{QStringLiteral("owner gone")});
    clock.advance(10);
    // The observer is a local object, so it is removed before the test ends; otherwise later tests
    // would call through a dangling pointer.
    BlocObserver::setCurrent(nullptr);

    EXPECT_EQ(observer.errors, (QStringList{"a handler failed: quota exceeded"}));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quota exceeded")), 1);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("owner")), 0);
    bloc.add(Set{QStringLiteral("still fine")});
    EXPECT_EQ(bloc.state().label, QStringLiteral("still fine"));
}

// The handler has no suspension, so its run is finished when add() returns and the kept copy is
// already done.
TEST(Bloc, EmitAfterTheHandlerFinishedIsIgnoredWithAWarning) {
    struct Go {};
    using Events = std::variant<Go>;
    struct Keeper : Bloc<Events, TestState> {
        std::optional<Emitter> kept;
        Keeper() : Bloc(TestState{}) {
            on<Go>([this](const Go&, Emitter& emit) {
                // The copy shares the run record with the original emitter, which is how it
                // notices the end of the run.
                kept = emit;
                emit(TestState{QStringLiteral("inside")});
            });
        }
    } bloc;
    bloc.add(Go{});
    ASSERT_TRUE(bloc.kept);
    EXPECT_TRUE(bloc.kept->isDone());
    LogCapture log;
    (*bloc.kept)(TestState{QStringLiteral("late")});
    EXPECT_EQ(bloc.state().label, QStringLiteral("inside"));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("after its handler finished")), 1);
}

TEST(Bloc, UnhandledEventIsReportedAndDuplicateRegistrationThrows) {
    FakeClock clock;
    std::vector<Trace> trace;
    TestBloc bloc(clock, trace, concurrent());
    LogCapture log;
    EXPECT_NO_THROW(bloc.add(Unhandled{}));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("no handler")), 1);

    struct Twice : Bloc<std::variant<Set>, TestState> {
        Twice() : Bloc(TestState{}) {
            on<Set>([](const Set&, Emitter&) {});
            // A different transformer does not make this a separate registration; the event type
            // alone decides, so the constructor throws.
            on<Set>([](const Set&, Emitter&) {}, restartable());
        }
    };
    EXPECT_THROW(Twice{}, std::logic_error);
}

// The handler adds each event to the current state: 0 + 2 = 2, then 2 + 3 = 5.
TEST(Bloc, ASinglePlainEventTypeWorksWithoutAVariant) {
    struct Count : Bloc<int, int> {
        Count() : Bloc(0) {
            on<int>([this](const int& by, Emitter& emit) { emit(state() + by); });
        }
    } bloc;
    bloc.add(2);
    bloc.add(3);
    EXPECT_EQ(bloc.state(), 5);
}

// The first listener publishes "b" while the second has not yet heard "a". Delivering "b" at once
// would give the second listener "b" before "a"; queuing it keeps the order the same for both.
TEST(Bloc, ListenersHearEveryStateInOrderEvenWhenOneAddsAnEvent) {
    FakeClock clock;
    std::vector<Trace> trace;
    TestBloc bloc(clock, trace, concurrent());
    QStringList first, second;
    bloc.listen([&](const TestState& s) {
        first << s.label;
        if (s.label == QStringLiteral("a")) {
            bloc.add(Set{QStringLiteral("b")});  // publishes while "a" is still being delivered
        }
    });
    bloc.listen([&](const TestState& s) { second << s.label; });
    bloc.add(Set{QStringLiteral("a")});
    EXPECT_EQ(first, (QStringList{"a", "b"}));
    EXPECT_EQ(second, (QStringList{"a", "b"}));
    EXPECT_EQ(bloc.state().label, QStringLiteral("b"));
}

TEST(Bloc, ListenerFailuresContextsAndDestruction) {
    FakeClock clock;
    std::vector<Trace> trace;
    auto bloc = std::make_unique<TestBloc>(clock, trace, concurrent());
    LogCapture log;
    QStringList heard;
    auto context = std::make_unique<QObject>();
    // Registered first, so that the entries of the later listeners prove that delivery goes on
    // after a throw.
    bloc->listen([](const TestState&) { throw std::runtime_error("listener broke"); });
    bloc->listen(context.get(), [&](const TestState& s) { heard << QStringLiteral("ctx:") + s.label; });
    bloc->listen([&](const TestState& s) {
        heard << s.label;
        if (s.label == QStringLiteral("destroy")) {
            // Runs inside the Bloc's own delivery loop, with add() still on the stack, so the code
            // after the delivery must not touch the destroyed holder.
            bloc.reset();  // a listener may destroy the holder
        }
    });

    bloc->add(Set{QStringLiteral("a")});
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("a listener failed: listener broke")), 1);
    // Destroying the context ends its connection, so "b" and "destroy" show up without a ctx:
    // entry.
    context.reset();
    bloc->add(Set{QStringLiteral("b")});
    bloc->add(Set{QStringLiteral("destroy")});
    EXPECT_EQ(bloc, nullptr);
    EXPECT_EQ(heard, (QStringList{"ctx:a", "a", "b", "destroy"}));
}

// Draining by one nested call per event would go 20000 levels deep, so the length also guards
// against recursion in the queue.
TEST(Bloc, LongSequentialQueueDrainsInOrder) {
    FakeClock clock;
    std::vector<Trace> trace;
    TestBloc bloc(clock, trace, concurrent());
    constexpr int kQueued = 20000;
    bloc.add(Step{0});  // waits 100 ms; the rest queue behind it and then run synchronously one by one
    for (int i = 1; i <= kQueued; ++i) {
        bloc.add(Step{i});
    }
    // Step 0 records its entry only after its sleep, and the others wait for it, so nothing is
    // traced yet.
    EXPECT_EQ(trace.size(), 0u);
    clock.advance(100);
    ASSERT_EQ(trace.size(), static_cast<size_t>(kQueued + 1));
    for (int i = 0; i <= kQueued; ++i) {
        // An assert rather than an expect, so a wrong order stops at the first mismatch instead of
        // printing thousands.
        ASSERT_EQ(trace[i].id, i);
    }
    EXPECT_EQ(bloc.state().label, QStringLiteral("step%1").arg(kQueued));
}

}  // namespace
}  // namespace zt::bloc
