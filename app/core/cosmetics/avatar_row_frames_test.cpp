// Moving avatar decorations in painted rows: every border and effect gives the same pixels whether the
// next frame is drawn ahead on a worker or on the UI thread, over light and dark rows, at two sizes
// and over several clock steps; rows of one decoration share one frame per step; a jump of the clock,
// a missing sprite and the painters a worker must not use fall back to the UI thread. Rows that bake
// their first stills show the plain avatar while the one bake is out, then exactly what the UI thread
// draws (the bake making the sprites it needs), and moving, the still until the first frame, drawn
// ahead, is there.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_frames_test_support.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/fake_clock.h"

namespace zt::cosmetics {
namespace {

using namespace Qt::StringLiterals;

using namespace avatar_frames_test;

class AvatarRowFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ahead::setEnabled(true);
        FrameStamps::clear();
        SharedAvatarArts::clear();
        root.resize(400, 400);
    }
    void TearDown() override {
        ahead::setEnabled(true);
        FrameStamps::clear();
        SharedAvatarArts::clear();
    }

    CosmeticClock& clockOf() { return scope->shared().clock(); }

    AvatarDecoration::RowDecoration rowOf(const Worn& w, double radius, double ratio = 1) {
        AvatarDecoration::RowDecoration d;
        d.radius = radius;
        d.borderId = w.border;
        d.effectId = w.effect;
        d.animate = true;
        d.stillAsPicture = true;
        d.scope = scope;
        d.pixelRatio = ratio;
        return d;
    }

    // One row at a fractional place over `background`, the avatar a flat disc.
    QImage paintRow(const AvatarDecoration::RowDecoration& d, const QColor& background) {
        const double r = d.radius;
        const int side = int(2 * r + 2 * AvatarArt::reachBeyond(r)) + 24;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double at = AvatarArt::reachBeyond(r) + 10.5;
        AvatarDecoration::paintInRow(painter, QRectF(at, at + 0.25, 2 * r, 2 * r), d, [r](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 120, 60));
            p.drawEllipse(QRectF(0, 0, 2 * r, 2 * r));
        });
        return image;
    }

    // The rows of `steps` clock steps from `start`, light and dark, once every sprite of the first
    // frame has arrived.
    std::vector<QImage> run(const AvatarDecoration::RowDecoration& d, double start, int steps) {
        FrameStamps::clear();
        clockOf().setSeconds(start - 2 * kStep);
        for (int i = 0; i < 3; ++i) {
            paintRow(d, kDark);
            drain();
        }
        clockOf().setSeconds(start - kStep);
        paintRow(d, kDark);
        std::vector<QImage> images;
        for (int k = 0; k < steps; ++k) {
            clockOf().setSeconds(start + k * kStep);
            images.push_back(paintRow(d, kLight));
            images.push_back(paintRow(d, kDark));
        }
        FrameStamps::clear();
        return images;
    }

    QWidget root;
    async::FakeClock clock;
    CosmeticClockScope* scope = new CosmeticClockScope(&root, 30, clock);
};

TEST_F(AvatarRowFramesTest, EveryDecorationDrawsTheSamePixelsAheadAsOnTheUiThread) {
    int ahead = 0;
    int cases = 0;
    for (const Worn& worn : everyDecoration()) {
        for (const double radius : {24.0, 54.0}) {
            const AvatarDecoration::RowDecoration d = rowOf(worn, radius);
            ahead::setEnabled(false);
            const std::vector<QImage> alone = run(d, 3.1, 4);
            ahead::setEnabled(true);
            const qint64 taken = FrameStamps::takenAhead();
            const std::vector<QImage> drawnAhead = run(d, 3.1, 4);
            ++cases;
            ahead += FrameStamps::takenAhead() > taken ? 1 : 0;
            for (size_t i = 0; i < alone.size(); ++i) {
                EXPECT_EQ(maxDifference(drawnAhead[i], alone[i]), 0)
                    << nameOf(worn).toStdString() << " at r " << radius << ", step " << i / 2
                    << (i % 2 == 0 ? " light" : " dark");
            }
        }
    }
    // The painters a worker must not use are few: the rest were taken from ahead.
    EXPECT_GT(ahead, cases * 3 / 4) << ahead << " of " << cases;
}

// At each clock step a row repaints only where the frame it is about to show differs from the one it
// shows (`stepRectInRow`): that part painted over the row as it was gives what a whole paint gives,
// for every decoration, at a fractional place and at device pixel ratios 1, 1.25 and 2; and where
// only part of a decoration moves, most steps repaint less than its square.
TEST_F(AvatarRowFramesTest, AStepRepaintsOnlyWhereTheDecorationsFrameChanges) {
    const double r = 24;
    const int side = int(2 * r + 2 * AvatarArt::reachBeyond(r)) + 24;
    const double at = AvatarArt::reachBeyond(r) + 10.5;
    const QRectF box(at, at + 0.25, 2 * r, 2 * r);
    const double square = 2 * decorationHalf(r);
    // The row over `image` (of this ratio), within `clip` when one is given.
    const auto paint = [&](QImage& image, const AvatarDecoration::RowDecoration& d,
                           const std::optional<QRectF>& clip) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (clip) {
            painter.setClipRect(*clip);
        }
        painter.fillRect(QRectF(0, 0, side, side), kDark);
        AvatarDecoration::paintInRow(painter, box, d, [r](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 120, 60));
            p.drawEllipse(QRectF(0, 0, 2 * r, 2 * r));
        });
    };
    int partial = 0;
    int steps = 0;
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const Worn& worn : everyDecoration()) {
            SCOPED_TRACE(nameOf(worn).toStdString() + " at ratio " + std::to_string(ratio));
            const AvatarDecoration::RowDecoration d = rowOf(worn, r, ratio);
            const auto blank = [&] {
                QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(0);
                return image;
            };
            FrameStamps::clear();
            clockOf().setSeconds(4 - 2 * kStep);
            QImage screen = blank();
            for (int i = 0; i < 3; ++i) {
                paint(screen, d, std::nullopt);
                drain();
            }
            for (int k = -1; k < 8; ++k) {
                const double t = 4 + k * kStep;
                clockOf().setSeconds(t);
                const std::optional<QRectF> moves = AvatarDecoration::stepRectInRow(box, d, t);
                if (moves) {
                    EXPECT_LE(moves->width(), square + 2);
                    paint(screen, d, moves);
                    partial += moves->width() * moves->height() < square * square * 0.75 ? 1 : 0;
                } else {
                    paint(screen, d, std::nullopt);
                }
                QImage whole = blank();
                paint(whole, d, std::nullopt);
                ASSERT_EQ(maxDifference(screen, whole), 0) << "the step to " << t;
                ++steps;
            }
        }
    }
    EXPECT_GT(partial, steps / 2) << "steps repainted the whole square";
    FrameStamps::clear();
}

TEST_F(AvatarRowFramesTest, RowsOfOneDecorationShareOneFramePerStepTakenFromAhead) {
    const AvatarDecoration::RowDecoration d = rowOf({u"border.neon"_s, u"avatar.sparkle"_s}, 24);
    clockOf().setSeconds(1);
    paintRow(d, kDark);
    drain();
    clockOf().setSeconds(1 + kStep);
    paintRow(d, kDark);
    const qint64 renders = FrameStamps::renders();
    const qint64 taken = FrameStamps::takenAhead();
    for (int k = 2; k < 6; ++k) {
        clockOf().setSeconds(1 + k * kStep);
        for (int row = 0; row < 3; ++row) {
            paintRow(d, row % 2 == 0 ? kLight : kDark);
        }
    }
    EXPECT_EQ(FrameStamps::count(), 1);
    EXPECT_EQ(FrameStamps::takenAhead() - taken, 4);
    EXPECT_EQ(FrameStamps::renders(), renders);

    // Another size is another decoration; drawing ahead off draws every frame here.
    paintRow(rowOf({u"border.neon"_s, u"avatar.sparkle"_s}, 54), kDark);
    EXPECT_EQ(FrameStamps::count(), 2);
    ahead::setEnabled(false);
    for (int k = 6; k < 9; ++k) {
        clockOf().setSeconds(1 + k * kStep);
        paintRow(d, kDark);
    }
    EXPECT_EQ(FrameStamps::takenAhead() - taken, 5);  // the one already out when it was turned off
    EXPECT_EQ(FrameStamps::renders(), renders + 3);   // one at 54, two after that
}

TEST_F(AvatarRowFramesTest, AFrameDrawnAheadForAStepTheClockSkippedShowsUpToThreeStepsLate) {
    const AvatarDecoration::RowDecoration d = rowOf({u"border.neon"_s, u"avatar.sparkle"_s}, 24);
    // The rows painted at 1 with the frame of the step after out; then the clock comes `skipped`
    // steps past that step, and the frames drawn here for that paint are counted in `renders`.
    auto afterSkipping = [&](int skipped, qint64* renders) {
        FrameStamps::clear();
        clockOf().setSeconds(1 - 2 * kStep);
        for (int i = 0; i < 3; ++i) {
            paintRow(d, kDark);
            drain();
        }
        clockOf().setSeconds(1 - kStep);
        paintRow(d, kDark);
        clockOf().setSeconds(1);
        paintRow(d, kDark);
        clockOf().setSeconds(1 + (1 + skipped) * kStep);
        const qint64 before = FrameStamps::renders();
        QImage image = paintRow(d, kDark);
        *renders = FrameStamps::renders() - before;
        return image;
    };
    ahead::setEnabled(false);
    clockOf().setSeconds(1 + kStep);
    const QImage madeFor = paintRow(d, kDark);
    ahead::setEnabled(true);
    struct Case {
        int skipped;
        bool shown;  // the frame made for the step after 1, else one drawn here for the time painted
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{4, false}}) {
        SCOPED_TRACE(c.skipped);
        qint64 renders = 0;
        const QImage image = afterSkipping(c.skipped, &renders);
        EXPECT_EQ(renders, c.shown ? 0 : 1);
        EXPECT_EQ(maxDifference(image, madeFor) == 0, c.shown);
    }
}

TEST_F(AvatarRowFramesTest, AJumpOfTheClockDrawsOnTheUiThreadAndDroppedSpritesStayRight) {
    // The frost border draws its crystals from sprites.
    const AvatarDecoration::RowDecoration d = rowOf({u"border.frost"_s, std::nullopt}, 24);
    auto frames = [&](bool drawAhead, bool dropSprites) {
        ahead::setEnabled(drawAhead);
        FrameStamps::clear();
        clockOf().setSeconds(2);
        paintRow(d, kDark);
        drain();
        clockOf().setSeconds(2 + kStep);
        paintRow(d, kDark);
        if (dropSprites) {
            // What the frame out on a worker read is gone with the frames.
            ShaderImages::instance().clear();
            FrameStamps::clear();
        }
        std::vector<QImage> images;
        for (const double t : {2 + 2 * kStep, 2 + 3 * kStep, 9.0, 9 + kStep, 9 + 2 * kStep}) {
            clockOf().setSeconds(t);
            images.push_back(paintRow(d, kLight));
        }
        drain();
        return images;
    };
    const std::vector<QImage> jumpedAlone = frames(false, false);
    const qint64 taken = FrameStamps::takenAhead();
    const qint64 renders = FrameStamps::renders();
    EXPECT_EQ(frames(true, false), jumpedAlone);
    // Drawn here: the first frame and the jump; taken: every step after them (the clock's next time
    // after a jump, or before its first step, is a whole step of the scope's timer on).
    EXPECT_EQ(FrameStamps::takenAhead() - taken, 5);
    EXPECT_EQ(FrameStamps::renders() - renders, 2);

    // The sprites dropped while frames are out: what is drawn ahead without them is the UI thread's.
    EXPECT_EQ(frames(true, true), frames(false, true));
}

// The still bakes handed over, run when the test says.
struct HeldStillBakes {
    std::vector<std::pair<DecorationStillBakes::Work, DecorationStillBakes::Deliver>> held;
    HeldStillBakes() {
        DecorationStillBakes::setExecutor([this](DecorationStillBakes::Work work, DecorationStillBakes::Deliver deliver) {
            held.emplace_back(std::move(work), std::move(deliver));
        });
    }
    ~HeldStillBakes() { DecorationStillBakes::setExecutor(nullptr); }
    HeldStillBakes(const HeldStillBakes&) = delete;
    HeldStillBakes& operator=(const HeldStillBakes&) = delete;
    void runAll() {
        for (auto& [work, deliver] : std::exchange(held, {})) {
            deliver(work());
        }
    }
};

TEST_F(AvatarRowFramesTest, AFirstStillBakedOffTheUiThreadShowsWhatTheUiThreadDraws) {
    int baked = 0;
    int here = 0;
    for (const Worn& worn : everyDecoration()) {
        for (const double radius : {24.0, 54.0}) {
            SCOPED_TRACE(nameOf(worn).toStdString() + " at r " + std::to_string(radius));
            AvatarDecoration::RowDecoration d = rowOf(worn, radius);
            d.animate = false;
            // Drawn on this thread, every sprite and picture it asks for arrived.
            StillDecorations::clear();
            paintRow(d, kDark);
            drain();
            const QImage expected = paintRow(d, kDark);
            const QImage plain = paintRow(rowOf({}, radius), kDark);

            // From cold sprites, which the bake makes itself.
            ShaderImages::instance().clear();
            StillDecorations::clear();
            HeldStillBakes bakes;
            int arrived = 0;
            d.stillsBaked = std::make_shared<std::function<void()>>([&arrived] { ++arrived; });
            const QImage first = paintRow(d, kDark);
            if (bakes.held.empty()) {
                // Painters a worker must not use (and the glitch box) are drawn here, as without the bake.
                ++here;
                drain();
                EXPECT_EQ(maxDifference(paintRow(d, kDark), expected), 0);
                continue;
            }
            ++baked;
            EXPECT_EQ(maxDifference(first, plain), 0) << "the plain avatar while the bake is out";
            paintRow(d, kLight);
            EXPECT_EQ(bakes.held.size(), 1u) << "one bake, however often the row is painted";
            EXPECT_EQ(StillDecorations::count(), 0) << "nothing of the stills drawn on the UI thread";
            bakes.runAll();
            EXPECT_EQ(arrived, 1);
            EXPECT_EQ(ShaderImages::instance().pendingCount(), 0) << "the bake made the sprites it needed";
            EXPECT_EQ(maxDifference(paintRow(d, kDark), expected), 0);
            EXPECT_TRUE(bakes.held.empty()) << "the stills are kept";
            // A sprite arriving for something else leaves stills drawn whole as they are.
            Q_EMIT ShaderImages::instance().ready();
            EXPECT_EQ(StillDecorations::count(), 2);
        }
    }
    EXPECT_GT(baked, 6 * here) << baked << " baked, " << here << " drawn here";
}

TEST_F(AvatarRowFramesTest, StillsABakeBroughtWithoutAPictureShowUntilItArrivesAndAreBakedAgainOffTheUiThread) {
    AvatarDecoration::RowDecoration d = rowOf({u"border.neon"_s, u"avatar.sparkle"_s}, 24);
    d.animate = false;
    StillDecorations::clear();
    paintRow(d, kDark);
    drain();
    const QImage expected = paintRow(d, kDark);

    StillDecorations::clear();
    HeldStillBakes bakes;
    int arrived = 0;
    d.stillsBaked = std::make_shared<std::function<void()>>([&arrived] { ++arrived; });
    paintRow(d, kDark);
    ASSERT_EQ(bakes.held.size(), 1u);
    // The bake went without a picture still being loaded: it drew nothing of the decoration.
    auto [work, deliver] = std::move(bakes.held.front());
    bakes.held.clear();
    std::shared_ptr<DecorationStills> made = work();
    ASSERT_TRUE(made);
    made->complete = false;
    made->back.fill(0);
    made->front.fill(0);
    deliver(made);
    EXPECT_EQ(arrived, 1);
    const QImage stale = paintRow(d, kDark);
    EXPECT_GT(maxDifference(stale, expected), 0);

    // The picture arrives: the stale stills show on while they are baked again.
    Q_EMIT ShaderImages::instance().ready();
    ASSERT_EQ(bakes.held.size(), 1u) << "baked again on the worker";
    EXPECT_EQ(StillDecorations::count(), 2);
    EXPECT_EQ(maxDifference(paintRow(d, kDark), stale), 0) << "nothing drawn on the UI thread meanwhile";
    Q_EMIT ShaderImages::instance().ready();
    EXPECT_EQ(bakes.held.size(), 1u) << "one bake out at a time";
    bakes.runAll();
    EXPECT_EQ(arrived, 2) << "the row is told again";
    EXPECT_EQ(maxDifference(paintRow(d, kDark), expected), 0);
    Q_EMIT ShaderImages::instance().ready();
    EXPECT_TRUE(bakes.held.empty()) << "whole stills stay as they are";
    EXPECT_EQ(StillDecorations::count(), 2);
}

TEST_F(AvatarRowFramesTest, ABakedDecorationThatMovesShowsItsStillUntilItsFirstFrameIsDrawnAhead) {
    AvatarDecoration::RowDecoration d = rowOf({u"border.neon"_s, u"avatar.sparkle"_s}, 24);
    AvatarDecoration::RowDecoration resting = d;
    resting.animate = false;
    // What the UI thread draws: the still, and the frames of two steps.
    ahead::setEnabled(false);
    clockOf().setSeconds(1);
    paintRow(d, kDark);
    paintRow(resting, kDark);
    drain();
    const QImage still = paintRow(resting, kDark);
    const QImage plain = paintRow(rowOf({}, 24), kDark);
    std::vector<QImage> frames;
    for (int k = 1; k <= 2; ++k) {
        clockOf().setSeconds(1 + k * kStep);
        frames.push_back(paintRow(d, kDark));
    }
    ahead::setEnabled(true);
    FrameStamps::clear();
    StillDecorations::clear();

    HeldStillBakes bakes;
    d.stillsBaked = std::make_shared<std::function<void()>>([] {});
    // The clock stepping, as it does while a list's art moves (its next time is known).
    clockOf().setSeconds(1 - kStep);
    clockOf().setSeconds(1);
    EXPECT_EQ(maxDifference(paintRow(d, kDark), plain), 0) << "plain while the stills are baked";
    ASSERT_EQ(bakes.held.size(), 1u);
    bakes.runAll();
    const qint64 renders = FrameStamps::renders();
    EXPECT_EQ(maxDifference(paintRow(d, kDark), still), 0) << "the still while the first frame is drawn ahead";
    for (int k = 1; k <= 2; ++k) {
        clockOf().setSeconds(1 + k * kStep);
        EXPECT_EQ(maxDifference(paintRow(d, kDark), frames[size_t(k - 1)]), 0) << "step " << k;
    }
    EXPECT_EQ(FrameStamps::renders(), renders) << "no frame drawn on the UI thread";
    EXPECT_TRUE(bakes.held.empty());
}

// A painter no registry knows is the shared one of the views, so it is drawn on the UI thread only.
class TimeRing final : public AvatarArt {
public:
    void paintFront(canvas::Canvas&, QPointF, double, double t) override { times.push_back(t); }
    std::vector<double> times;
};

TEST_F(AvatarRowFramesTest, PaintersAWorkerMustNotUseStayOnTheUiThread) {
    auto ring = std::make_shared<TimeRing>();
    SharedAvatarArts::use(u"border.gold"_s, std::nullopt, 24, {ring, nullptr});
    const AvatarDecoration::RowDecoration d = rowOf({u"border.gold"_s, std::nullopt}, 24);
    for (int k = 0; k < 4; ++k) {
        clockOf().setSeconds(1 + k * kStep);
        paintRow(d, kDark);
    }
    EXPECT_FALSE(FrameStamps::drawsAhead({u"border.gold"_s, std::nullopt, 24, {}}, QPointF(24, 24), 1));
    EXPECT_EQ(ring->times.size(), 4u);  // the shared ring drew every frame here

    // The pocket dragon paces its frames by what it drew before, and the art index's pictures are
    // decoded for the UI thread.
    EXPECT_FALSE(avatarEffectArtFor(u"avatar.dragon"_s)->drawsOnWorkers());
    EXPECT_FALSE(borderArtFor(u"border.lunarhalo"_s)->drawsOnWorkers());
    EXPECT_TRUE(borderArtFor(u"border.neon"_s)->drawsOnWorkers());
}

}  // namespace
}  // namespace zt::cosmetics
