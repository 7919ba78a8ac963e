// The cat effects: the script's timing and places, the sliver floor of a turn, small mode, the rig's
// solver, limb joints and pose blends, the two shadows, the ink's batching rules as one table, and the
// cats the ink lays by hand against the canvas's drawing of them.

#include <gtest/gtest.h>

#include <QPointF>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/cat/cat_effect.h"
#include "core/cosmetics/cat/cat_ink.h"
#include "core/cosmetics/cat/cat_rig.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using cat::CatRig;
using cat::Ink;
using cat::Pose;
using cat::Poses;

// Each row is checked against the running sum of the earlier durations. `walked` grows only across
// beats 0, 4, 6 and 10, the walks, and at 0.27 per second: the first lasts 2.889 s and adds 0.78.
// Changing the length of one beat shifts every start after it as well as the length of the loop.
TEST(CatScript, TwelveTimedBeatsMakeALoopOf17237Seconds) {
    const auto& beats = CatEffect::script();
    ASSERT_EQ(beats.size(), 12u);
    EXPECT_NEAR(CatEffect::day(), 17.237, 0.001);
    // start and walked of each beat
    const double table[12][2] = {{0.000, 0.00},  {2.889, 0.78},  {3.589, 0.78},  {6.989, 0.78},
                                 {7.589, 0.78},  {9.219, 1.22},  {9.669, 1.22},  {12.706, 2.04},
                                 {13.406, 2.04}, {14.706, 2.04}, {15.306, 2.04}, {16.787, 2.44}};
    double start = 0;
    for (size_t i = 0; i < beats.size(); ++i) {
        SCOPED_TRACE(i);
        // The starts in the table are rounded to milliseconds, hence the wide tolerance; the
        // walked amounts are plain decimals and have to match closely.
        EXPECT_NEAR(start, table[i][0], 0.001);
        EXPECT_NEAR(beats[i].walked, table[i][1], 1e-9);
        start += beats[i].duration;
    }
}

// Progress is the share of the beat that has passed. At 5.2 s the third beat, which starts at
// 3.589 s and lasts 3.4 s, is at 1.611 / 3.4 = 0.474. At -1 s the time wraps to 16.237 s, 0.931 s
// into a walk of 1.481 s, so 0.629 of its 0.4 is done. A scale of -1 is the cat facing the other
// way.
TEST(CatScript, PlacesAlongTheLoop) {
    const struct {
        double t;
        int beat;
        double angle;
        double scale;
        double progress;
    } cases[] = {
        {5.2, 2, -1.42, 1, 0.474},                      // the still picture: seated, facing clockwise
        {0, 0, -2.2, 1, 0},                             // the first step of the first walk
        {CatEffect::day(), 0, -2.2, 1, 0},              // the loop again
        {-1, 10, -1.8 - 0.4 * 0.62875, -1, 0.62875},    // 16.237 s: walking home
        {8, 4, -1.42 + 0.27 * (8 - 7.5889), 1, 0.252},  // walking on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const CatEffect::Place p = CatEffect::placeAt(c.t);
        EXPECT_EQ(p.beat, c.beat);
        EXPECT_NEAR(p.angle, c.angle, 0.002);
        EXPECT_NEAR(p.progress, c.progress, 0.002);
        EXPECT_NEAR(p.scale, c.scale, 1e-9);
    }
    // One time from each of several beats, moved on by a whole loop. The tolerance allows for the
    // rounding in the addition and in the wrap.
    for (double t : {0.3, 5.2, 9.3, 13.9, 16.9}) {
        const auto a = CatEffect::placeAt(t);
        const auto b = CatEffect::placeAt(t + CatEffect::day());
        EXPECT_EQ(a.beat, b.beat) << t;
        EXPECT_NEAR(a.angle, b.angle, 1e-9) << t;
        EXPECT_NEAR(a.scale, b.scale, 1e-9) << t;
    }
}

TEST(CatScript, AStillFrameSitsWithTheLastTraceOfTheHeadTip) {
    CatEffect cat(CatSkin::midnight);
    canvas::CallLogCanvas log;
    cat.paintFront(log, QPointF(0, 0), 40, cat.stillTime());
    // Painting is what poses the rig, so the frame's pose is read back from it afterwards; the log
    // canvas only serves as a target.
    EXPECT_NEAR(cat.rig().pose.headTilt, -0.0406, 0.0001);
    EXPECT_EQ(cat.rig().pose.hip, Poses::sit().hip);
}

// Compared without tolerance: a negative time has to wrap to the very same numbers as the time it
// stands for.
TEST(CatScript, MinusOneIsTheEndOfTheLoop) {
    const auto a = CatEffect::placeAt(-1);
    const auto b = CatEffect::placeAt(CatEffect::day() - 1);
    EXPECT_EQ(a.beat, b.beat);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(a.walked, b.walked);
}

TEST(CatScript, ATurnNarrowsToASliverButNeverALine) {
    // The turn runs from 9.219 to 9.669 s, so these two times lie on either side of its middle,
    // where the scale passes through zero. The width jumps from 0.12 to -0.12 there and skips what
    // lies between.
    EXPECT_EQ(CatEffect::sliver(CatEffect::placeAt(9.4435).scale), 0.12);
    EXPECT_EQ(CatEffect::sliver(CatEffect::placeAt(9.4436).scale), -0.12);
    // The floor applies to the size and keeps the sign, values at or beyond 0.12 pass unchanged,
    // and zero counts as positive.
    const double floors[][2] = {{0, 0.12}, {0.05, 0.12}, {-0.05, -0.12}, {0.12, 0.12}, {-0.5, -0.5}, {1, 1}};
    for (const auto& f : floors) {
        EXPECT_EQ(CatEffect::sliver(f[0]), f[1]) << f[0];
    }
}

TEST(CatScript, WalkBeatsCarryTheGaitOnAndOtherBeatsKeepTheFeetStill) {
    // Just before and after the sit: the walk's last foot positions are not those of the pose.
    CatEffect cat(CatSkin::midnight);
    // One cat paints both frames, so the second check also shows that foot positions of an earlier
    // walk frame are not carried into a beat without walking.
    canvas::CallLogCanvas log;
    cat.paintFront(log, QPointF(0, 0), 40, 2.8);
    EXPECT_NE(cat.rig().pose.feet[0], Poses::stand().feet[0]);
    cat.paintFront(log, QPointF(0, 0), 40, 9.3);  // turning
    EXPECT_EQ(cat.rig().pose.feet, Poses::stand().feet);
    // The walk after the turn starts where the earlier walks left the gait.
    EXPECT_NEAR(CatEffect::placeAt(9.67).walked, 1.22, 0.001);
}

TEST(CatScript, SmallModeBelowRadius30) {
    // The two radii lie directly on either side of the limit, with 30 itself counting as large.
    // The holographic skin is used because its scan lines are a drawRect, so the count shows that
    // the flag reached the drawing and was not merely recorded.
    for (double r : {29.9, 30.0}) {
        CatEffect cat(CatSkin::holo);
        canvas::CallLogCanvas log;
        cat.paintFront(log, QPointF(0, 0), r, 1);
        EXPECT_EQ(cat.rig().small, r < 30) << r;
        EXPECT_EQ(log.count(QStringLiteral("drawRect")), r < 30 ? 0 : 1) << r;  // the scan lines
    }
}

TEST(CatEffects, TheRegistryBuildsOneCatPerSkin) {
    const std::pair<const char*, CatSkin> ids[] = {{"avatar.holocat", CatSkin::holo},
                                                   {"avatar.midnightcat", CatSkin::midnight},
                                                   {"avatar.gingercat", CatSkin::ginger}};
    for (const auto& [id, skin] : ids) {
        auto art = avatarEffectArtFor(QString::fromLatin1(id));
        // The cast gives null for an unknown id as well as for art of another type. The assertion
        // after it ends the test before the pointer is used.
        auto* cat = dynamic_cast<CatEffect*>(art.get());
        ASSERT_NE(cat, nullptr) << id;
        EXPECT_EQ(cat->skin(), skin);
        EXPECT_EQ(cat->stillTime(), 5.2);
        EXPECT_FALSE(cat->hasHeadRoom());
    }
}

// Lists every field of Pose, so a new field has to be added here or the blend test will not notice
// it. Plain numbers are compared exactly, while QPointF's own operator allows a tiny difference.
bool samePose(const Pose& a, const Pose& b) {
    return a.hip == b.hip && a.shoulder == b.shoulder && a.head == b.head && a.headTilt == b.headTilt &&
           a.feet == b.feet && a.hock == b.hock && a.tailAngle == b.tailAngle && a.tailCurl == b.tailCurl &&
           a.tailSway == b.tailSway && a.bellyTuck == b.bellyTuck;
}

TEST(CatRig, BlendEndsAreThePosesThemselves) {
    // Starting from a third pose means that a field which blend() left alone would still hold the
    // stretch's value and could not pass for one of the two ends by accident.
    Pose p = Poses::stretch().copy();
    p.blend(Poses::stand(), Poses::sit(), 0);
    EXPECT_TRUE(samePose(p, Poses::stand()));
    p.blend(Poses::stand(), Poses::sit(), 1);
    EXPECT_TRUE(samePose(p, Poses::sit()));
    p.blend(Poses::stand(), Poses::sit(), 0.5);
    // Angles are averaged as plain numbers; going the shorter way round the circle could give a
    // different middle.
    EXPECT_NEAR(p.tailAngle, (Poses::stand().tailAngle + Poses::sit().tailAngle) / 2, 1e-12);  // no wrapping
}

TEST(CatRig, TheRimLowersFeetAwayFromTheOrigin) {
    CatRig rig;
    // The expected drop fits x * x / (2 * R): 0.25 / 2.676 = 0.0934. An exact circle would give
    // 0.0969, which is outside the tolerance. The lowering is the same ahead of and behind the
    // origin. The last foot is at x = 0, so its lift of 0.1 stays as it is.
    rig.pose.feet = {QPointF(0, 0), QPointF(0.5, 0), QPointF(-0.5, 0), QPointF(0, -0.1)};
    rig.solve(1.338);
    EXPECT_EQ(rig.footing[0].y(), 0);
    EXPECT_NEAR(rig.footing[1].y(), 0.0934, 0.0001);
    EXPECT_NEAR(rig.footing[2].y(), 0.0934, 0.0001);
    EXPECT_EQ(rig.footing[3].y(), -0.1);
}

TEST(CatRig, LimbJointsOutOfReachAndAtTheRoot) {
    const QPointF root(0.1, -0.4);
    // The target is 2 away while the limb reaches only 0.21 + 0.25 = 0.46. The upper segment must
    // keep its length, and the joint must still lie clearly to one side, so that the limb never
    // becomes a straight line without a bend.
    const QPointF joint = CatRig::ik(root, root + QPointF(0, 2), 0.21, 0.25, +1);
    EXPECT_NEAR(std::hypot(joint.x() - root.x(), joint.y() - root.y()), 0.21, 1e-9);
    EXPECT_LT(joint.x(), root.x());  // bent, towards the rear of a leg pointing down
    EXPECT_GT(CatRig::ik(root, root + QPointF(0, 2), 0.21, 0.25, -1).x(), root.x());
    // With the target practically on the root there is no direction to work from, and the root
    // itself is the answer.
    EXPECT_EQ(CatRig::ik(root, root + QPointF(1e-7, 0), 0.21, 0.25, +1), root);
}

TEST(CatRig, TheTailOfAStandingCatAtTimeZero) {
    CatRig rig;
    rig.idle(false, 0);
    rig.solve(1.338);
    double a = Poses::stand().tailAngle;
    // The root is taken from the solved rig, so the test covers the shape of the tail and not
    // where it is attached.
    QPointF p = rig.tail[0];
    for (int i = 1; i <= 12; ++i) {
        const double f = i / 12.0;
        a += Poses::stand().tailCurl / 12 * (0.4 + 1.2 * f) + 0.5 * 0.14 * f * std::sin(-2.6 * f);
        p += QPointF(std::cos(a), std::sin(a)) / 24.0;
        EXPECT_NEAR(rig.tail[size_t(i)].x(), p.x(), 1e-12);
        EXPECT_NEAR(rig.tail[size_t(i)].y(), p.y(), 1e-12);
    }
    CatRig small;
    small.idle(true, 0);
    small.solve(1.338);
    // The sway is not zero at time zero, because it lags along the tail: at the tip its sine is
    // sin(-2.6), about -0.52. The weaker sway of small mode therefore already shows here.
    EXPECT_NE(small.tail[12], rig.tail[12]);  // 70 % of the sway
}

TEST(CatRig, BlinksAndTwitchesRestAtExactValues) {
    CatRig rig;
    rig.idle(false, 2);
    // Exact comparison: between blinks and twitches the values have to be 1 and 0 themselves, not
    // merely close to them.
    EXPECT_EQ(rig.blink, 1);
    EXPECT_EQ(rig.earTwitch, 0);
    // 4.3 * 0.025 is 0.1075 s, the moment at which the eye is at its narrowest, 0.05.
    rig.idle(false, 4.3 * 0.025);
    EXPECT_NEAR(rig.blink, 0.05, 1e-12);
}

TEST(CatRig, TheHolographicShadowIsCyanAndTheOthersDark) {
    for (bool glow : {true, false}) {
        QImage image = canvas::testing::blank(100, 40);
        canvas::RasterCanvas c(image);
        c.translate(50, 20);
        // One cat unit becomes 100 pixels with the origin at (50, 20). The shadow's centre line at
        // y = 0.02 therefore falls on row 22, where the pixel is read.
        c.scale(100, 100);
        CatRig rig;
        // The shadow takes its width from the solved feet, so the rig is solved before it is
        // drawn.
        rig.solve(1.338);
        Ink ink;
        rig.shadow(ink.on(c), glow);
        ink.flush();
        const QColor px = image.pixelColor(50, 22);
        ASSERT_GT(px.alpha(), 20) << glow;
        if (glow) {
            // The glow's colour has red 0x49 and blue 0xFF, 182 apart, which leaves ample room
            // above the limit of 100. pixelColor() gives the colour without the alpha multiplied
            // in, so the faintness of the shadow does not shrink the difference.
            EXPECT_GT(px.blue(), px.red() + 100);
        } else {
            EXPECT_EQ(px.red(), 0);
            EXPECT_EQ(px.blue(), 0);
        }
    }
}

// ---- The ink ----

canvas::Paint fillOf(canvas::Color c) {
    return canvas::Paint::fill(c);
}

// The round cap matters: the ink turns such a line into a filled capsule that can join a batch,
// while a line with the stroke's default cap is handed to the canvas.
canvas::Paint roundLine(double width, canvas::Color c = 0xFF112233) {
    canvas::Paint p = canvas::Paint::stroke(width, c);
    p.strokeCap = canvas::StrokeCap::Round;
    return p;
}

const QRectF kOval(0, 0, 1, 1);

// Every case draws through an ink onto a logging canvas, and the names of the calls that arrive
// are compared in order and number. A batch shows up as a single drawPath however many shapes went
// into it.
TEST(CatInk, BatchesByOpaquePaintAndKeepsTheOrder) {
    canvas::Paint blurred = fillOf(0xFF112233);
    blurred.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, 2);
    const struct {
        const char* name;
        std::function<void(Ink&, canvas::Canvas&)> draw;
        std::vector<QString> calls;
    } cases[] = {
        {"two opaque ovals of one paint fill once",
         [](Ink& ink, canvas::Canvas&) {
             // Opaque shapes of one colour look the same whether they are filled together or one
             // after the other, so joining them is allowed.
             ink.drawOval(kOval, fillOf(0xFF112233));
             ink.drawCircle(QPointF(2, 2), 1, fillOf(0xFF112233));
         },
         {"drawPath"}},
        {"different colours fill in order",
         [](Ink& ink, canvas::Canvas&) {
             ink.drawOval(kOval, fillOf(0xFF112233));
             ink.drawOval(kOval, fillOf(0xFF332211));
         },
         {"drawPath", "drawPath"}},
        {"translucent ovals fill alone",
         [](Ink& ink, canvas::Canvas&) {
             // Where translucent shapes overlap, the colour has to be laid twice. One joint fill
             // would cover the overlap once and come out lighter.
             ink.drawOval(kOval, fillOf(0x80112233));
             ink.drawOval(kOval, fillOf(0x80112233));
         },
         {"drawPath", "drawPath"}},
        {"a transform between closes the batch",
         [](Ink& ink, canvas::Canvas&) {
             ink.drawOval(kOval, fillOf(0xFF112233));
             // A batch is one path drawn under one transform, so shapes from before and after a
             // move cannot share it.
             ink.translate(5, 0);
             ink.drawOval(kOval, fillOf(0xFF112233));
         },
         {"drawPath", "drawPath"}},
        {"a round line joins the batch as a capsule",
         [](Ink& ink, canvas::Canvas&) {
             ink.drawOval(kOval, fillOf(0xFF112233));
             ink.drawLine(QPointF(0, 0), QPointF(3, 1), roundLine(0.2));
         },
         {"drawPath"}},
        {"a butt-capped line goes to the canvas",
         [](Ink& ink, canvas::Canvas&) {
             ink.drawOval(kOval, fillOf(0xFF112233));
             ink.drawLine(QPointF(0, 0), QPointF(3, 1), canvas::Paint::stroke(0.2, 0xFF112233));
         },
         {"drawPath", "drawLine"}},
        {"a blurred paint is drawn directly after the batch",
         [blurred](Ink& ink, canvas::Canvas&) {
             // The pending oval has to reach the canvas before the blurred one, or the two would
             // change places.
             ink.drawOval(kOval, fillOf(0xFF112233));
             ink.drawOval(kOval, blurred);
         },
         {"drawPath", "drawOval"}},
        {"a stroked path passes through",
         [](Ink& ink, canvas::Canvas&) {
             ink.drawPath(canvas::Path(), roundLine(0.1));
             ink.drawRect(kOval, fillOf(0xFF112233));
         },
         {"drawPath", "drawRect"}},
        {"saves and layers close the batch",
         [](Ink& ink, canvas::Canvas&) {
             ink.drawOval(kOval, fillOf(0xFF112233));
             // Shapes held back across the layer's start would be drawn inside it, so the batch
             // goes out first; the same holds for the restore.
             ink.saveLayer(kOval, canvas::Paint());
             ink.drawOval(kOval, fillOf(0xFF112233));
             ink.restore();
         },
         {"drawPath", "saveLayer", "drawPath", "restore"}},
        {"on drops an unflushed batch",
         [](Ink& ink, canvas::Canvas& target) {
             ink.drawOval(kOval, fillOf(0xFF112233));
             // The later flush() finds nothing to draw, so the expected list is empty.
             ink.on(target);  // a new frame before the batch was flushed
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas::CallLogCanvas log;
        Ink ink;
        ink.on(log);
        c.draw(ink, log);
        // The last batch waits for a possible next shape and reaches the log only through this
        // flush.
        ink.flush();
        std::vector<QString> names;
        for (const auto& call : log.calls()) {
            names.push_back(call.name);
        }
        EXPECT_EQ(names, c.calls);
    }
}

TEST(CatInk, ShapesKeepTheirTransformAndADotStaysADot) {
    canvas::CallLogCanvas log;
    Ink ink;
    ink.on(log);
    ink.drawOval(kOval, fillOf(0xFF112233));
    ink.translate(5, 0);
    // Start and end coincide, so the line has no direction. It must still come out as the disc
    // that its two round caps form, 0.1 wide.
    ink.drawLine(QPointF(1, 1), QPointF(1, 1), roundLine(0.1));
    ink.flush();
    const auto paths = log.named(QStringLiteral("drawPath"));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].transform, QTransform());
    EXPECT_EQ(paths[1].transform, QTransform::fromTranslate(5, 0));
    EXPECT_NEAR(paths[1].bounds.width(), 0.1, 1e-9);
    // The bounds are those of the path before its transform, so the centre is at 1 and the move by
    // 5 appears only in the transform.
    EXPECT_NEAR(paths[1].bounds.center().x(), 1, 1e-9);
    EXPECT_EQ(paths[0].color, canvas::Color(0xFF112233));
}

TEST(CatInk, ACapsuleFillsTheRoundCappedLine) {
    // The same line stroked by the canvas and filled as the ink's capsule cover the same pixels.
    const auto draw = [](bool throughInk) {
        QImage image = canvas::testing::blank(60, 40);
        canvas::RasterCanvas c(image);
        const canvas::Paint line = roundLine(12, 0xFF204080);
        if (throughInk) {
            Ink ink;
            ink.on(c).drawLine(QPointF(12, 14), QPointF(45, 26), line);
            ink.flush();
        } else {
            c.drawLine(QPointF(12, 14), QPointF(45, 26), line);
        }
        return image;
    };
    const QImage a = draw(true);
    const QImage b = draw(false);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Counts pixels whose alpha differs by more than 64 of 255. Small differences along
            // the smoothed edge are expected, since a stroke and a filled outline may be rounded
            // differently.
            differing += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 64 ? 1 : 0;
        }
    }
    EXPECT_LE(differing, 4);
    // Five pixels left of the start is inside the cap's radius of 6. A line with a flat end would
    // leave this pixel empty.
    EXPECT_GT(qAlpha(a.pixel(12 - 5, 14)), 200);  // the round end
}

// A round-capped line laid by hand as the ink's capsule against the same capsule filled by the canvas,
// in units of a cat's size (as small as at radius 24 and as large as at 54): thin and wide, along an
// axis, slanted and steep, on and off the pixel grid, short and long, at pixel ratios 1 and 2: within
// three levels.
TEST(CatInk, CapsulesLaidByHandMatchTheCanvasFill) {
    const struct {
        QPointF from, to;
        double width;
    } lines[] = {{{-0.6, 0}, {0.6, 0}, 0.19},        {{-0.5, -0.31}, {0.42, 0.2}, 0.085},
                 {{0.03, -0.7}, {0.11, 0.6}, 0.05},  {{0.02, 0.01}, {0.05, 0.03}, 0.07},
                 {{0.5, 0.4}, {-0.45, -0.33}, 0.06}, {{0, -0.5}, {0, 0.5}, 0.022}};
    for (const double ratio : {1.0, 2.0}) {
        // The finest line, 0.022 wide, covers only about 0.39 of a pixel at the smaller unit and
        // 0.88 at the larger, so partial coverage is tested as well as solid strokes.
        for (const double unit : {17.76, 39.96}) {
            for (const auto& line : lines) {
                SCOPED_TRACE(::testing::Message()
                             << "ratio " << ratio << " unit " << unit << " width " << line.width);
                // The image grows with the pixel ratio and is told about it, so the drawing keeps
                // the same 90 by 90 coordinates at both ratios.
                QImage base = canvas::testing::blank(int(90 * ratio), int(90 * ratio), 0xFF203040);
                base.setDevicePixelRatio(ratio);
                const canvas::Paint paint = roundLine(line.width, 0xFFE0C080);
                const auto drawn = [&](bool recorded) {
                    return canvas::testing::paintedOn(base, recorded, [&](canvas::Canvas& c) {
                        Ink ink;
                        ink.on(c);
                        ink.translate(45.3, 44.6);
                        ink.scale(unit, unit);
                        // The same steps run both ways: on the direct canvas the ink agrees to lay
                        // the shapes itself, on the recording it declines and they go to the
                        // canvas. Checking the answer makes sure that the comparison is not
                        // between two runs of one method.
                        EXPECT_EQ(ink.compose(QRectF(-1, -1, 2, 2)), !recorded);
                        ink.drawLine(line.from, line.to, paint);
                        ink.finish();
                    });
                };
                const QImage filled = drawn(true);
                // Without this, two drawings that both left the ground untouched would count as a
                // match.
                EXPECT_FALSE(canvas::testing::sameBytes(filled, base));
                EXPECT_LE(canvas::testing::maxDifference(drawn(false), filled), 3);
            }
        }
    }
}

TEST(CatInk, RefusesWhatTheCatNeverDraws) {
    canvas::CallLogCanvas log;
    Ink ink;
    ink.on(log);
    ink.drawOval(kOval, fillOf(0xFF112233));
    // Caught by hand and not with EXPECT_THROW, because the message, which names the refused call,
    // is checked too.
    try {
        ink.drawRRect(canvas::RRect(), fillOf(0xFF112233));
        FAIL() << "drawRRect was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "a cat drew drawRRect");
    }
    // A refusal comes before anything else happens: the oval drawn earlier is still waiting, and
    // the empty log below shows that none of the refused calls pushed it out.
    EXPECT_TRUE(ink.pending());  // the batch is untouched
    EXPECT_THROW(ink.clipRect(kOval, canvas::ClipOp::Intersect, true), std::logic_error);
    EXPECT_THROW(ink.transform(canvas::identityMatrix4()), std::logic_error);
    EXPECT_THROW((void)ink.getTransform(), std::logic_error);
    EXPECT_EQ(log.calls().size(), 0u);
}

// ---- Composed by hand ----

// Each cat laid by hand against the same frame drawn through the canvas (recorded and played back, so
// every shape goes to the engine): walking, sitting with the head tipped, blinking, turned to a sliver,
// stretching, glitching; small and large, at pixel ratios 1, 1.25 and 2, on sub-pixel centres, over a
// clear and a coloured ground.
TEST(CatComposed, HandLaidCatsMatchTheCanvasDrawing) {
    const struct {
        double radius, ratio;
        QPointF centre;
    } places[] = {
        {24, 1, {40, 40}}, {29.9, 1.25, {40.3, 39.7}}, {40, 2, {52.6, 51.2}}, {54, 1, {64.5, 64.25}}};
    for (const CatSkin skin : {CatSkin::midnight, CatSkin::ginger, CatSkin::holo}) {
        for (const auto& place : places) {
            // 4.93 s falls inside the holographic glitch (4.93 / 5.3 = 0.930), while 9.4 and 9.45
            // s lie on either side of the middle of the turn, so the cat is at its narrowest and
            // mirrored in the second. With three skins, four places and two grounds this makes 240
            // frames, each drawn both ways.
            for (const double t : {1.0, 4.39, 4.93, 5.2, 5.87, 9.4, 9.45, 13.1, 14.0, 16.2}) {
                for (const QRgb ground : {0x00000000u, 0xFF2A3340u}) {
                    // Rounded up so that a ratio of 1.25 gives 163 pixels for 162.5 and the
                    // drawing area is not cut short.
                    const int side = int(std::ceil(130 * place.ratio));
                    QImage base = canvas::testing::blank(side, side, ground);
                    base.setDevicePixelRatio(place.ratio);
                    CatEffect cat(skin);
                    // One cat draws both versions at the same time and place, so the kind of
                    // canvas is the only difference between them.
                    const auto drawn = [&](bool recorded) {
                        return canvas::testing::paintedOn(base, recorded, [&](canvas::Canvas& canvas) {
                            cat.paintFront(canvas, place.centre, place.radius, t);
                        });
                    };
                    const QImage composed = drawn(false);
                    // Wider than the three levels allowed for a single capsule, because a frame
                    // lays many shapes over one another and small differences at their edges can
                    // add up.
                    EXPECT_LE(canvas::testing::maxDifference(composed, drawn(true)), 8)
                        << int(skin) << " r " << place.radius << " ratio " << place.ratio << " t " << t
                        << " ground " << std::hex << ground;
                    EXPECT_FALSE(canvas::testing::sameBytes(composed, base));
                }
            }
        }
    }
}

// Changes one condition per row: the kind of canvas, a turn already on it, and merging. Each of
// them alone is enough for compose() to decline.
TEST(CatComposed, OnlyAPlainRasterCanvasIsComposed) {
    const struct {
        const char* name;
        bool raster;
        double turn;
        bool merging;
        bool composed;
    } cases[] = {
        {"a raster canvas that moves and scales", true, 0, true, true},
        {"a turned raster canvas", true, 0.3, true, false},
        {"a recording", false, 0, true, false},
        {"merging off: every shape to the canvas", true, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = canvas::testing::blank(60, 60);
        canvas::RasterCanvas raster(image);
        canvas::PictureRecorder recorder;
        // The recorder is declared outside the choice because the canvas it hands out is used
        // until the end of the round. The cast gives both branches the same type, so that a
        // reference can be bound to either.
        canvas::Canvas& canvas = c.raster ? static_cast<canvas::Canvas&>(raster) : recorder.beginRecording();
        canvas.translate(30, 30);
        canvas.rotate(c.turn);
        canvas.scale(2, 2);
        Ink ink;
        ink.setMerging(c.merging);
        ink.on(canvas);
        // This turn goes through the ink after on(), so it does not count against composing,
        // unlike the turn made on the canvas before.
        ink.rotate(0.7);  // the cat's own turns are its to lay
        EXPECT_EQ(ink.compose(QRectF(-10, -10, 20, 20)), c.composed);
        EXPECT_EQ(ink.composing(), c.composed);
        ink.drawOval(QRectF(-5, -3, 10, 6), fillOf(0xFF112233));
        ink.finish();
        EXPECT_FALSE(ink.composing());
        // Whether the ink composed or not, the canvas has to end with the ink's own turn added to
        // its earlier transform, just as if each call had gone straight to it.
        EXPECT_EQ(canvas.getTransform(), [&] {
            QTransform m;
            m.translate(30, 30);
            m.rotateRadians(c.turn);
            m.scale(2, 2);
            m.rotateRadians(0.7);
            return m;
        }());
    }
}

TEST(CatComposed, RefusesWhatItCannotLayByHand) {
    QImage image = canvas::testing::blank(60, 60);
    canvas::RasterCanvas raster(image);
    canvas::Paint blurred = fillOf(0xFF112233);
    blurred.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, 2);
    canvas::Paint multiplied = fillOf(0xFF112233);
    multiplied.blendMode = canvas::BlendMode::Multiply;
    // Made by the canvas library directly and not by the ink's own linear(), which is how the rig
    // gets its gradients.
    const auto foreign = canvas::Shader::linear({0, 0}, {1, 0}, {0xFF000000, 0xFFFFFFFF});
    canvas::Paint shaded = fillOf(0xFF112233);
    shaded.shader = foreign;
    const struct {
        const char* name;
        std::function<void(Ink&)> draw;
    } cases[] = {
        {"a blurred oval", [&](Ink& ink) { ink.drawOval(kOval, blurred); }},
        {"a blend mode of its own",
         [&](Ink& ink) {
             ink.drawOval(kOval, multiplied);
             // An oval like this is accepted into the batch first, and the refusal comes only when
             // the batch is laid. Without the flush nothing would be thrown; the blurred oval
             // above never enters a batch and fails at once.
             ink.flush();
         }},
        {"a shader the ink did not make",
         [&](Ink& ink) {
             ink.drawOval(kOval, shaded);
             ink.flush();
         }},
        {"a butt-capped line",
         [](Ink& ink) {
             ink.drawLine({0, 0}, {3, 1}, canvas::Paint::stroke(0.2, 0xFF112233));
         }},
        {"a glow without a gradient", [](Ink& ink) { ink.drawUnitGlow(fillOf(0xFF112233)); }},
        {"a layer in a layer",
         [](Ink& ink) {
             ink.saveLayer(kOval, canvas::Paint());
             // The first layer is accepted and the second one throws. The holographic cat gets by
             // with a single layer for its whole drawing.
             ink.saveLayer(kOval, canvas::Paint());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ink ink;
        ink.on(raster);
        // Asserted because the refusals belong to composing; if the ink had declined, the shapes
        // would simply go to the canvas.
        ASSERT_TRUE(ink.compose(QRectF(0, 0, 30, 30)));
        EXPECT_THROW(c.draw(ink), std::logic_error);
        // After the exception the pass is still open, and on() starts afresh. Composing then stays
        // off until compose() is called again.
        ink.on(raster);  // a broken frame's pass is dropped
        EXPECT_FALSE(ink.composing());
    }
}

}  // namespace
}  // namespace zt::cosmetics
