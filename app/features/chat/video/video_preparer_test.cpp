// The video preparer over a fake backend: the step fit, the 121 s limit before and after compressing,
// the 50 s rule for the top step, the 50 MiB limit per step, refusals worked out by the HEVC rule
// (bounded to 10 s), files sent as they are, and cancelling during and between steps.

#include "features/chat/video/video_preparer.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

// Runs a VideoPreparer against a backend that reads no media: FakeBackend answers from public
// fields and logs the names of its calls. A Fixture builds the preparer, hands it the fake and
// keeps a raw pointer for steering it, so a test sets the fields first, then runs, then reads the
// log. Each Fixture run goes through the free prepare(), which turns a result or a thrown failure
// into a plain Outcome to compare. The hanging HEVC case builds its own preparer, as it needs a
// test that does not answer and a clock moved by hand.
constexpr qint64 kLimit = 52428800;

// None of the overrides waits for anything, so a step runs from its log entry to its result in one
// go. A cancel can therefore land inside a step only through duringCompress.
class FakeBackend final : public VideoBackend {
public:
    // In microseconds, while the durations in CompressedClip are in milliseconds. The default of
    // 10 s is short enough for the ladder to start at p720.
    std::optional<qint64> lengthUs = 10'000'000;
    bool can = true;
    // Holds three cases: a step with no entry gives a small default clip of 1000 bytes and no
    // length, an entry of nullopt gives no clip, and any other entry is returned as the step's
    // result.
    std::map<VideoStep, std::optional<CompressedClip>> steps;
    std::optional<CompressedClip> asIs;
    std::optional<QString> posterPath = QStringLiteral("/tmp/poster.jpg");
    std::optional<QSize> posterSize = QSize(640, 360);
    std::function<void(VideoStep)> duringCompress;
    QStringList calls;

    QCoro::Task<std::optional<qint64>> lengthOf(QString) override {
        calls << QStringLiteral("lengthOf");
        co_return lengthUs;
    }
    QCoro::Task<bool> canCompress(QString) override {
        calls << QStringLiteral("canCompress");
        co_return can;
    }
    QCoro::Task<std::optional<CompressedClip>> compress(QString, VideoStep step,
                                                        VideoProgress progress) override {
        // Logs the step's own name instead of "compress", so a test can tell which rungs of the
        // ladder ran.
        calls << videoStepName(step);
        if (progress) {
            progress(0.0);
            progress(1.0);
        }
        // Called after the progress reports and before the result is looked up, so whatever the
        // hook does happens while the step is still running.
        if (duringCompress) {
            duringCompress(step);
        }
        const auto it = steps.find(step);
        co_return it == steps.end()
            ? std::optional<CompressedClip>(CompressedClip{QStringLiteral("/tmp/out.mp4"), 1000, {}})
            : it->second;
    }
    QCoro::Task<std::optional<CompressedClip>> sendableAsIs(QString path) override {
        calls << QStringLiteral("asIs");
        // The fake hands back the path it was given, as an unchanged file would, so tests may
        // leave the path of asIs empty.
        if (asIs) {
            asIs->path = path;
        }
        co_return asIs;
    }
    QCoro::Task<std::optional<QString>> poster(QString) override {
        calls << QStringLiteral("poster");
        co_return posterPath;
    }
    // The one override that leaves no entry in calls.
    QCoro::Task<std::optional<QSize>> imageSize(QString) override { co_return posterSize; }
    QCoro::Task<void> cancel() override {
        calls << QStringLiteral("cancel");
        co_return;
    }
    QCoro::Task<void> clean() override {
        calls << QStringLiteral("clean");
        co_return;
    }
};

// After prepare() returns, exactly one of the two is set.
struct Outcome {
    std::optional<PreparedVideo> video;
    std::optional<VideoFailure> failure;
};

// Waits for the coroutine to end and catches only VideoPrepareException; anything else passes
// through and fails the test. Fractions are dropped when progress is null.
Outcome prepare(VideoPreparer& preparer, QList<double>* progress = nullptr) {
    Outcome run;
    try {
        run.video = await(preparer.prepare(QStringLiteral("/tmp/in.mov"), [progress](double f) {
            if (progress) {
                *progress << f;
            }
        }));
    } catch (const VideoPrepareException& e) {
        run.failure = e.failure();
    }
    return run;
}

// The HEVC lambda captures this, so a Fixture must stay where it was built for as long as its
// preparer can run. The backend pointer is valid only while the preparer, which owns the fake, is
// alive.
struct Fixture {
    FakeBackend* backend;
    std::unique_ptr<VideoPreparer> preparer;
    bool hevc = false;
    int hevcAsks = 0;

    explicit Fixture(VideoHost host = VideoHost::windows, async::Clock* clock = nullptr) {
        auto owned = std::make_unique<FakeBackend>();
        // Taken before the move below, after which owned is empty.
        backend = owned.get();
        preparer = std::make_unique<VideoPreparer>(
            std::move(owned), kLimit, std::chrono::seconds(120),
            [this](QString) -> QCoro::Task<bool> {
                // Counted before answering, so hevcAsks also shows when the preparer refused
                // without asking at all.
                ++hevcAsks;
                co_return hevc;
            },
            host, clock);
    }
    Outcome run(QList<double>* progress = nullptr) { return prepare(*preparer, progress); }
};

TEST(VideoFitTest, ScalesDownToTheStepKeepingShapeAndEvenSides) {
    struct Case {
        int w, h;
        VideoStep step;
        QSize expected;
    };
    // At p480, 1920x1080 shrinks by 480/1080, which makes the width 853.3 and, as an even number,
    // 854. The square is held by the short side of 720, 640x360 is not scaled up, and 1x1 is
    // raised to the minimum of 2x2.
    const Case cases[] = {
        {1920, 1080, VideoStep::p480, {854, 480}}, {1080, 1920, VideoStep::p720, {720, 1280}},
        {640, 360, VideoStep::p720, {640, 360}},   {1, 1, VideoStep::p720, {2, 2}},
        {3840, 2160, VideoStep::p540, {960, 540}}, {1000, 1000, VideoStep::p720, {720, 720}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(videoFitFor(c.w, c.h, c.step), c.expected) << c.w << "x" << c.h;
    }
}

TEST(VideoPreparerTest, TheLengthLimitHasOneSecondOfGraceBeforeCompressing) {
    struct Case {
        qint64 us;
        bool accepted;
    };
    // The 121.5 s case guards against cutting the length to whole seconds before comparing: it
    // would become 121 and pass.
    for (const Case c : {Case{120'000'000, true}, Case{121'000'000, true}, Case{121'500'000, false}}) {
        Fixture f;
        f.backend->lengthUs = c.us;
        const Outcome run = f.run();
        EXPECT_EQ(run.video.has_value(), c.accepted) << c.us;
        if (!c.accepted) {
            EXPECT_EQ(run.failure, VideoFailure::tooLong);
            // The exact list proves that the refusal comes before the backend is even asked
            // whether it can compress.
            EXPECT_EQ(f.backend->calls, QStringList{QStringLiteral("lengthOf")});
        }
    }
}

TEST(VideoPreparerTest, AClipOfUnknownLengthIsCheckedAgainAfterCompressing) {
    Fixture f;
    // With no length the first check has nothing to measure. The top step is still tried: were it
    // skipped, the default p540 clip, which has no length, would be accepted and the first run
    // would not fail.
    f.backend->lengthUs.reset();
    // One millisecond above the limit of 121'000, which itself passes in the second run.
    f.backend->steps[VideoStep::p720] = CompressedClip{QStringLiteral("/tmp/o.mp4"), 10, 121'001};
    EXPECT_EQ(f.run().failure, VideoFailure::tooLong);
    Fixture g;
    g.backend->lengthUs.reset();
    g.backend->steps[VideoStep::p720] = CompressedClip{QStringLiteral("/tmp/o.mp4"), 10, 121'000};
    EXPECT_EQ(g.run().video->durationMs, 121'000);
}

TEST(VideoPreparerTest, TheTopStepIsLeftOutAbove50Seconds) {
    // Exactly 50 s still gets the top step; the rule leaves it out only above that.
    Fixture at50;
    at50.backend->lengthUs = 50'000'000;
    at50.run();
    EXPECT_TRUE(at50.backend->calls.contains(QStringLiteral("p720")));
    Fixture at51;
    at51.backend->lengthUs = 51'000'000;
    const Outcome run = at51.run();
    EXPECT_FALSE(at51.backend->calls.contains(QStringLiteral("p720")));
    EXPECT_TRUE(at51.backend->calls.contains(QStringLiteral("p540")));
    // The default clip carries no length, so this one comes from the source: 51'000'000
    // microseconds become 51'000 ms.
    EXPECT_EQ(run.video->durationMs, 51'000);
}

TEST(VideoPreparerTest, EachStepMustFitTheSizeLimit) {
    Fixture f;
    // The limit is inclusive: one byte over sends the preparer on to p540, whose clip of exactly
    // kLimit bytes is taken.
    f.backend->steps[VideoStep::p720] = CompressedClip{QStringLiteral("/tmp/720.mp4"), kLimit + 1, 10'000};
    f.backend->steps[VideoStep::p540] = CompressedClip{QStringLiteral("/tmp/540.mp4"), kLimit, 10'000};
    QList<double> progress;
    const Outcome run = f.run(&progress);
    ASSERT_TRUE(run.video);
    EXPECT_EQ(run.video->file, QStringLiteral("/tmp/540.mp4"));
    EXPECT_EQ(run.video->sizeBytes, kLimit);
    EXPECT_EQ(run.video->posterWidth, 640);
    // Progress starts again from 0 for each step tried.
    EXPECT_EQ(progress, (QList<double>{0, 1, 0, 1}));

    Fixture tooBig;
    // With each rung one byte over, the ladder runs out, and only then is the video refused as too
    // large.
    for (VideoStep s : {VideoStep::p720, VideoStep::p540, VideoStep::p480}) {
        tooBig.backend->steps[s] = CompressedClip{QStringLiteral("/tmp/x.mp4"), kLimit + 1, {}};
    }
    EXPECT_EQ(tooBig.run().failure, VideoFailure::tooLarge);
}

TEST(VideoPreparerTest, AStepWithoutAClipFailsByTheHevcRule) {
    struct Case {
        VideoHost host;
        bool hevc;
        VideoFailure expected;
        int asks;
    };
    const Case cases[] = {
        {VideoHost::windows, false, VideoFailure::failed, 1},
        {VideoHost::windows, true, VideoFailure::hevc, 1},
        {VideoHost::computer, true, VideoFailure::hevc, 1},
        {VideoHost::phoneOrMac, true, VideoFailure::failed, 0},
    };
    for (const Case& c : cases) {
        Fixture f(c.host);
        f.hevc = c.hevc;
        // A missing clip ends the ladder at once, unlike one that is too big. If the preparer went
        // on, the default p540 clip would succeed and there would be no failure to compare.
        f.backend->steps[VideoStep::p720] = std::nullopt;
        EXPECT_EQ(f.run().failure, c.expected) << int(c.host) << c.hevc;
        // On phoneOrMac the answer could not change the refusal, so the HEVC test must not be run
        // at all.
        EXPECT_EQ(f.hevcAsks, c.asks);
    }
}

TEST(VideoPreparerTest, WithoutCompressionAnMp4GoesAsItIs) {
    for (const bool sound : {true, false}) {
        Fixture f;
        f.backend->can = false;
        // When the backend gives a length it wins (9'000 ms); otherwise the source's 10 s is used,
        // giving 10'000.
        f.backend->asIs = CompressedClip{{}, 2000, sound ? std::optional<qint64>(9'000) : std::nullopt};
        QList<double> progress;
        const Outcome run = f.run(&progress);
        ASSERT_TRUE(run.video) << sound;
        EXPECT_EQ(run.video->file, QStringLiteral("/tmp/in.mov"));
        EXPECT_EQ(run.video->durationMs, sound ? 9'000 : 10'000);
        // Nothing is compressed, so there is a single report, of completion.
        EXPECT_EQ(progress, QList<double>{1.0});
    }
    Fixture large;
    large.backend->can = false;
    large.backend->asIs = CompressedClip{{}, kLimit + 1, {}};
    EXPECT_EQ(large.run().failure, VideoFailure::tooLarge);
}

TEST(VideoPreparerTest, AnUnreadableFileThatCannotBeCompressedFailsByTheHevcRule) {
    struct Case {
        std::optional<qint64> length;
        bool hevc;
        VideoFailure expected;
    };
    // The HEVC test matters here only when the length could not be read: the last case is HEVC
    // too, but its 5 s were readable, so it keeps the general refusal.
    const Case cases[] = {
        {std::nullopt, true, VideoFailure::hevc},
        {std::nullopt, false, VideoFailure::cantCompressHere},
        {5'000'000, true, VideoFailure::cantCompressHere},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.backend->can = false;
        f.backend->lengthUs = c.length;
        f.hevc = c.hevc;
        EXPECT_EQ(f.run().failure, c.expected);
    }
}

TEST(VideoPreparerTest, AHangingHevcTestCountsAsNotHevcAfterTenSeconds) {
    async::FakeClock clock;
    async::Completer<bool> never;
    auto owned = std::make_unique<FakeBackend>();
    owned->can = false;
    owned->lengthUs.reset();
    VideoPreparer preparer(
        std::move(owned), kLimit, std::chrono::seconds(120),
        [&never](QString) -> QCoro::Task<bool> { co_return co_await never.result(); }, VideoHost::windows,
        &clock);
    std::optional<VideoFailure> failure;
    // Detached, because waiting here would block the test while the preparer waits on a clock that
    // only the test can move. The references are passed as parameters and not captured: the
    // coroutine's frame keeps parameters, while the lambda object itself is gone after this
    // statement.
    async::detach(
        [](VideoPreparer& p, std::optional<VideoFailure>& out) -> QCoro::Task<> {
            try {
                co_await p.prepare(QStringLiteral("/tmp/in.mov"), {});
            } catch (const VideoPrepareException& e) {
                out = e.failure();
            }
        }(preparer, failure),
        QStringLiteral("test"));
    // Lets the preparer reach its bounded wait before the clock moves, so the 10 s are counted
    // from zero.
    QCoreApplication::processEvents();
    // One millisecond short of the bound, so the next advance of 1 hits it exactly.
    clock.advance(9'999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(failure);
    clock.advance(1);
    ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, VideoFailure::cantCompressHere);
    // Releases whatever still waits on the completer while the preparer is alive. The late answer
    // of true comes after the failure was settled.
    never.complete(true);
}

TEST(VideoPreparerTest, CancellingStopsDuringOrBetweenSteps) {
    // During: the running step ends without a clip.
    Fixture during;
    during.backend->steps[VideoStep::p720] = std::nullopt;
    during.backend->duringCompress = [&](VideoStep) {
        async::detach(during.preparer->cancel(), QStringLiteral("t"));
    };
    // The step returns no clip, which would otherwise go to the HEVC rule; a cancel takes
    // precedence, so that test is not asked.
    EXPECT_EQ(during.run().failure, VideoFailure::cancelled);
    EXPECT_TRUE(during.backend->calls.contains(QStringLiteral("cancel")));
    EXPECT_EQ(during.hevcAsks, 0);

    // Between: a too-big step, then the cancel, and the next step never starts.
    Fixture between;
    // Too big, so without the cancel the preparer would go on to p540 and succeed with the default
    // clip.
    between.backend->steps[VideoStep::p720] = CompressedClip{QStringLiteral("/tmp/x.mp4"), kLimit + 1, {}};
    between.backend->duringCompress = [&](VideoStep) {
        async::detach(between.preparer->cancel(), QStringLiteral("t"));
    };
    EXPECT_EQ(between.run().failure, VideoFailure::cancelled);
    EXPECT_FALSE(between.backend->calls.contains(QStringLiteral("p540")));
    EXPECT_FALSE(between.backend->calls.contains(QStringLiteral("poster")));
}

TEST(VideoPreparerTest, ExceptionTextAndHostsNameTheFailure) {
    EXPECT_STREQ(VideoPrepareException(VideoFailure::tooLong).what(),
                 "VideoPrepareException(VideoFailure.tooLong)");
#ifdef Q_OS_WIN
    EXPECT_EQ(currentVideoHost(), VideoHost::windows);
#else
    EXPECT_EQ(currentVideoHost(), VideoHost::computer);
#endif
}

}  // namespace
}  // namespace zt
