// The bubble decoration's passes and hosts: a pass mirrors right-hand bubbles, gets a layer over the
// overhang only for a layered front pass and paints nothing for an empty size; the repaint rule;
// the cached still (redone on size, colour, radius, mirroring, content and nothing else) under the
// moving passes, which alone run again on a clock tick, and one frame for every paint with motion
// off; the widget replacing its decoration on a new id and showing the child alone for an unknown
// one, its rectangle the bubble grown by the overhang; the row helper's rows, whose first stills,
// baked off the UI thread, show the content alone until they are back and then what the UI thread
// draws, within rounding; the sample bubble.

#include "core/cosmetics/bubble_decoration.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/cosmetic_steps.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/shader_images.h"
#include "core/theme/zt_tokens.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::testing::px;

// Runs `test` for every registered bubble that draws, at ratios 1 and 2, traced by its id and ratio.
void eachDrawnBubbleAtBothRatios(const std::function<void(const QString& id, double ratio)>& test) {
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (!entry.make) {
            continue;
        }
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(qPrintable(entry.id + QStringLiteral(" at ") + QString::number(ratio)));
            test(entry.id, ratio);
        }
    }
}

// Counts its passes and marks the bubble's bottom-right corner in its still front pass.
class ProbeArt final : public BubbleArt {
public:
    int back = 0, backStill = 0, frontStill = 0, front = 0;
    std::vector<double> times;
    bool layer = false;
    // Before this time the moving back pass draws a band along the bottom in the bubble's colour and
    // says it draws the same; from it on it draws nothing and cannot tell.
    double holdsBefore = -1;

    double stillTime() const override { return 0.5; }
    bool layered() const override { return layer; }
    bool sameBack(double a, double b) const override { return a < holdsBefore && b < holdsBefore; }
    void paintBack(canvas::Canvas& c, const BubbleShape& s, double t) override {
        ++back;
        times.push_back(t);
        if (t < holdsBefore) {
            c.drawRect(QRectF(0, s.h() - 3, s.w(), 3), canvas::Paint::fill(bubble::colourOf(s.colour()).opaque()));
        }
    }
    void paintBackStill(canvas::Canvas&, const BubbleShape&) override { ++backStill; }
    void paintFrontStill(canvas::Canvas& c, const BubbleShape& s) override {
        ++frontStill;
        c.drawRect(QRectF(s.w() - 4, s.h() - 4, 4, 4), canvas::Paint::fill(0xFFFF0000u));
    }
    void paintFront(canvas::Canvas& c, const BubbleShape& s, double t) override {
        ++front;
        times.push_back(t);
        c.drawRect(QRectF(0, 0, s.w(), 1), canvas::Paint::fill(0xFF0000FFu));
    }
};

BubblePainter painterFor(std::shared_ptr<BubbleArt> art, bool front, bool still, bool mirrored = false) {
    BubblePainter p;
    p.art = std::move(art);
    p.front = front;
    p.still = still;
    p.color = QColor(0xE4E8FF);
    p.radius = 12;
    p.mirrored = mirrored;
    return p;
}

TEST(BubblePainterTest, AMirroredBubbleShowsItsBottomRightOrnamentBottomLeft) {
    auto art = std::make_shared<ProbeArt>();
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        QImage image = canvas::testing::blank(100, 40);
        canvas::RasterCanvas c(image);
        painterFor(art, true, true, mirrored).paint(c, QSizeF(100, 40), 0);
        c.end();
        EXPECT_EQ(qAlpha(px(image, 98, 38)) > 0, !mirrored);
        EXPECT_EQ(qAlpha(px(image, 1, 38)) > 0, mirrored);
    }
}

TEST(BubblePainterTest, OnlyALayeredFrontPassGetsALayerOverTheOverhang) {
    struct Case {
        bool layered, front, mirrored;
        int layers;
    };
    for (const Case& c : {Case{true, true, false, 1}, Case{true, true, true, 1}, Case{true, false, false, 0},
                          Case{false, true, false, 0}}) {
        auto art = std::make_shared<ProbeArt>();
        art->layer = c.layered;
        canvas::CallLogCanvas log;
        painterFor(art, c.front, false, c.mirrored).paint(log, QSizeF(120, 40), 0);
        const auto layers = log.named(QStringLiteral("saveLayer"));
        ASSERT_EQ(int(layers.size()), c.layers);
        if (c.layers == 1) {
            EXPECT_EQ(layers.front().bounds, QRectF(-12, -7, 144, 61));
        }
        EXPECT_EQ(log.saveCount(), 1);
    }
}

TEST(BubblePainterTest, AnEmptySizePaintsNothingAndTheStillTimeStandsInForTheClock) {
    auto art = std::make_shared<ProbeArt>();
    canvas::CallLogCanvas log;
    BubblePainter back = painterFor(art, false, false);
    back.paint(log, QSizeF(0, 40), 3);
    back.paint(log, QSizeF(30, -1), 3);
    EXPECT_EQ(art->back, 0);
    EXPECT_TRUE(log.calls().empty());
    EXPECT_FALSE(back.shape());
    back.paint(log, QSizeF(30, 40), 3);
    back.animating = true;
    back.paint(log, QSizeF(30, 40), 3);
    EXPECT_EQ(art->times, (std::vector<double>{0.5, 3}));
}

TEST(BubblePainterTest, RepaintsUnlessEverythingIsTheSame) {
    auto art = std::make_shared<ProbeArt>();
    const BubblePainter base = painterFor(art, true, false);
    EXPECT_FALSE(painterFor(art, true, false).shouldRepaint(base));
    std::vector<BubblePainter> changed(7, base);
    changed[0].art = std::make_shared<ProbeArt>();
    changed[1].front = false;
    changed[2].still = true;
    changed[3].animating = true;
    changed[4].color = QColor(0x202020);
    changed[5].radius = 11;
    changed[6].mirrored = true;
    for (size_t i = 0; i < changed.size(); ++i) {
        EXPECT_TRUE(changed[i].shouldRepaint(base)) << i;
    }
}

struct LayersFixture {
    std::shared_ptr<ProbeArt> art = std::make_shared<ProbeArt>();
    BubbleLayers layers;
    QImage target = canvas::testing::blank(200, 100);
    int contentPaints = 0;

    LayersFixture() { layers.setArt(art); }
    void paint(std::optional<double> seconds,
               BubbleLook look = {QSizeF(120, 40), QColor(0xE4E8FF), 12, false}, quint64 content = 1) {
        QPainter p(&target);
        layers.paint(p, QPointF(20, 20), look, seconds, content, [this](QPainter&) { ++contentPaints; });
    }
};

TEST(BubbleLayersTest, AClockTickRedrawsOnlyTheMovingPasses) {
    LayersFixture f;
    f.paint(1.0);
    f.paint(1.0 + 1 / 30.0);
    f.paint(1.0 + 2 / 30.0);
    EXPECT_EQ(f.art->backStill, 1);
    EXPECT_EQ(f.art->frontStill, 1);
    EXPECT_EQ(f.contentPaints, 1);
    EXPECT_EQ(f.art->back, 3);
    EXPECT_EQ(f.art->front, 3);
    EXPECT_EQ(f.layers.stillRenders(), 1);
}

TEST(BubbleLayersTest, AMovingBackPassThatDrawsTheSameIsKept) {
    const BubbleLook light{QSizeF(120, 40), QColor(0xE4E8FF), 12, false};
    BubbleLook dark = light;
    dark.color = QColor(0x2B2D42);
    struct Step {
        double t;
        BubbleLook look;
    };
    struct Case {
        const char* name;
        bool layered;
        std::vector<Step> steps;
        int backs;
    };
    const Case cases[] = {
        {"held over ticks", false, {{1.0, light}, {1.0 + 1 / 30.0, light}, {1.0 + 2 / 30.0, light}}, 1},
        {"held over ticks, layered", true, {{1.0, light}, {1.0 + 1 / 30.0, light}, {1.5, light}}, 1},
        {"no longer the same", false, {{1.0, light}, {1.5, light}, {2.5, light}, {2.6, light}}, 3},
        {"a new colour", false, {{1.0, light}, {1.5, dark}, {1.6, dark}}, 2},
        {"a new colour, layered", true, {{1.0, light}, {1.5, dark}, {1.6, dark}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayersFixture f;
        f.art->holdsBefore = 2;
        f.art->layer = c.layered;
        for (const Step& step : c.steps) {
            f.target.fill(0);
            f.paint(step.t, step.look);
        }
        EXPECT_EQ(f.art->back, c.backs);
        // What shows is what a fresh decoration draws at the last step.
        LayersFixture fresh;
        fresh.art->holdsBefore = 2;
        fresh.art->layer = c.layered;
        fresh.paint(c.steps.back().t, c.steps.back().look);
        EXPECT_TRUE(canvas::testing::sameBytes(f.target, fresh.target));
    }
}

TEST(BubbleLayersTest, WithMotionOffEveryPaintShowsTheSameFrame) {
    LayersFixture f;
    f.paint(std::nullopt);
    const QImage first = f.target.copy();
    f.target.fill(0);
    f.paint(std::nullopt);
    EXPECT_TRUE(canvas::testing::sameBytes(first, f.target));
    EXPECT_EQ(f.layers.frameRenders(), 1);
    EXPECT_EQ(f.art->times, (std::vector<double>{0.5, 0.5}));  // back and front, once
    // The frame holds the still front's corner mark and the moving front's top line.
    EXPECT_GT(qAlpha(px(first, 20 + 118, 20 + 38)), 0);
    EXPECT_GT(qAlpha(px(first, 60, 20)), 0);
}

TEST(BubbleLayersTest, TheStillIsRedoneOnlyWhenWhatItShowsChanged) {
    const BubbleLook base{QSizeF(120, 40), QColor(0xE4E8FF), 12, false};
    struct Case {
        const char* name;
        BubbleLook look;
        quint64 content;
        int stills;
    };
    BubbleLook taller = base, darker = base, rounder = base, mirrored = base;
    taller.size = QSizeF(120, 58);
    darker.color = QColor(0x202020);
    rounder.radius = 8;
    mirrored.mirrored = true;
    for (const Case& c :
         {Case{"same", base, 1, 1}, Case{"size", taller, 1, 2}, Case{"colour", darker, 1, 2},
          Case{"radius", rounder, 1, 2}, Case{"mirrored", mirrored, 1, 2}, Case{"content", base, 2, 2}}) {
        SCOPED_TRACE(c.name);
        LayersFixture f;
        f.paint(1.0, base);
        f.paint(2.0, c.look, c.content);
        f.paint(3.0, c.look, c.content);
        EXPECT_EQ(f.layers.stillRenders(), c.stills);
        EXPECT_EQ(f.art->backStill, c.stills);
    }
}

// The frame as one image: the moving back pass, the still (its back pass, the content, its front
// pass) and the moving front pass drawn into one clear image, which then goes over the ground.
QImage oneImageFrame(const std::shared_ptr<BubbleArt>& art, const BubbleLook& look, double t,
                     const BubbleLayers::Content& content, QSize ground) {
    const QPointF origin(kBubbleOverhang.left(), kBubbleOverhang.top());
    const QSizeF full = QRectF(QPointF(0, 0), look.size).marginsAdded(kBubbleOverhang).size();
    auto pass = [&](bool front, bool still) {
        BubblePainter p = painterFor(art, front, still, look.mirrored);
        p.color = look.color;
        p.radius = look.radius;
        p.animating = !still;
        return p;
    };
    QImage stillImage = canvas::testing::blank(int(std::ceil(full.width())), int(std::ceil(full.height())));
    {
        canvas::RasterCanvas c(stillImage);
        c.translate(origin.x(), origin.y());
        pass(false, true).paint(c, look.size, t);
    }
    {
        QPainter p(&stillImage);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin);
        content(p);
    }
    {
        canvas::RasterCanvas c(stillImage);
        c.translate(origin.x(), origin.y());
        pass(true, true).paint(c, look.size, t);
    }
    QImage frame = canvas::testing::blank(stillImage.width(), stillImage.height());
    {
        canvas::RasterCanvas c(frame);
        c.translate(origin.x(), origin.y());
        pass(false, false).paint(c, look.size, t);
        c.drawImage(stillImage, -origin, canvas::Paint());
        pass(true, false).paint(c, look.size, t);
    }
    QImage out(ground, QImage::Format_ARGB32_Premultiplied);
    out.fill(0xFF808890u);
    QPainter p(&out);
    p.drawImage(QPointF(20, 20) - origin, frame);
    return out;
}

TEST(BubbleLayersTest, EveryRegisteredBubbleLooksAsIfItsFrameWereOneImage) {
    // The layers keep a layered art's moving passes in images of their own and start any other art's
    // frame from a copy of the still; the result stays within rounding of the single image.
    const auto content = [](QPainter& p) {
        p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000));
        p.fillRect(QRectF(12, 28, 90, 6), QColor(0x55000000));
    };
    const QSize ground(360, 140);
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (!entry.make) {
            continue;
        }
        for (const QColor& colour : {QColor(0xE4E8FF), QColor(0x2B2D42)}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(qPrintable(entry.id + QLatin1Char(' ') + colour.name() +
                                        (mirrored ? QStringLiteral(" mirrored") : QString())));
                const BubbleLook look{QSizeF(304, 85), colour, 12, mirrored};
                oneImageFrame(entry.make(), look, 1, content, ground);  // starts every sprite it needs
                zt::cosmetics::testing::drainSprites();
                BubbleLayers layers;
                layers.setArt(entry.make());
                QImage shown(ground, QImage::Format_ARGB32_Premultiplied);
                for (double t : {1.0, 1.37, 2.9}) {
                    shown.fill(0xFF808890u);
                    QPainter p(&shown);
                    layers.paint(p, QPointF(20, 20), look, t, 1, content);
                    p.end();
                    const QImage expected = oneImageFrame(entry.make(), look, t, content, ground);
                    int worst = 0;
                    for (int y = 0; y < ground.height(); ++y) {
                        for (int x = 0; x < ground.width(); ++x) {
                            const QRgb a = px(shown, x, y), b = px(expected, x, y);
                            for (int shift : {0, 8, 16, 24}) {
                                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                                worst = std::max(worst, std::abs(d));
                            }
                        }
                    }
                    EXPECT_LE(worst, 4) << "at t " << t;  // source-over regrouped rounds apart by a few levels
                }
            }
        }
    }
}

// The bakes handed over, run when the test says.
struct HeldBakes {
    std::vector<std::pair<BubbleBakes::Work, BubbleBakes::Deliver>> held;
    HeldBakes() {
        BubbleBakes::setExecutor([this](BubbleBakes::Work work, BubbleBakes::Deliver deliver) {
            held.emplace_back(std::move(work), std::move(deliver));
        });
    }
    ~HeldBakes() { BubbleBakes::setExecutor(nullptr); }
    HeldBakes(const HeldBakes&) = delete;
    HeldBakes& operator=(const HeldBakes&) = delete;
    // Runs every bake held; answers how many came back with a still.
    int runAll() {
        int made = 0;
        for (auto& [work, deliver] : std::exchange(held, {})) {
            std::shared_ptr<BubbleStillBake> baked = work();
            made += baked ? 1 : 0;
            deliver(std::move(baked));
        }
        return made;
    }
};

TEST(BubbleRowDecorationsTest, AFirstStillBakedOffTheUiThreadShowsWhatTheUiThreadDraws) {
    const auto content = [](QPainter& p) {
        p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000));
        p.fillRect(QRectF(12, 28, 90, 6), QColor(0x55000000));
    };
    const QRectF box(20, 20, 304, 85);
    const QString row = QStringLiteral("row:a");
    const auto paintOn = [&](BubbleRowDecorations& rows, const QString& id, const QColor& colour,
                             bool mirrored, double ratio, double t) {
        QImage image(int(360 * ratio), int(140 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0xFF808890u);
        QPainter p(&image);
        rows.paint(p, row, id, box, colour, 12, mirrored, true, t, 1, content, t + 1 / 30.0);
        return image;
    };
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (!entry.make) {
            continue;
        }
        for (const QColor& colour : {QColor(0xE4E8FF), QColor(0x2B2D42)}) {
            for (const bool mirrored : {false, true}) {
                for (const double ratio : {1.0, 2.0}) {
                    SCOPED_TRACE(qPrintable(entry.id + QLatin1Char(' ') + colour.name() +
                                            (mirrored ? QStringLiteral(" mirrored") : QString()) +
                                            QStringLiteral(" at ") + QString::number(ratio)));
                    // Drawn on this thread, every sprite it asks for arrived.
                    BubbleRowDecorations here;
                    paintOn(here, entry.id, colour, mirrored, ratio, 1);
                    testing::drainSprites();
                    BubbleRowDecorations fresh;
                    const QImage expected = paintOn(fresh, entry.id, colour, mirrored, ratio, 1);
                    const QImage expectedLater = paintOn(fresh, entry.id, colour, mirrored, ratio, 1.37);

                    HeldBakes bakes;
                    BubbleRowDecorations baked;
                    QStringList arrived;
                    baked.bakeFirstStills([&](const QString& key) { arrived.append(key); });
                    BubbleRowDecorations bare;
                    const QImage plain =
                        paintOn(bare, QStringLiteral("bubble.none"), colour, mirrored, ratio, 1);
                    EXPECT_TRUE(canvas::testing::sameBytes(
                        paintOn(baked, entry.id, colour, mirrored, ratio, 1), plain))
                        << "the content alone while the bake is out";
                    paintOn(baked, entry.id, colour, mirrored, ratio, 1);
                    ASSERT_EQ(bakes.held.size(), 1u) << "one bake for the bubble";
                    ASSERT_TRUE(baked.layersOf(row)->waitingForBake());
                    EXPECT_EQ(baked.layersOf(row)->stillRenders(), 0);
                    EXPECT_EQ(bakes.runAll(), 1);
                    EXPECT_EQ(arrived, QStringList{row});
                    EXPECT_EQ(baked.layersOf(row)->framesFromBake(), 0);
                    // The still front pass drawn into a clear image and laid over the content is
                    // source-over regrouped: a few levels of rounding apart, no more.
                    EXPECT_LE(canvas::testing::maxDifference(
                                  paintOn(baked, entry.id, colour, mirrored, ratio, 1), expected),
                              4);
                    EXPECT_LE(canvas::testing::maxDifference(
                                  paintOn(baked, entry.id, colour, mirrored, ratio, 1.37), expectedLater),
                              4);
                    EXPECT_EQ(baked.layersOf(row)->stillRenders(), 1);
                    EXPECT_EQ(baked.layersOf(row)->framesFromBake(), 1)
                        << "the first frame laid from the moving passes the bake drew";
                    EXPECT_TRUE(bakes.held.empty()) << "later stills are drawn here";
                }
            }
        }
    }
}

// What lies under a decoration that moves nothing under its still goes into the still, from the bake
// and when the still is drawn again here: either way the bubble shows what the same fill drawn on the
// painter under the decoration shows.
TEST(BubbleRowDecorationsTest, WhatLiesUnderTheDecorationShowsTheSameFromTheStill) {
    const auto content = [](QPainter& p) { p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000)); };
    const QRectF box(20, 20, 304, 85);
    const QString row = QStringLiteral("row:a");
    const QColor colour(0xE4E8FF);
    // A soft rim and an opaque fill, as a row's bubble body is.
    const auto body = [size = box.size()](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawRoundedRect(QRectF(QPointF(-3, -1), size + QSizeF(6, 6)), 15, 15);
        p.setBrush(QColor(0xE4E8FF));
        p.drawRoundedRect(QRectF(QPointF(0, 0), size), 12, 12);
    };
    const auto paintOn = [&](BubbleRowDecorations& rows, const QString& id, double ratio, double t,
                             quint64 contentKey, bool handed) {
        QImage image(int(360 * ratio), int(140 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0xFF808890u);
        QPainter p(&image);
        // As a row's painter draws.
        p.setRenderHint(QPainter::Antialiasing);
        if (!handed) {
            p.save();
            p.translate(box.topLeft());
            body(p);
            p.restore();
        }
        rows.paint(p, row, id, box, colour, 12, false, true, t, contentKey, content, t + 1 / 30.0,
                   std::nullopt, handed ? BubbleUnder{body, body, {}} : BubbleUnder{});
        return image;
    };
    int held = 0;
    eachDrawnBubbleAtBothRatios([&](const QString& id, double ratio) {
        BubbleRowDecorations here;
        paintOn(here, id, ratio, 1, 1, false);
        testing::drainSprites();
        BubbleRowDecorations fresh;
        const QImage expected = paintOn(fresh, id, ratio, 1, 1, false);
        const QImage expectedAgain = paintOn(fresh, id, ratio, 1.37, 2, false);

        HeldBakes bakes;
        BubbleRowDecorations baked;
        baked.bakeFirstStills([](const QString&) {});
        EXPECT_LE(
            canvas::testing::maxDifference(paintOn(baked, id, ratio, 1, 1, true),
                                           paintOn(fresh, QStringLiteral("bubble.none"), ratio, 1, 1, false)),
            0)
            << "the content alone on what lies under it while the bake is out";
        EXPECT_EQ(bakes.runAll(), 1);
        EXPECT_LE(canvas::testing::maxDifference(paintOn(baked, id, ratio, 1, 1, true), expected), 4);
        const bool fromBake = baked.layersOf(row)->stillHoldsUnder();
        // Another content key: the still is drawn again here, by the art the bake brought.
        EXPECT_LE(canvas::testing::maxDifference(paintOn(baked, id, ratio, 1.37, 2, true), expectedAgain), 4);
        EXPECT_EQ(baked.layersOf(row)->stillHoldsUnder(), fromBake)
            << "the still drawn here holds it where the bake's did";
        held += fromBake ? 1 : 0;
    });
    EXPECT_GT(held, 0) << "some decoration moves nothing under its still";
}

// A row stands at a fraction of a device pixel: under a clip of rectangles the still, what lies under
// it and the frames are laid one to one at the nearest pixel where their rims are clear, and every
// registered bubble shows what the engine's transformed draw of them shows, from its bake and drawn
// here alike, still and moving.
TEST(BubbleRowDecorationsTest, ABubbleAtAFractionOfAPixelLaysThePixelsOfTheEnginesDraw) {
    const auto content = [](QPainter& p) { p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000)); };
    const QString row = QStringLiteral("row:a");
    const QColor colour(0xE4E8FF);
    const auto body = [](QSizeF size) {
        return [size](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 30));
            p.drawRoundedRect(QRectF(QPointF(-3, -1), size + QSizeF(6, 6)), 15, 15);
            p.setBrush(QColor(0xE4E8FF));
            p.drawRoundedRect(QRectF(QPointF(0, 0), size), 12, 12);
        };
    };
    const auto paintOn = [&](BubbleRowDecorations& rows, const QString& id, const QRectF& box, double ratio,
                             double t, bool rectangles) {
        QImage image(int(360 * ratio), int(140 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0xFF808890u);
        QPainter p(&image);
        // As the list paints a row: anti-aliased, clipped to whole device pixels.
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(QRectF(4, 6, 340, 125));
        rows.paint(p, row, id, box, colour, 12, false, true, t, 1, content, t + 1 / 30.0, std::nullopt,
                   BubbleUnder{body(box.size()), body(box.size()), {}}, nullptr, rectangles);
        return image;
    };
    int rimmed = 0;
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (!entry.make) {
            continue;
        }
        for (const double ratio : {1.0, 2.0}) {
            // Device fractions on either side of a half, and one on whole pixels.
            for (const QPointF at : {QPointF(20.3, 20.35), QPointF(20.65, 20.1), QPointF(20, 21)}) {
                SCOPED_TRACE(qPrintable(entry.id + QStringLiteral(" at ratio ") + QString::number(ratio) +
                                        QStringLiteral(", ") + QString::number(at.x()) + QLatin1Char(',') +
                                        QString::number(at.y())));
                const QRectF box(at, QSizeF(304, 85));
                {
                    // Every sprite it asks for made first.
                    BubbleRowDecorations here;
                    paintOn(here, entry.id, box, ratio, 1, false);
                    testing::drainSprites();
                }
                for (const bool fromBake : {false, true}) {
                    SCOPED_TRACE(fromBake ? "from its bake" : "drawn here");
                    std::optional<HeldBakes> bakes;
                    if (fromBake) {
                        bakes.emplace();
                    }
                    BubbleRowDecorations engine, nearest;
                    for (BubbleRowDecorations* rows : {&engine, &nearest}) {
                        if (fromBake) {
                            rows->bakeFirstStills([](const QString&) {});
                            paintOn(*rows, entry.id, box, ratio, 1, rows == &nearest);
                        }
                    }
                    if (fromBake) {
                        bakes->runAll();
                    }
                    for (const double t : {1.0, 1.0 + 1 / 30.0, 1.37}) {
                        EXPECT_TRUE(
                            canvas::testing::sameBytes(paintOn(engine, entry.id, box, ratio, t, false),
                                                       paintOn(nearest, entry.id, box, ratio, t, true)))
                            << "at t " << t;
                    }
                    rimmed += canvas::clearRim(nearest.layersOf(row)->stillImage(), 1);
                }
            }
        }
    }
    EXPECT_GT(rimmed, 0) << "some still's rim is clear";
}

// While the first still is out, the bubble's body is drawn directly at every paint: a paint of a thin
// part of the row beside the bubble, whose clip misses where the body reaches, leaves it undrawn, and
// shows what drawing it shows there.
TEST(BubbleRowDecorationsTest, APaintWhoseClipMissesTheBodyLeavesItUndrawn) {
    const QRectF box(40, 20, 250, 60);
    const QString row = QStringLiteral("row:a");
    const QRectF reach(QPointF(-4, -4), box.size() + QSizeF(8, 10));
    int bodies = 0;
    const auto body = [&](QPainter& p) {
        ++bodies;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawRoundedRect(QRectF(QPointF(-3, 0), box.size() + QSizeF(6, 5)), 15, 15);
        p.setBrush(QColor(0xE4E8FF));
        p.drawRoundedRect(QRectF(QPointF(0, 0), box.size()), 12, 12);
    };
    const QString id = bubbleEntries().front().id;
    HeldBakes bakes;
    BubbleRowDecorations rows;
    rows.bakeFirstStills([](const QString&) {});
    const auto paintOn = [&](std::optional<QRectF> clip, bool reaching) {
        QImage image(360, 120, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(0xFF808890u);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (clip) {
            p.setClipRect(*clip);
        }
        const BubbleUnder under{body, body, reaching ? reach : QRectF()};
        rows.paint(
            p, row, id, box, QColor(0xE4E8FF), 12, false, false, 0, 1,
            [](QPainter& q) { q.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000)); }, std::nullopt,
            std::nullopt, under, nullptr, true);
        return image;
    };
    paintOn(std::nullopt, true);
    ASSERT_TRUE(rows.waitingForBake(row));
    EXPECT_EQ(bodies, 1);
    struct Clip {
        const char* name;
        QRectF clip;
        bool drawn;
    };
    const Clip clips[] = {
        {"left of the body", QRectF(0, 0, 35.5, 120), false},
        {"under the body", QRectF(0, 86.5, 360, 20), false},
        {"the body's rim", QRectF(0, 0, 36.5, 120), true},
        {"within the bubble", QRectF(100, 30, 20, 20), true},
    };
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.name);
        const int before = bodies;
        const QImage shown = paintOn(c.clip, true);
        EXPECT_EQ(bodies - before, c.drawn ? 1 : 0);
        EXPECT_TRUE(canvas::testing::sameBytes(shown, paintOn(c.clip, false))) << "as drawing it shows";
    }
    EXPECT_TRUE(rows.waitingForBake(row));
}

// A content handed to the bake in a form of values is drawn into the still there: this thread draws
// it once, while the bake is out, and the still shows what this thread draws. A content changed while
// the bake was out is drawn here into the still, as the new content.
TEST(BubbleRowDecorationsTest, AContentHandedToTheBakeIsDrawnOnceOnThisThread) {
    const QRectF box(20, 20, 304, 85);
    const QString row = QStringLiteral("row:a");
    const QColor colour(0xE4E8FF);
    const auto drawContent = [](quint64 key) {
        return [key](QPainter& p) {
            p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000));
            p.fillRect(QRectF(12, 28, 40 + 30 * double(key), 6), QColor(0x55003000));
        };
    };
    int drawnHere = 0;
    int formsMade = 0;
    const auto paintOn = [&](BubbleRowDecorations& rows, const QString& id, double ratio, quint64 key,
                             bool handed) {
        QImage image(int(360 * ratio), int(140 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0xFF808890u);
        QPainter p(&image);
        const BubbleLayers::Content content = [&, key](QPainter& q) {
            ++drawnHere;
            drawContent(key)(q);
        };
        BubbleLayers::ContentForBake forBake;
        if (handed) {
            forBake = [&, key]() -> BubbleLayers::Content {
                ++formsMade;
                return drawContent(key);
            };
        }
        rows.paint(p, row, id, box, colour, 12, false, false, 0, key, content, std::nullopt, std::nullopt, {},
                   forBake);
        return image;
    };
    int bakedWhole = 0;
    eachDrawnBubbleAtBothRatios([&](const QString& id, double ratio) {
        BubbleRowDecorations here;
        paintOn(here, id, ratio, 1, false);
        testing::drainSprites();
        BubbleRowDecorations fresh;
        const QImage expected = paintOn(fresh, id, ratio, 1, false);
        const QImage expectedChanged = paintOn(fresh, id, ratio, 2, false);

        for (const bool changed : {false, true}) {
            SCOPED_TRACE(changed ? "content changed while the bake was out" : "same content");
            HeldBakes bakes;
            BubbleRowDecorations baked;
            baked.bakeFirstStills([](const QString&) {});
            drawnHere = 0;
            formsMade = 0;
            paintOn(baked, id, ratio, 1, true);
            if (bakes.held.empty()) {
                EXPECT_EQ(formsMade, 0) << "no bake, no form for it";
                continue;
            }
            EXPECT_EQ(formsMade, 1);
            EXPECT_EQ(drawnHere, 1) << "the content alone while the bake is out";
            EXPECT_EQ(bakes.runAll(), 1);
            const quint64 key = changed ? 2 : 1;
            EXPECT_LE(canvas::testing::maxDifference(paintOn(baked, id, ratio, key, true),
                                                     changed ? expectedChanged : expected),
                      4);
            EXPECT_EQ(baked.layersOf(row)->stillRenders(), 1);
            EXPECT_EQ(formsMade, 1) << "asked only when the bake is sent";
            if (!changed) {
                EXPECT_EQ(drawnHere, 1) << "not drawn again into the still";
                bakedWhole += drawnHere == 1 ? 1 : 0;
            } else {
                EXPECT_EQ(drawnHere, 2) << "the new content is drawn here";
            }
        }
    });
    EXPECT_GT(bakedWhole, 0);
}

// A bake sent while the row does not animate yet draws the moving passes at the clock's time given
// for it: the first frame once the row animates within a few steps after that time is laid from them,
// and shows what this thread draws for that time; further on or before it, the first frame is drawn
// here for the time shown.
TEST(BubbleRowDecorationsTest, AFirstFrameIsLaidFromTheBakeOnlyNearTheTimeItsPassesWereDrawnFor) {
    const auto content = [](QPainter& p) { p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000)); };
    const QRectF box(20, 20, 304, 85);
    const QString row = QStringLiteral("row:a");
    const QColor colour(0xE4E8FF);
    const auto paintOn = [&](BubbleRowDecorations& rows, const QString& id, std::optional<double> t,
                             std::optional<double> bakeAt = std::nullopt) {
        QImage image(360, 140, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xFF808890u);
        QPainter p(&image);
        rows.paint(p, row, id, box, colour, 12, false, t.has_value(), t.value_or(0), 1, content,
                   t ? std::optional<double>(*t + 1 / 30.0) : std::nullopt, bakeAt);
        return image;
    };
    // When the clock shows the row first, and whether the bake's passes are laid for it.
    const struct {
        double shown;
        bool laid;
    } kCases[] = {{2.0, true}, {2.05, true}, {2.3, false}, {1.9, false}};
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (!entry.make) {
            continue;
        }
        for (const auto& c : kCases) {
            SCOPED_TRACE(qPrintable(entry.id + QStringLiteral(" shown at ") + QString::number(c.shown)));
            BubbleRowDecorations here;
            paintOn(here, entry.id, c.shown);
            testing::drainSprites();
            BubbleRowDecorations fresh;
            const QImage expected = paintOn(fresh, entry.id, c.laid ? 2.0 : c.shown);

            HeldBakes bakes;
            BubbleRowDecorations baked;
            baked.bakeFirstStills([](const QString&) {});
            paintOn(baked, entry.id, std::nullopt, 2.0);
            ASSERT_EQ(bakes.runAll(), 1);
            EXPECT_LE(canvas::testing::maxDifference(paintOn(baked, entry.id, c.shown), expected), 4);
            EXPECT_EQ(baked.layersOf(row)->framesFromBake(), c.laid ? 1 : 0);
        }
    }
}

// Once a first frame laid from the moving passes its bake drew is on screen, the next step repaints
// where that frame and the next one move: that part painted over the screen as it was gives what a
// whole paint of the step gives, for every registered bubble at both ratios.
TEST(BubbleRowDecorationsTest, AStepAfterAFirstFrameFromTheBakeRepaintsAllThatMoved) {
    if (!ahead::enabled()) {
        GTEST_SKIP() << "no worker thread on this machine";
    }
    const auto content = [](QPainter& p) { p.fillRect(QRectF(12, 12, 150, 6), QColor(0x55000000)); };
    const QRectF box(20, 20, 304, 85);
    const QString row = QStringLiteral("row:a");
    const QColor colour(0xE4E8FF);
    constexpr double kFirst = 2.0;
    constexpr double kNext = kFirst + 1 / 30.0;
    int known = 0;
    const auto paintOn = [&](BubbleRowDecorations& rows, const QString& id, QImage& image, double t,
                             std::optional<QRectF> clip = std::nullopt) {
        // As the list repaints a part: its ground first, then the row over it.
        QPainter p(&image);
        if (clip) {
            p.setClipRect(*clip);
        }
        p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), QColor(0xFF808890u));
        rows.paint(p, row, id, box, colour, 12, false, true, t, 1, content, t + 1 / 30.0, std::nullopt, {},
                   nullptr, true);
    };
    eachDrawnBubbleAtBothRatios([&](const QString& id, double ratio) {
        BubbleRowDecorations here;
        QImage warm(QSize(360, 140) * ratio, QImage::Format_ARGB32_Premultiplied);
        warm.setDevicePixelRatio(ratio);
        paintOn(here, id, warm, kFirst);
        testing::drainSprites();
        // The screen, stepped by the part the layers answer, and a twin painted whole at the step.
        QImage screens[2];
        std::optional<QRectF> moves[2];
        for (int whole = 0; whole < 2; ++whole) {
            HeldBakes bakes;
            BubbleRowDecorations baked;
            baked.bakeFirstStills([](const QString&) {});
            QImage& screen = screens[whole];
            screen = QImage(QSize(360, 140) * ratio, QImage::Format_ARGB32_Premultiplied);
            screen.setDevicePixelRatio(ratio);
            paintOn(baked, id, screen, kFirst);
            ASSERT_EQ(bakes.runAll(), 1);
            paintOn(baked, id, screen, kFirst);
            ASSERT_EQ(baked.layersOf(row)->framesFromBake(), 1);
            // The still was drawn at that paint: the host repaints the whole bubble once more
            // before the frame's moving pixels tell it where the next step repaints.
            ASSERT_FALSE(baked.stepRect(row, kFirst));
            paintOn(baked, id, screen, kFirst);
            moves[whole] = baked.stepRect(row, kNext);
            if (whole) {
                paintOn(baked, id, screen, kNext);
            } else {
                paintOn(baked, id, screen, kNext,
                        moves[whole] ? std::optional<QRectF>(moves[whole]->translated(box.topLeft()))
                                     : std::nullopt);
            }
        }
        EXPECT_EQ(moves[0], moves[1]);
        EXPECT_EQ(canvas::testing::maxDifference(screens[0], screens[1]), 0);
        known += moves[0] ? 1 : 0;
    });
    EXPECT_GT(known, 0) << "some steps repaint a part of the bubble";
}

TEST(BubbleRowDecorationsTest, ABakeForARowThatWentIsGivenUp) {
    HeldBakes bakes;
    BubbleRowDecorations rows;
    int arrived = 0;
    rows.bakeFirstStills([&](const QString&) { ++arrived; });
    QImage target = canvas::testing::blank(400, 200);
    QPainter p(&target);
    rows.paint(p, QStringLiteral("row:a"), QStringLiteral("bubble.lace"), QRectF(20, 20, 120, 40),
               QColor(0xE4E8FF), 12, false, true, 1.0, 1, [](QPainter&) {});
    ASSERT_EQ(bakes.held.size(), 1u);
    rows.keepOnly({});
    EXPECT_EQ(bakes.runAll(), 0) << "not baked for nobody";
    EXPECT_EQ(arrived, 0);
}

TEST(BubbleRowDecorationsTest, RowsKeepTheirOwnDecorationUntilPruned) {
    BubbleRowDecorations rows;
    QImage target = canvas::testing::blank(400, 200);
    QPainter p(&target);
    int contents = 0;
    auto content = [&](QPainter&) { ++contents; };
    rows.paint(p, QStringLiteral("row:a"), QStringLiteral("bubble.lace"), QRectF(20, 20, 120, 40),
               QColor(0xE4E8FF), 12, false, true, 1.0, 1, content);
    rows.paint(p, QStringLiteral("row:b"), QStringLiteral("bubble.nothing"), QRectF(20, 100, 120, 40),
               QColor(0xE4E8FF), 12, true, true, 1.0, 1, content);
    rows.paint(p, QStringLiteral("row:a"), QStringLiteral("bubble.lace"), QRectF(20, 20, 120, 40),
               QColor(0xE4E8FF), 12, false, true, 1.1, 1, content);
    EXPECT_EQ(contents, 2);  // row a's content once (cached), row b's drawn plainly
    ASSERT_TRUE(rows.layersOf(QStringLiteral("row:a")));
    EXPECT_TRUE(dynamic_cast<LaceBubble*>(rows.layersOf(QStringLiteral("row:a"))->art()));
    EXPECT_EQ(rows.layersOf(QStringLiteral("row:b"))->art(), nullptr);
    rows.keepOnly({QStringLiteral("row:a")});
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(BubbleRowDecorations::draws(QStringLiteral("bubble.vines")));
    EXPECT_FALSE(BubbleRowDecorations::draws(std::nullopt));
}

TEST(BubbleDecorationTest, ANewIdReplacesTheDecorationAndAnUnknownOneLeavesTheChild) {
    auto* child = new QLabel(QStringLiteral("hi"));
    child->setFixedSize(100, 40);
    BubbleDecoration view(child, QStringLiteral("bubble.vines"), QColor(0xE4E8FF), 12);
    view.resize(view.sizeHint());
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.bubbleRect(), QRectF(child->geometry()));
    EXPECT_EQ(view.size(), QSize(124, 61));
    BubbleArt* vines = view.art();
    EXPECT_TRUE(dynamic_cast<VinesBubble*>(vines));

    view.setColor(QColor(0x202020));
    view.setMirrored(true);
    view.setRadius(8);
    EXPECT_EQ(view.art(), vines);

    view.setBubbleId(QStringLiteral("bubble.lace"));
    EXPECT_TRUE(dynamic_cast<LaceBubble*>(view.art()));
    view.setBubbleId(QStringLiteral("bubble.unknown"));
    EXPECT_EQ(view.art(), nullptr);
    EXPECT_FALSE(view.ticking().animating());

    EXPECT_TRUE(BubbleDecoration::draws(QStringLiteral("bubble.aqua")));
    EXPECT_FALSE(BubbleDecoration::draws(std::nullopt));
    EXPECT_TRUE(BubbleDecoration::draws(QStringLiteral("bubble.moonfiligree")));
    EXPECT_FALSE(BubbleDecoration::draws(QStringLiteral("bubble.unknown")));
}

TEST(BubbleDecorationTest, TheWidgetDrawsItsChildInsideTheDecoration) {
    auto* child = new QLabel(QStringLiteral("hello"));
    child->setFixedSize(120, 40);
    BubbleDecoration view(child, QStringLiteral("bubble.lace"), QColor(0xE4E8FF), 12, false, false);
    view.resize(view.sizeHint());
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Lace threads lie just outside the bubble's top edge, inside the overhang.
    int outside = 0;
    for (int x = 30; x < 110; ++x) {
        outside += qAlpha(px(shot, x, 7 - 2)) > 0 ? 1 : 0;
    }
    EXPECT_GT(outside, 40);
    EXPECT_EQ(view.layers().stillRenders(), 1);
}

// Display frames on demand, stamped 1/60 s apart.
class StepFrames final : public FrameSource {
public:
    double refreshRate(const QWidget*) const override { return 60; }
    int requestFrame(QWidget*, std::function<void(qint64)> onFrame) override {
        pending_.emplace(next_, std::move(onFrame));
        return next_++;
    }
    void cancelFrame(int id) override { pending_.erase(id); }
    void deliver() {
        stampUs_ += 16667;
        for (auto& [id, onFrame] : std::exchange(pending_, {})) {
            onFrame(stampUs_);
        }
    }

private:
    std::map<int, std::function<void(qint64)>> pending_;
    int next_ = 1;
    qint64 stampUs_ = 0;
};

TEST(BubbleDecorationTest, WhileItAnimatesATickRedrawsOnlyTheMovingPasses) {
    StepFrames frames;
    auto* child = new QLabel(QStringLiteral("hello"));
    child->setFixedSize(120, 40);
    BubbleDecoration view(child, QStringLiteral("bubble.aqua"), QColor(0xE4E8FF), 12, false, true, nullptr,
                          &frames);
    view.resize(view.sizeHint());
    view.show();
    EXPECT_TRUE(view.ticking().animating());
    frames.deliver();  // the own ticker's first frame is its time 0
    QApplication::processEvents();
    const int before = view.layers().frameRenders();
    for (int tick = 0; tick < 3; ++tick) {
        frames.deliver();
        QApplication::processEvents();
    }
    EXPECT_EQ(view.layers().frameRenders(), before + 3);
    EXPECT_EQ(view.layers().stillRenders(), 1);

    view.setAnimate(false);
    EXPECT_FALSE(view.ticking().animating());
    QApplication::processEvents();
    const int still = view.layers().frameRenders();
    frames.deliver();
    view.repaint();
    EXPECT_EQ(view.layers().frameRenders(), still);  // the still time, drawn once
}

TEST(BubbleSampleTest, PaddingRadiusAndColourComeFromTheFontSizeAndTheme) {
    BubbleSample sample(QStringLiteral("bubble.aqua"), QStringLiteral("Hello"), std::nullopt, 15, false);
    const ZtTokens tokens = zt(&sample);
    EXPECT_EQ(sample.fill(), tokens.colors.bubbleIc);
    EXPECT_EQ(sample.radius(), 12 * tokens.radiusScale);
    const QMargins padding = sample.label()->contentsMargins();
    EXPECT_EQ(padding.left(), 12);
    EXPECT_EQ(padding.top(), 8);
    EXPECT_EQ(sample.label()->font().pixelSize(), 15);
    EXPECT_TRUE(dynamic_cast<AquaBubble*>(sample.decoration()->art()));

    BubbleSample ooc(std::nullopt, QStringLiteral("Hello"), QColor(0xEEEEEE), 11);
    EXPECT_EQ(ooc.fill(), QColor(0xEEEEEE));
    EXPECT_EQ(ooc.label()->contentsMargins().left(), 9);
    EXPECT_EQ(ooc.label()->contentsMargins().top(), 6);
    EXPECT_EQ(ooc.decoration()->art(), nullptr);
}

}  // namespace
}  // namespace zt::cosmetics
