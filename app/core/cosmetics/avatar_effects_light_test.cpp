// The light effects round the head (sparkles, hearts, halo, orbits, crown, notes), read back from
// the call log: where and how big their particles are at known times, the floors of small avatars,
// what each pass draws and what the crown's sweep and twinkle do over their cycle.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;

const QPointF kCentre(100, 100);

// The scale of a unit shape drawn through `drawUnit` (rotation leaves it alone).
double scaleOf(const CanvasCall& call) {
    return std::sqrt(std::abs(call.transform.determinant()));
}

QPointF originOf(const CanvasCall& call) {
    return call.transform.map(QPointF(0, 0));
}

TEST(SparkleEffect, TinySparklesDrawNothingAndSmallAvatarsMeetTheFloors) {
    SparkleEffect effect;
    CallLogCanvas log;
    // Sample many frames: every drawn sparkle is at least 0.3 across, and every one is a glow, a
    // body and a core together (never a glow alone).
    for (int f = 0; f < 400; ++f) {
        log.clear();
        effect.paintFront(log, kCentre, 10, f * 0.037);
        const auto circles = log.named("drawCircle");
        const auto bodies = log.named("drawPath");
        ASSERT_EQ(circles.size(), 2 * bodies.size());
        for (const CanvasCall& body : bodies) {
            EXPECT_GE(scaleOf(body), 0.3);
            EXPECT_LE(scaleOf(body), std::max(0.21 * 10, 1.6) + 1e-9);
        }
        for (std::size_t i = 0; i < circles.size(); i += 2) {
            EXPECT_DOUBLE_EQ(circles[i].blurSigma, 1.2);  // max(0.9, 1.2)
            EXPECT_EQ(circles[i + 1].blurSigma, 0);
        }
    }
}

TEST(SparkleEffect, FullSizeAtTheMiddleOfALife) {
    SparkleEffect effect;
    CallLogCanvas log;
    const double r = 40;
    const double period0 = 1.3 + hash01(0, 1);
    const double offset0 = 3 * hash01(0, 2);
    // Mid-life of sparkle 0's first whole life: u = 1.5.
    const double t = 1.5 * period0 - offset0;
    effect.paintFront(log, kCentre, r, t);
    bool found = false;
    for (const CanvasCall& body : log.named("drawPath")) {
        if (body.color != canvas::Color(0xFFFFFFFF)) {
            continue;
        }
        const std::int64_t n = 1;
        const QPointF expected = polar(kCentre, 2 * M_PI * hash01(n, 3), (0.5 + 0.78 * hash01(n, 4)) * r);
        if (std::abs(originOf(body).x() - expected.x()) < 1e-6 &&
            std::abs(originOf(body).y() - expected.y()) < 1e-6) {
            found = true;
            EXPECT_NEAR(scaleOf(body), std::max((0.1 + 0.11 * hash01(n, 5)) * r, 1.6), 1e-9);
        }
    }
    EXPECT_TRUE(found);
}

TEST(HeartsEffect, AtTheStartHeartZeroIsHiddenAndHeartOneIsFull) {
    HeartsEffect effect;
    CallLogCanvas log;
    const double r = 40;
    effect.paintFront(log, kCentre, r, 0);
    const auto bodies = log.named("drawPath");
    const auto circles = log.named("drawCircle");
    ASSERT_EQ(bodies.size(), 4u);
    ASSERT_EQ(circles.size(), 8u);
    EXPECT_EQ(bodies[0].color.alpha(), 0);
    EXPECT_EQ(circles[0].color.alpha(), 0);
    const double d = 0.16 * r;
    EXPECT_EQ(bodies[1].color, canvas::Color(0xFFFF7AA8));
    EXPECT_NEAR(scaleOf(bodies[1]), d, 1e-9);
    EXPECT_NEAR(originOf(bodies[1]).y(), kCentre.y() + 0.25 * r, 1e-9);
    EXPECT_NEAR(circles[2].bounds.center().y(), kCentre.y() + 0.25 * r, 1e-9);
    EXPECT_NEAR(circles[2].bounds.width(), 2 * 1.1 * d, 1e-9);
    EXPECT_DOUBLE_EQ(circles[2].blurSigma, 4);
}

TEST(HeartsEffect, SmallAvatarsMeetTheFloors) {
    HeartsEffect effect;
    CallLogCanvas log;
    effect.paintFront(log, kCentre, 10, 0);  // heart 1 at full size d
    EXPECT_NEAR(scaleOf(log.named("drawPath")[1]), 2.2, 1e-9);
    EXPECT_DOUBLE_EQ(log.named("drawCircle")[2].blurSigma, 1.2);
}

// The front pass straight onto pixels, or recorded (the glows blurred) and replayed, over `ground`.
QImage heartsFront(HeartsEffect& effect, double ratio, QPointF centre, double r, double t, bool recorded,
                   QRgb ground) {
    const int side = int(std::ceil(2 * (r + AvatarArt::reachBeyond(r)))) + 2;
    QImage image = canvas::testing::blank(int(side * ratio), int(side * ratio), ground);
    image.setDevicePixelRatio(ratio);
    canvas::RasterCanvas canvas(image);
    if (recorded) {
        canvas::PictureRecorder recorder;
        effect.paintFront(recorder.beginRecording(), centre, r, t);
        canvas.drawPicture(recorder.endRecording());
    } else {
        effect.paintFront(canvas, centre, r, t);
    }
    canvas.end();
    return image;
}

// On pixels the glows are gradients of the blurred disc; recorded, they are blurred circles: a few
// levels apart at most, at whole and fractional ratios, over a coloured and a clear ground, while
// hearts grow and once grown. One painter going through radii and ratios lays what a fresh one lays.
TEST(HeartsEffect, OnPixelsTheGlowsAreTheBlurredOnes) {
    HeartsEffect kept;
    const struct {
        double r;
        double ratio;
        QRgb ground;
    } steps[] = {
        {54, 1, 0xFF303040},   {24, 1, 0}, {54, 2, 0}, {24, 1.25, 0xFF303040},
        {16, 1.5, 0xFF303040}, {54, 1, 0},
    };
    for (const auto& step : steps) {
        const double middle = std::floor((std::ceil(2 * (step.r + AvatarArt::reachBeyond(step.r))) + 2) / 2);
        const QPointF centre(middle + 0.3, middle + 0.6);
        for (double t : {0.2, 0.75, 1.3, 2.05}) {
            SCOPED_TRACE(::testing::Message() << "r " << step.r << " ratio " << step.ratio << " ground "
                                              << step.ground << " t " << t);
            HeartsEffect fresh;
            HeartsEffect blurred;
            const QImage straight = heartsFront(kept, step.ratio, centre, step.r, t, false, step.ground);
            EXPECT_LE(canvas::testing::maxDifference(
                          straight, heartsFront(blurred, step.ratio, centre, step.r, t, true, step.ground)),
                      6);
            EXPECT_TRUE(canvas::testing::sameBytes(
                straight, heartsFront(fresh, step.ratio, centre, step.r, t, false, step.ground)));
        }
    }
}

TEST(HaloEffect, SmallAvatarsMeetTheFloorsAndSparkleOneIsFullAtTheStart) {
    HaloEffect effect;
    CallLogCanvas back;
    CallLogCanvas front;
    const double r = 10;
    effect.paintBack(back, kCentre, r, 0);
    effect.paintFront(front, kCentre, r, 0);
    ASSERT_EQ(back.count("drawOval"), 2);
    EXPECT_DOUBLE_EQ(back.named("drawOval")[0].blurSigma, 3.5);    // the haze
    EXPECT_DOUBLE_EQ(back.named("drawOval")[1].strokeWidth, 2.6);  // the glow ring, 2b
    EXPECT_DOUBLE_EQ(back.named("drawArc")[0].strokeWidth, 1.3);
    const auto arcs = front.named("drawArc");
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_DOUBLE_EQ(arcs[0].strokeWidth, 1.3);
    EXPECT_DOUBLE_EQ(arcs[1].strokeWidth, 0.5);
    const auto sparkles = front.named("drawPath");
    ASSERT_EQ(sparkles.size(), 2u);
    EXPECT_EQ(sparkles[0].color.alpha(), 0);
    EXPECT_EQ(sparkles[1].color.alpha(), 255);
    EXPECT_NEAR(scaleOf(sparkles[1]), 1.2, 1e-9);
    const QRectF ring = HaloEffect::ringAt(kCentre, r, 0);
    EXPECT_NEAR(originOf(sparkles[1]).y(), ring.center().y() - 0.15 * r, 1e-9);

    // Another radius prepares the paints again; the same one keeps them.
    CallLogCanvas big;
    effect.paintBack(big, kCentre, 40, 0);
    EXPECT_DOUBLE_EQ(big.named("drawArc")[0].strokeWidth, 0.085 * 40);
}

// The halo's back pass painted straight onto pixels (its haze and glow ring from kept coverages)
// and recorded first (a recording gets the blurred shapes) and then replayed, over a grey ground
// and, as the decoration pass does beside a border, inside a clip to the avatar disc.
QImage haloBack(HaloEffect& effect, double ratio, QPointF centre, double r, double t, bool recorded,
                bool clipped) {
    const int side = int(std::ceil(2 * (r + AvatarArt::reachBeyond(r))));
    QImage image = canvas::testing::blank(int(side * ratio), int(side * ratio), 0xFF808080);
    image.setDevicePixelRatio(ratio);
    const auto paint = [&](canvas::Canvas& c) {
        c.save();
        if (clipped) {
            canvas::Path disc;
            disc.addCircle(centre, r);
            c.clipPath(disc);
        }
        effect.paintBack(c, centre, r, t);
        c.restore();
    };
    canvas::RasterCanvas canvas(image);
    if (recorded) {
        canvas::PictureRecorder recorder;
        paint(recorder.beginRecording());
        canvas.drawPicture(recorder.endRecording());
    } else {
        paint(canvas);
    }
    canvas.end();
    return image;
}

TEST(HaloEffect, KeptGlowsMatchTheBlurredShapesAcrossRadiiRatiosPlacesAndTimes) {
    HaloEffect baked;
    HaloEffect shapes;
    struct Case {
        double r;
        double ratio;
        QPointF offset;  // of the centre from the middle of the image
        double t;
    } cases[] = {
        {24, 1, {0, 0}, 0.55},      {24, 1, {0, 0}, 0.9},      {54, 1, {0, 0}, 0.9},
        {54, 2, {0, 0}, 1.3},       {24, 2, {0.25, 0.5}, 1.3}, {24, 1, {0.3, 0.77}, 2.2},
        {16, 1, {0.6, 0.1}, 300.7}, {16, 1, {0.6, 0.1}, 0.2},  {24, 1, {0, 0}, 0.55},
    };
    for (const Case& c : cases) {
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "r " << c.r << " ratio " << c.ratio << " offset " << c.offset.x() << ","
                         << c.offset.y() << " t " << c.t << " clipped " << clipped);
            const double side = std::ceil(2 * (c.r + AvatarArt::reachBeyond(c.r)));
            const QPointF centre = QPointF(side / 2, side / 2) + c.offset;
            const QImage kept = haloBack(baked, c.ratio, centre, c.r, c.t, false, clipped);
            const QImage drawn = haloBack(shapes, c.ratio, centre, c.r, c.t, true, clipped);
            EXPECT_LE(canvas::testing::maxDifference(kept, drawn), 4);
            EXPECT_FALSE(canvas::testing::sameBytes(
                kept, canvas::testing::blank(kept.width(), kept.height(), 0xFF808080)));
        }
    }
    // The last radius's one place is kept (the coverages of the earlier radii went when it changed);
    // the painter that only recorded kept none.
    EXPECT_EQ(baked.bakedPhases(), 1);
    EXPECT_EQ(shapes.bakedPhases(), 0);
}

// Beside a border the back is painted twice a frame, once for each side of the rim, and the second
// lays the glows coloured for the first. A painter going through both sides, a radius change, a ratio
// change and a step back must lay what a fresh painter lays each time.
TEST(HaloEffect, GlowsColouredForOneSideAreTheGlowsOfTheNext) {
    struct Step {
        double r;
        double ratio;
        double t;
        bool clipped;
    } steps[] = {
        {24, 1, 0.9, true},  {24, 1, 0.9, false}, {16, 1, 0.9, true},  {16, 1, 0.9, false},
        {16, 2, 0.9, false}, {54, 2, 1.3, true},  {54, 2, 1.3, false}, {54, 2, 0.4, true},
    };
    HaloEffect kept;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message()
                     << "r " << s.r << " ratio " << s.ratio << " t " << s.t << " clipped " << s.clipped);
        // The same fraction of a pixel for every radius.
        const double middle = std::floor(std::ceil(2 * (s.r + AvatarArt::reachBeyond(s.r))) / 2);
        const QPointF centre(middle + 0.25, middle + 0.5);
        HaloEffect fresh;
        EXPECT_TRUE(canvas::testing::sameBytes(haloBack(kept, s.ratio, centre, s.r, s.t, false, s.clipped),
                                               haloBack(fresh, s.ratio, centre, s.r, s.t, false, s.clipped)));
    }
}

// Both passes straight onto pixels, or recorded (the lines stroked) and replayed.
QImage orbitPasses(OrbitEffect& effect, double ratio, QPointF centre, double r, double t, bool recorded,
                   QRgb ground = 0xFF303040) {
    // The decoration's square and a pixel round it.
    const int side = int(std::ceil(2 * (r + AvatarArt::reachBeyond(r)))) + 2;
    QImage image = canvas::testing::blank(int(side * ratio), int(side * ratio), ground);
    image.setDevicePixelRatio(ratio);
    canvas::RasterCanvas canvas(image);
    const auto paint = [&](canvas::Canvas& c) {
        effect.paintBack(c, centre, r, t);
        effect.paintFront(c, centre, r, t);
    };
    if (recorded) {
        canvas::PictureRecorder recorder;
        paint(recorder.beginRecording());
        canvas.drawPicture(recorder.endRecording());
    } else {
        paint(canvas);
    }
    canvas.end();
    return image;
}

// On pixels the lines are laid from their kept pixels and the heads' glows laid as gradients;
// recorded, the lines are stroked and the glows blurred. Every pixel but those within a glow's reach
// is the same, and those within it are a few levels apart at most. One painter goes through radii,
// ratios and centres on different fractions of a pixel, over a coloured and a clear ground.
TEST(OrbitEffect, OnPixelsTheLinesAreTheStrokedOnesAndTheGlowsTheBlurredOnes) {
    OrbitEffect kept;
    OrbitEffect stroked;
    OrbitEffect logged;
    struct Step {
        double r;
        double ratio;
        QPointF fraction;  // of a pixel, the centre's beyond the middle of the square
        QRgb ground;
    };
    // Wide lines (r 54, r 24 at ratio 3) are filled, hairlines stroked; the radius changes between.
    const Step steps[] = {
        {54, 1, {0.3, 0.6}, 0xFF303040},    {54, 1, {0, 0}, 0xFF303040},
        {54, 1, {0.55, 0.125}, 0},          {24, 3, {0.3, 0.6}, 0xFF303040},
        {54, 2, {0.3, 0.6}, 0xFF303040},    {54, 2, {0.3, 0.6}, 0},
        {24, 1, {0.3, 0.6}, 0xFF303040},    {16, 1.5, {0.3, 0.6}, 0xFF303040},
        {54, 1.25, {0.3, 0.6}, 0xFF303040}, {54, 1.25, {0.9, 0.45}, 0},
        {54, 1, {0.3, 0.6}, 0xFF303040},
    };
    for (const Step& step : steps) {
        const auto [r, ratio, fraction, ground] = step;
        const double middle = std::floor((std::ceil(2 * (r + AvatarArt::reachBeyond(r))) + 2) / 2);
        const QPointF centre = QPointF(middle, middle) + fraction;
        for (double t : {0.7, 2.35}) {
            SCOPED_TRACE(::testing::Message() << "r " << r << " ratio " << ratio << " centre " << centre.x()
                                              << "," << centre.y() << " ground " << ground << " t " << t);
            const QImage straight = orbitPasses(kept, ratio, centre, r, t, false, ground);
            const QImage replayed = orbitPasses(stroked, ratio, centre, r, t, true, ground);
            // Where the glows lie: the blurred circles of a logged frame, out to three sigmas and a pixel.
            CallLogCanvas log;
            logged.paintBack(log, centre, r, t);
            logged.paintFront(log, centre, r, t);
            std::vector<std::pair<QPointF, double>> glows;
            for (const CanvasCall& c : log.named("drawCircle")) {
                if (c.blurSigma > 0) {
                    glows.emplace_back(c.bounds.center() * ratio,
                                       (c.bounds.width() / 2 + 3 * c.blurSigma) * ratio + 2);
                }
            }
            ASSERT_EQ(glows.size(), 3u);
            int outside = 0;
            for (int y = 0; y < straight.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(replayed.constScanLine(y));
                for (int x = 0; x < straight.width(); ++x) {
                    if (a[x] == b[x]) {
                        continue;
                    }
                    const QPointF p(x + 0.5, y + 0.5);
                    outside += std::none_of(glows.begin(), glows.end(), [&](const auto& g) {
                        return std::hypot(p.x() - g.first.x(), p.y() - g.first.y()) <= g.second;
                    });
                }
            }
            EXPECT_EQ(outside, 0);
            EXPECT_LE(canvas::testing::maxDifference(straight, replayed), 6);
        }
    }
}

TEST(OrbitEffect, APointAtDepthZeroIsDrawnInFrontOnly) {
    OrbitEffect effect;
    const double r = 40;
    // At t = 0 orbit 0's head is at θ = 0 (depth 0) and its whole trail behind it has depth < 0.
    const QPointF head = OrbitEffect::pointAt(kCentre, 0, r, 0).at;
    auto circlesAt = [&](const CallLogCanvas& log) {
        int n = 0;
        for (const CanvasCall& c : log.named("drawCircle")) {
            n += std::abs(c.bounds.center().x() - head.x()) < 1e-9 &&
                 std::abs(c.bounds.center().y() - head.y()) < 1e-9;
        }
        return n;
    };
    CallLogCanvas back;
    CallLogCanvas front;
    effect.paintBack(back, kCentre, r, 0);
    effect.paintFront(front, kCentre, r, 0);
    EXPECT_EQ(circlesAt(front), 3);  // glow, dot, core
    EXPECT_EQ(circlesAt(back), 0);
    // Each of the 24 points of the three orbits is drawn by exactly one pass (heads as three circles).
    EXPECT_EQ(back.count("drawArc") + front.count("drawArc"), 6);
    EXPECT_EQ(back.count("drawCircle") + front.count("drawCircle"), 3 * 7 + 3 * 3);
}

TEST(OrbitEffect, SmallAvatarsMeetTheFloors) {
    OrbitEffect effect;
    CallLogCanvas front;
    CallLogCanvas back;
    effect.paintFront(front, kCentre, 10, 0.7);
    effect.paintBack(back, kCentre, 10, 0.7);
    EXPECT_DOUBLE_EQ(front.named("drawArc")[0].strokeWidth, 0.5);
    int heads = 0;
    for (const CallLogCanvas* log : {&front, &back}) {
        const bool inFront = log == &front;
        const auto circles = log->named("drawCircle");
        for (std::size_t i = 0; i < circles.size(); ++i) {
            if (circles[i].blurSigma > 0) {
                ++heads;
                EXPECT_DOUBLE_EQ(circles[i].blurSigma, 1.2);
                EXPECT_NEAR(circles[i + 1].bounds.width() / 2, 1.4 * (inFront ? 1 : 0.82), 1e-9);
            }
        }
    }
    EXPECT_EQ(heads, 3);
}

struct CrownFrame {
    bool sweep;
    int twinkle;  // alpha of the twinkle, 0 when not drawn
    QRectF shine;
};

CrownFrame crownAt(CrownEffect& effect, double r, double t) {
    CallLogCanvas log;
    effect.paintFront(log, kCentre, r, t);
    CrownFrame frame{log.count("clipPath") == 1, 0, {}};
    if (frame.sweep) {
        frame.shine = log.named("drawRect").at(0).bounds;
    }
    const auto paths = log.named("drawPath");
    // Shadow, body, outline, then the twinkle when it shows.
    if (paths.size() == 4) {
        frame.twinkle = paths[3].color.alpha();
    }
    return frame;
}

TEST(CrownEffect, SweepAndTwinkleOverTheFourSecondCycle) {
    CrownEffect effect;
    const double r = 40;
    const CrownFrame still = crownAt(effect, r, 1.25);
    EXPECT_FALSE(still.sweep);
    EXPECT_EQ(still.twinkle, 255);
    const CrownFrame both = crownAt(effect, r, 1.0);
    EXPECT_TRUE(both.sweep);
    const double e = std::pow(std::sin(M_PI / 7), 2);
    EXPECT_NEAR(both.twinkle, alphaOf(e), 1);
    const CrownFrame early = crownAt(effect, r, 0.3);
    const CrownFrame later = crownAt(effect, r, 4.3);
    ASSERT_TRUE(early.sweep && later.sweep);
    EXPECT_NEAR(early.shine.left(), later.shine.left(), 1e-9);
    EXPECT_EQ(early.twinkle, 0);
    // e ≤ 0.02 just inside the twinkle's phase: not drawn.
    EXPECT_EQ(crownAt(effect, r, 0.9 + 0.7 * 0.01).twinkle, 0);
}

TEST(CrownEffect, SmallAvatarsMeetTheFloors) {
    for (const auto& [r, twinkle] : {std::pair{10.0, 2.0}, std::pair{5.0, 1.5}}) {
        CrownEffect effect;
        CallLogCanvas log;
        effect.paintFront(log, kCentre, r, 1.25);
        const auto paths = log.named("drawPath");
        ASSERT_EQ(paths.size(), 4u) << r;
        EXPECT_DOUBLE_EQ(paths[2].strokeWidth, 0.5) << r;
        EXPECT_NEAR(scaleOf(paths[3]), twinkle, 1e-9) << r;
    }
}

// The crown laid from its kept places against its shapes replayed from a recording, at whole and
// fractional ratios and sub-pixel centres, over a clear and a coloured ground, with the sweep and
// the twinkle on and off; the same frame again is laid from the same place. A crown whose places
// would outgrow the budget keeps none and draws its shapes.
TEST(CrownEffect, KeptPlacesMatchTheShapesAcrossRatiosPlacesAndTimes) {
    const struct {
        double r;
        double ratio;
        QPointF centre;
        QRgb ground;
    } cases[] = {{24, 1, {100, 100}, 0},
                 {24, 1.25, {100.3, 99.6}, 0xFF336699},
                 {54, 2, {100.5, 100.25}, 0},
                 {31.3, 1, {99.8, 100.1}, 0xFFF0E8D8},
                 {54, 1, {100.1, 100.7}, 0xFF336699}};
    for (const auto& k : cases) {
        CrownEffect crown;
        int places = 0;
        for (double t : {1.25, 0.3, 1.0, 2.6, 6.05, 1.25}) {
            places = crown.bakedPlaces();
            SCOPED_TRACE(::testing::Message() << "r " << k.r << " ratio " << k.ratio << " t " << t);
            QImage ground = canvas::testing::blank(int(std::ceil(200 * k.ratio)),
                                                   int(std::ceil(200 * k.ratio)), k.ground);
            ground.setDevicePixelRatio(k.ratio);
            const auto paint = [&](canvas::Canvas& c) { crown.paintFront(c, k.centre, k.r, t); };
            const QImage shapes = canvas::testing::paintedOn(ground, true, paint);
            const QImage kept = canvas::testing::paintedOn(ground, false, paint);
            EXPECT_FALSE(canvas::testing::sameBytes(kept, ground));
            EXPECT_LE(canvas::testing::maxDifference(shapes, kept), 6);
        }
        // The last frame is the first one's place again.
        EXPECT_GE(places, 3);
        EXPECT_EQ(crown.bakedPlaces(), places);
    }
    // The frame that finds the places too large is drawn where the crown bobs, as the next one is.
    CrownEffect large;
    QImage ground = canvas::testing::blank(1600, 1600);
    ground.setDevicePixelRatio(4);
    const auto paint = [&](canvas::Canvas& c) { large.paintFront(c, QPointF(200.3, 200.2), 160, 1.25); };
    const QImage first = canvas::testing::paintedOn(ground, false, paint);
    EXPECT_EQ(large.bakedPlaces(), 0);
    EXPECT_TRUE(canvas::testing::sameBytes(first, canvas::testing::paintedOn(ground, false, paint)));
}

TEST(MelodyEffect, AtTheStartNoteOneRisesOnTheLeft) {
    for (const auto& [r, d] : {std::pair{40.0, 12.0}, std::pair{8.0, 3.0}}) {
        MelodyEffect effect;
        CallLogCanvas log;
        effect.paintFront(log, kCentre, r, 0);
        const auto paths = log.named("drawPath");
        ASSERT_EQ(paths.size(), 8u);           // outline and body of each note
        EXPECT_EQ(paths[1].color.alpha(), 0);  // note 0 is being born
        const CanvasCall& note1 = paths[3];
        EXPECT_EQ(note1.color.alpha(), 255);
        EXPECT_NEAR(scaleOf(note1), 0.9625 * d, 1e-9) << r;
        EXPECT_LT(originOf(note1).x(), kCentre.x() - 0.5 * r);
        EXPECT_NEAR(originOf(note1).y(), kCentre.y() + 0.0625 * r, 1e-9);
        EXPECT_DOUBLE_EQ(log.named("drawCircle")[1].blurSigma, std::max(0.1 * r, 1.2));
    }
}

TEST(MelodyEffect, AboutAThirdOfLivesAreBeamedAndEachLifeChangesColour) {
    MelodyEffect effect;
    const QRectF beamed = MelodyEffect::beamed().bounds();
    int beamedLives = 0;
    const int lives = 2000;
    canvas::Color previous;
    for (int k = 0; k < lives; ++k) {
        CallLogCanvas log;
        effect.paintFront(log, kCentre, 30, 2.8 * k + 1.4);  // note 0 mid-life k
        const CanvasCall body = log.named("drawPath")[1];
        beamedLives += body.bounds == beamed ? 1 : 0;
        if (k > 0) {
            EXPECT_NE(body.color, previous) << k;
        }
        previous = body.color;
    }
    EXPECT_NEAR(double(beamedLives) / lives, 0.35, 0.04);
}

// On a raster canvas each note's outline and body are blended by hand into one image over its glow:
// within four levels (six for the smallest) of the notes drawn as vectors (recorded and played back), at
// small sizes whose outline is a hairline and at large ones whose outline is filled, on clear and coloured
// ground.
TEST(MelodyEffect, NotesLaidByHandMatchTheirVectorDrawing) {
    for (const double r : {8.0, 24.0, 54.0}) {
        for (const double ratio : {1.0, 1.25, 2.0}) {
            for (const QRgb ground : {0x00000000u, 0xFF203048u}) {
                for (const double t : {0.4, 1.9, 7.3}) {
                    SCOPED_TRACE(::testing::Message()
                                 << r << " @" << ratio << " t " << t << " ground " << std::hex << ground);
                    const int side = int(std::ceil(4 * r * ratio)) + 8;
                    QImage blank = canvas::testing::blank(side, side, ground);
                    blank.setDevicePixelRatio(ratio);
                    const QPointF c(2 * r + 0.37, 2.2 * r + 0.61);
                    MelodyEffect effect;
                    const auto paint = [&](canvas::Canvas& canvas) { effect.paintFront(canvas, c, r, t); };
                    const QImage laid = canvas::testing::paintedOn(blank, false, paint);
                    const QImage vector = canvas::testing::paintedOn(blank, true, paint);
                    ASSERT_FALSE(canvas::testing::sameBytes(vector, blank));
                    // The smallest notes' hairline outlines step a few edge pixels further apart.
                    EXPECT_LE(canvas::testing::maxDifference(laid, vector), r < 16 ? 6 : 4);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zt::cosmetics
