// The glitch: its timing (bursts that flicker off on low hashes, the short blip, quiet spans, any t
// including negative ones), the rings, scan lines and blocks of the front pass with their floors at
// small radii, the still box (the fixed split at opacity 0.63 and 0.095 r, red to the left, no
// strips), the torn strips while animating, an unrenderable child left alone, and the box's clock
// listening only while shown and animating.

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;

// The middle of frame f (22 frames a second).
double frameTime(int f) {
    return (f + 0.5) / 22;
}

TEST(GlitchTiming, IntensityOverTheCycle) {
    int high = -1;
    int low = -1;
    for (int f = 0; f < 9 && (high < 0 || low < 0); ++f) {  // frames inside the 0.45 s burst
        (hash01(f, 7) >= 0.22 ? high : low) = f;
    }
    ASSERT_GE(high, 0);
    ASSERT_GE(low, 0);
    struct Case {
        const char* name;
        double t;
        double expected;
    };
    const Case cases[] = {
        {"burst frame with a high hash", frameTime(high), 0.35 + 0.65 * hash01(high, 7)},
        {"burst frame with a low hash", frameTime(low), 0},
        {"the same frame a cycle later", frameTime(high) + 3.5 * 22 / 22, 0.35 + 0.65 * hash01(high + 77, 7)},
        {"after the burst", 0.46, 0},
        {"just before the blip", 1.6, 0},
        {"the blip", 1.61, 0.3},
        {"the blip's end", 1.64, 0.3},
        {"after the blip", 1.68, 0},
        {"late in the cycle", 3.49, 0},
        {"negative t inside a burst", -3.5 + frameTime(high),
         0.35 + 0.65 * hash01(int(std::floor(22 * (-3.5 + frameTime(high)))), 7)},
        {"negative t in the blip", -3.5 + 1.62, 0.3},
        {"negative t between", -1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double level = GlitchEffect::intensity(c.t);
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 1);
        if (c.expected == 0 || c.expected == 0.3) {
            EXPECT_EQ(level, c.expected);
        } else if (hash01(GlitchEffect::frameOf(c.t), 7) >= 0.22) {
            EXPECT_DOUBLE_EQ(level, c.expected);
        } else {
            EXPECT_EQ(level, 0);  // that frame's own hash is low
        }
    }
    for (double t : {-7.3, -0.01, 0.0, 2.0, 1e6}) {
        EXPECT_GE(GlitchEffect::shift(t), -1);
        EXPECT_LT(GlitchEffect::shift(t), 1);
    }
}

GlitchEffect makeGlitch() {
    return GlitchEffect(strokePaint(1), fillPaint(), fillPaint());
}

// A t inside the burst whose intensity is above 0 and whose shift has the sign asked for.
double burstWithShift(bool positive) {
    for (int f = 0; f < 2000; ++f) {
        const double t = (f / 9) * 3.5 + frameTime(f % 9);
        if (GlitchEffect::intensity(t) > 0 && (GlitchEffect::shift(t) >= 0) == positive) {
            return t;
        }
    }
    return 0;
}

TEST(GlitchEffectPaint, RingsScanLinesAndBlocks) {
    const QPointF c(50, 50);
    {
        SCOPED_TRACE("still: two rings only");
        GlitchEffect glitch = makeGlitch();
        CallLogCanvas log;
        glitch.paintFront(log, c, 20, glitch.stillTime());
        const auto rings = log.named(QStringLiteral("drawCircle"));
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(log.count(QStringLiteral("drawRect")), 0);
        EXPECT_EQ(rings[0].color.argb, canvas::Color(0xFF00F0FF).withOpacity(0.45).argb);
        EXPECT_EQ(rings[1].color.argb, canvas::Color(0xFFFF28C8).withOpacity(0.45).argb);
        // Cyan to the right: the still shift's sign is that of its frame.
        const double sign = GlitchEffect::shift(0.9) >= 0 ? 1 : -1;
        EXPECT_NEAR(rings[0].bounds.center().x(), 50 + sign * 0.025 * 20, 1e-9);
        EXPECT_NEAR(rings[1].bounds.center().x(), 50 - sign * 0.025 * 20, 1e-9);
        EXPECT_DOUBLE_EQ(rings[0].strokeWidth, 0.9);
    }
    for (bool positive : {true, false}) {
        SCOPED_TRACE(positive ? "burst, shift ≥ 0: cyan right" : "burst, shift < 0: cyan left");
        const double t = burstWithShift(positive);
        const double level = GlitchEffect::intensity(t);
        ASSERT_GT(level, 0);
        GlitchEffect glitch = makeGlitch();
        CallLogCanvas log;
        glitch.paintFront(log, c, 20, t);
        const auto rings = log.named(QStringLiteral("drawCircle"));
        const double g = (0.06 * level + 0.025) * 20;
        EXPECT_NEAR(rings[0].bounds.center().x(), 50 + (positive ? g : -g), 1e-9);
        // Scan lines every 2 px (the floor) over the disc, inside its clip; then five blocks.
        const auto rects = log.named(QStringLiteral("drawRect"));
        ASSERT_EQ(rects.size(), 20u + 5u);
        EXPECT_NEAR(rects[1].bounds.top() - rects[0].bounds.top(), 2, 1e-9);
        EXPECT_NEAR(rects[0].bounds.height(), 0.8, 1e-9);
        EXPECT_EQ(log.count(QStringLiteral("clipPath")), 1);
        for (int i = 20; i < 25; ++i) {
            EXPECT_GE(rects[i].bounds.height(), 1.0);
        }
    }
    {
        SCOPED_TRACE("a small avatar keeps its floors");
        GlitchEffect glitch = makeGlitch();
        CallLogCanvas log;
        glitch.paintFront(log, c, 4, burstWithShift(true));
        EXPECT_EQ(log.named(QStringLiteral("drawCircle"))[0].strokeWidth, 0.7);
        const auto rects = log.named(QStringLiteral("drawRect"));
        ASSERT_EQ(rects.size(), 4u + 5u);
        EXPECT_NEAR(rects[1].bounds.top() - rects[0].bounds.top(), 2, 1e-9);
        for (size_t i = 4; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].bounds.height(), 1.0);
        }
    }
}

// A t between bursts (no glitch) whose shift has the sign asked for.
double restWithShift(bool positive) {
    for (int f = 0; f < 2000; ++f) {
        const double t = 1.0 + frameTime(f) / 2;
        if (GlitchEffect::intensity(t) == 0 && (GlitchEffect::shift(t) >= 0) == positive) {
            return t;
        }
    }
    return 0;
}

// At rest the rings are laid from an image stroked once per place and side; frame after frame, on
// either side, they must stay the rings stroked straight on the canvas (as a recording replays them),
// at whole and fractional ratios, sub-pixel centres, on clear and coloured ground. A burst's rings
// are still stroked where they are.
TEST(GlitchEffectPaint, RestingRingsLaidFromTheirImageMatchTheStrokedOnes) {
    struct Case {
        double ratio, radius;
        QPointF centre;
        QRgb ground;
    };
    const Case cases[] = {
        {1, 24, {48, 48}, 0},
        {1, 24, {47.3, 48.6}, 0xFF202830},
        {1.25, 30, {45.5, 44.2}, 0},
        {2, 20, {40.25, 40.75}, 0xFFE8E0D0},
        {1.5, 4, {20.4, 20.1}, 0xFF000000},
    };
    for (const Case& k : cases) {
        GlitchEffect glitch = makeGlitch();
        for (const double t :
             {restWithShift(true), restWithShift(false), restWithShift(true), burstWithShift(false)}) {
            SCOPED_TRACE(::testing::Message() << "ratio " << k.ratio << " radius " << k.radius << " centre "
                                              << k.centre.x() << ", " << k.centre.y() << " t " << t);
            const int side = int(std::ceil(2 * k.centre.x()));
            QImage ground(int(std::ceil(side * k.ratio)), int(std::ceil(side * k.ratio)),
                          QImage::Format_ARGB32_Premultiplied);
            ground.fill(k.ground);
            ground.setDevicePixelRatio(k.ratio);
            const auto front = [&](canvas::Canvas& c) { glitch.paintFront(c, k.centre, k.radius, t); };
            const QImage laid = canvas::testing::paintedOn(ground, false, front);
            const QImage stroked = canvas::testing::paintedOn(ground, true, front);
            EXPECT_LE(canvas::testing::maxDifference(laid, stroked), 2);
            EXPECT_GT(canvas::testing::maxDifference(laid, ground), 40);
        }
    }
}

// The child as a tagged rectangle at the offset it is given.
RenderGlitchBox::Child childAt(std::vector<QPointF>* offsets) {
    return [offsets](canvas::Canvas& c, QPointF offset) {
        offsets->push_back(offset);
        c.drawRect(QRectF(offset, QSizeF(48, 48)), canvas::Paint::fill(0xFF808080));
    };
}

TEST(RenderGlitchBox, TheStillSplitAndTheTornStrips) {
    const QPointF at(10, 10);
    const QSizeF size(48, 48);
    constexpr double r = 24;
    {
        SCOPED_TRACE("not animating");
        RenderGlitchBox box(false, nullptr, r);
        std::vector<QPointF> offsets;
        CallLogCanvas log;
        box.paint(log, at, size, childAt(&offsets));
        ASSERT_EQ(offsets.size(), 3u);
        EXPECT_EQ(offsets[0], at);
        EXPECT_NEAR(offsets[1].x(), at.x() - 0.095 * r, 1e-9);  // red to the left
        EXPECT_NEAR(offsets[2].x(), at.x() + 0.095 * r, 1e-9);
        const auto layers = log.named(QStringLiteral("saveLayer"));
        ASSERT_EQ(layers.size(), 2u);
        for (const CanvasCall& layer : layers) {
            EXPECT_EQ(layer.blendMode, canvas::BlendMode::Screen);
            EXPECT_EQ(layer.color.argb, canvas::Color(0xFF000000).withOpacity(0.63).argb);
            EXPECT_EQ(layer.bounds, QRectF(at, size).adjusted(-12, -12, 12, 12));
        }
        EXPECT_EQ(log.count(QStringLiteral("clipRect")), 0);
        EXPECT_EQ(RenderGlitchBox::red().colorFilter->apply(canvas::Color(0xFF336699)).argb, 0xFF330000u);
        EXPECT_EQ(RenderGlitchBox::cyan().colorFilter->apply(canvas::Color(0xFF336699)).argb, 0xFF006699u);
    }
    {
        SCOPED_TRACE("animating inside a burst");
        CosmeticClock clock(burstWithShift(true));
        RenderGlitchBox box(true, &clock, r);
        std::vector<QPointF> offsets;
        CallLogCanvas log;
        box.paint(log, at, size, childAt(&offsets));
        ASSERT_EQ(offsets.size(), 6u);
        const double level = GlitchEffect::intensity(clock.value());
        EXPECT_NEAR(offsets[1].x(), at.x() - (0.1 * level + 0.05) * r, 1e-9);
        const auto clips = log.named(QStringLiteral("clipRect"));
        ASSERT_EQ(clips.size(), 3u);
        for (const CanvasCall& clip : clips) {
            EXPECT_EQ(clip.bounds.left(), at.x() - r);
            EXPECT_EQ(clip.bounds.width(), size.width() + 2 * r);
            EXPECT_GE(clip.bounds.top(), at.y() + 0.08 * size.height());
        }
    }
    {
        SCOPED_TRACE("animating between bursts, or a child it cannot render: the child alone");
        CosmeticClock clock(1.0);
        RenderGlitchBox quiet(true, &clock, r);
        RenderGlitchBox still(false, nullptr, r);
        std::vector<QPointF> offsets;
        CallLogCanvas log;
        quiet.paint(log, at, size, childAt(&offsets));
        still.paint(log, at, size, childAt(&offsets), false);
        EXPECT_EQ(offsets.size(), 2u);
        EXPECT_EQ(log.count(QStringLiteral("saveLayer")), 0);
        still.paint(log, at, size, nullptr);
        EXPECT_EQ(log.calls().size(), 2u);
    }
}

TEST(GlitchBox, ListensToTheClockOnlyWhileShownAndAnimating) {
    CosmeticClock clock;
    CosmeticClock other;
    QWidget parent;
    parent.resize(200, 200);
    auto* child = new QWidget(&parent);
    child->setGeometry(60, 60, 48, 48);
    auto* glitch = new GlitchBox(&clock, true, 24, child, &parent);
    glitch->hide();
    EXPECT_FALSE(glitch->box().listening());
    glitch->rebuild(&clock, false, 24);
    glitch->rebuild(&clock, true, 24);
    EXPECT_FALSE(glitch->box().listening());  // toggled while hidden: still nothing

    parent.show();
    glitch->show();
    EXPECT_TRUE(glitch->box().listening());
    EXPECT_EQ(glitch->geometry(), QRect(48, 48, 72, 72));  // the child's box grown by half the radius
    EXPECT_TRUE(glitch->testAttribute(Qt::WA_TransparentForMouseEvents));
    int repaints = 0;
    QObject::connect(&glitch->box(), &RenderGlitchBox::repaint, [&] { ++repaints; });
    clock.setSeconds(0.5);
    EXPECT_EQ(repaints, 1);
    glitch->rebuild(&other, true, 24);  // the listening moves to the new clock
    EXPECT_EQ(repaints, 2);
    clock.setSeconds(0.7);
    other.setSeconds(0.7);
    EXPECT_EQ(repaints, 3);
    glitch->rebuild(&other, true, 24);  // equal values change nothing
    EXPECT_EQ(repaints, 3);
    glitch->rebuild(&other, false, 24);
    EXPECT_FALSE(glitch->box().listening());
    glitch->rebuild(&other, true, 24);
    glitch->hide();
    EXPECT_FALSE(glitch->box().listening());

    EXPECT_TRUE(GlitchBox::canRender(child));
    auto* native = new QWidget(&parent);
    native->setAttribute(Qt::WA_NativeWindow);
    EXPECT_FALSE(GlitchBox::canRender(native));
    EXPECT_FALSE(GlitchBox::canRender(nullptr));
}

}  // namespace
}  // namespace zt::cosmetics
