// Nameplates: the registry (a new plate per lookup, the debug map first, unknown ids give nothing),
// the table's values, the layer keys at several pixel ratios, the shared plate rasters (shared per
// size and ratio, least recently used first out at 40, a sub-pixel layer made 1 × 1), the plate
// geometry, and the painter: empty sizes ask nothing of the plate, the scrim's end, clipping and the
// rim, the moving layer's time and layer, when a new painter repaints, and the frames rows share.

#include "core/cosmetics/nameplate_art.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {
namespace {

using canvas::testing::blank;
using canvas::testing::px;
using zt::testing::SpyPlate;

class DebugPlates : public ::testing::Test {
protected:
    void TearDown() override {
        debugNameplateArts().clear();
        PlateImages::clear();
    }
};

TEST_F(DebugPlates, EveryLookupMakesANewPlateAndTheDebugMapWinsOverBuiltInIds) {
    int made = 0;
    debugNameplateArts().insert(QStringLiteral("nameplate.glacier"), [&made] {
        ++made;
        return std::make_unique<SpyPlate>();
    });
    const auto first = nameplateArtFor(QStringLiteral("nameplate.glacier"));
    const auto second = nameplateArtFor(QStringLiteral("nameplate.glacier"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(made, 2);
    EXPECT_NE(dynamic_cast<SpyPlate*>(first.get()), nullptr);

    // An absent id never reads the map, not even an entry under the empty text.
    debugNameplateArts().insert(QString(), [&made] {
        ++made;
        return std::make_unique<SpyPlate>();
    });
    EXPECT_EQ(nameplateArtFor(std::nullopt), nullptr);
    EXPECT_EQ(made, 2);

    EXPECT_EQ(nameplateArtFor(QStringLiteral("nameplate.nothing")), nullptr);
    EXPECT_FALSE(NameplateDecoration::draws(QStringLiteral("nameplate.nothing")));
    EXPECT_TRUE(NameplateDecoration::draws(QStringLiteral("nameplate.glacier")));
}

TEST(PlateTable, HoldsEveryBuiltInPlateInRegistryOrder) {
    const auto rows = builtInPlates();
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_STREQ(rows.front().id, "nameplate.aurora");
    EXPECT_STREQ(rows.back().id, "nameplate.midnightsparks");

    struct Plate : TablePlate {
        using TablePlate::TablePlate;
        void paintStill(canvas::Canvas&, const PlateShape&) override {}
        void paintMoving(canvas::Canvas&, const PlateShape&, double) override {}
    };
    const Plate inkPeaks("nameplate.inkpeaks");
    EXPECT_EQ(inkPeaks.cacheKey(), u"InkPeaksPlate");
    EXPECT_EQ(inkPeaks.stillTime(), 15);
    EXPECT_EQ(inkPeaks.calmStrength(), 0.85);
    EXPECT_EQ(inkPeaks.calm(), canvas::Color(0xFFF2EFE6u));
    const Plate sparks("nameplate.midnightsparks");
    EXPECT_EQ(sparks.stillTime(), 1.4);
    EXPECT_FALSE(sparks.layered());
    EXPECT_TRUE(sparks.isDark());
    const Plate aurora("nameplate.aurora");
    EXPECT_TRUE(aurora.layered());
    EXPECT_EQ(aurora.stillTime(), 2.4);
    // The default inks follow the dark flag.
    const Plate glacier("nameplate.glacier");
    EXPECT_EQ(glacier.ink(), canvas::Color(0xFF1E1A2Cu));
    EXPECT_EQ(glacier.inkMuted(), canvas::Color(0xFF4A4458u));
    EXPECT_EQ(aurora.ink(), canvas::Color(0xFFF8F5FFu));
    EXPECT_EQ(aurora.inkMuted(), canvas::Color(0xFFD2CCE6u));
    EXPECT_THROW(Plate("nameplate.unknown"), std::logic_error);
}

TEST(PlateKeys, WriteSizesWithOneDecimalAndTheRatioInItsShortestForm) {
    const SpyPlate plate(nullptr, QStringLiteral("GlacierPlate"));
    struct Case {
        double ratio;
        const char* key;
    };
    const Case cases[] = {
        {2, "GlacierPlate|still|320.0x64.0|320.0x64.0@2.0"},
        {1, "GlacierPlate|still|320.0x64.0|320.0x64.0@1.0"},
        {1.5, "GlacierPlate|still|320.0x64.0|320.0x64.0@1.5"},
        {2.625, "GlacierPlate|still|320.0x64.0|320.0x64.0@2.625"},
    };
    for (const Case& c : cases) {
        const PlateShape shape{QSizeF(320, 64), 14, c.ratio};
        EXPECT_EQ(plate.layerKey(shape, QStringLiteral("still"), shape.size), QLatin1String(c.key));
    }
    const PlateShape shape{QSizeF(300.24, 40), 0, 1.25};
    EXPECT_EQ(plate.layerKey(shape, QStringLiteral("logs"), QSizeF(12.34, 5)),
              u"GlacierPlate|logs|300.2x40.0|12.3x5.0@1.25");
}

TEST_F(DebugPlates, ViewsOfOnePlateShareARasterPerSizeAndRatio) {
    SpyPlate::Log log;
    SpyPlate a(&log);
    SpyPlate b(&log);
    QImage first = a.stillImage(PlateShape{QSizeF(320, 64), 14, 2});
    QImage second = b.stillImage(PlateShape{QSizeF(320, 64), 8, 2});  // the radius is not part of the key
    EXPECT_EQ(log.stills, 1);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first.size(), QSize(640, 128));
    EXPECT_EQ(PlateImages::size(), 1);
    const QImage third = b.stillImage(PlateShape{QSizeF(320, 64), 14, 1.5});
    EXPECT_EQ(log.stills, 2);
    EXPECT_EQ(third.size(), QSize(480, 96));
    EXPECT_EQ(PlateImages::size(), 2);
}

TEST_F(DebugPlates, TheLeastRecentlyUsedRasterGoesFirst) {
    const SpyPlate plate;
    const PlateShape shape{QSizeF(10, 10), 0, 1};
    int made = 0;
    auto ask = [&](int i) {
        plate.texture(shape, QString::number(i), QSizeF(2, 2), [&made](canvas::Canvas&) { ++made; });
    };
    for (int i = 0; i < PlateImages::kCapacity; ++i) {
        ask(i);
    }
    ask(1);   // used again: now the most recent
    ask(40);  // the 41st key drops the oldest, 0
    EXPECT_EQ(PlateImages::size(), PlateImages::kCapacity);
    EXPECT_FALSE(PlateImages::contains(plate.layerKey(shape, QStringLiteral("0"), QSizeF(2, 2))));
    EXPECT_TRUE(PlateImages::contains(plate.layerKey(shape, QStringLiteral("1"), QSizeF(2, 2))));
    EXPECT_EQ(made, 41);
    ask(0);  // made again
    EXPECT_EQ(made, 42);
    ask(1);
    EXPECT_EQ(made, 42);
}

TEST(PlateRasters, ASubPixelLayerBecomesOnePixelAndSizesRoundUp) {
    EXPECT_EQ(rasterise(QSizeF(0.3, 0.3), {}, 1).size(), QSize(1, 1));
    EXPECT_EQ(rasterise(QSizeF(0, 5), {}, 2).size(), QSize(1, 10));
    EXPECT_EQ(rasterise(QSizeF(10.1, 3), {}, 1.5).size(), QSize(16, 5));
    // The drawing is in logical units.
    const QImage image = rasterise(
        QSizeF(4, 4),
        [](canvas::Canvas& c) { c.drawRect(QRectF(0, 0, 2, 2), canvas::Paint::fill(0xFF00FF00u)); }, 2);
    EXPECT_EQ(px(image, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(px(image, 4, 4), 0u);
}

TEST(PlateShapes, ScaleUnitAndControls) {
    EXPECT_EQ((PlateShape{QSizeF(300, 38.4), 0, 1}).scale(), 0.6);
    EXPECT_EQ((PlateShape{QSizeF(300, 20), 0, 1}).scale(), 0.6);
    EXPECT_EQ((PlateShape{QSizeF(300, 102.4), 0, 1}).scale(), 1.6);
    EXPECT_EQ((PlateShape{QSizeF(300, 300), 0, 1}).scale(), 1.6);
    EXPECT_EQ((PlateShape{QSizeF(300, 64), 0, 1}).scale(), 1.0);
    EXPECT_DOUBLE_EQ((PlateShape{QSizeF(300, 40), 0, 1}).unit(), 39);
    EXPECT_DOUBLE_EQ((PlateShape{QSizeF(200, 40), 0, 1}).unit(), 26);
    EXPECT_DOUBLE_EQ((PlateShape{QSizeF(600, 40), 0, 1}).unit(), 40);
    EXPECT_EQ((PlateShape{QSizeF(300, 40), 0, 1}).controls(), QRectF(QPointF(224, 4), QPointF(300, 36)));
}

TEST_F(DebugPlates, AnEmptySizeAsksNothingOfThePlate) {
    for (const QSizeF size : {QSizeF(0, 40), QSizeF(200, 0), QSizeF(-5, 10)}) {
        SpyPlate::Log log;
        SpyPlate plate(&log);
        canvas::CallLogCanvas canvas;
        NameplatePainter(plate, nullptr, false, 14, true, 1).paint(canvas, size);
        EXPECT_EQ(log.stills + log.questions + int(log.movingTimes.size()), 0);
        EXPECT_TRUE(canvas.calls().empty());
    }
}

TEST_F(DebugPlates, TheScrimFadesOutAt430OrFourFifthsOfTheWidth) {
    struct Case {
        int width;
        int clearFrom;  // the first pixel left alone
    };
    for (const Case c : {Case{600, 430}, Case{100, 80}}) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(NameplatePainter::scrimEnd(c.width), c.clearFrom);
        SpyPlate plate;
        plate.still = 0x00000000u;
        plate.calm_colour = 0xFF0000FFu;
        plate.strength = 1;
        QImage image = blank(c.width, 20);
        {
            canvas::RasterCanvas canvas(image);
            NameplatePainter(plate, nullptr, false, 0, false, 1).paint(canvas, QSizeF(c.width, 20));
        }
        EXPECT_GT(qAlpha(px(image, 1, 10)), 245);
        EXPECT_GT(qAlpha(px(image, c.clearFrom - 4, 10)), 0);
        EXPECT_EQ(qAlpha(px(image, c.clearFrom + 1, 10)), 0);
        EXPECT_EQ(qAlpha(px(image, c.width - 3, 10)), 0);
    }
}

// The still, the scrim, the rim and a layered plate's moving layer are laid from images the plate
// keeps (the still and the scrim drawn through the plate's clip once, the layer's edge scaled by the
// clip's coverage): one plate painted through a run of sizes, radii, ratios, places, looks, colours
// and layers must give what a fresh plate gives at each (no image kept from an earlier one), and that
// within a rounding step of drawing them straight (a recording canvas draws them so). The moving
// strip runs along the top edge, through both rounded corners.
TEST_F(DebugPlates, TheKeptScrimAndRimFollowEverySizeRadiusRatioPlaceAndLook) {
    struct Case {
        QSizeF size;
        double radius;
        double ratio;
        QPointF offset;  // device pixels
        bool dark;
        canvas::Color calm;
        bool layered = false;
    };
    const Case cases[] = {
        {{300, 64}, 14, 2, {0, 0}, false, 0xFF2040A0u},
        {{300, 64}, 14, 2, {0, 0}, true, 0xFF2040A0u},
        {{300, 64}, 14, 2, {0, 0}, true, 0xFFA04020u},
        {{300, 64}, 8, 2, {0, 0}, true, 0xFFA04020u},
        {{260, 24}, 8, 2, {0, 0}, true, 0xFFA04020u},
        {{260, 24}, 8, 1, {0, 0}, true, 0xFFA04020u},
        {{260, 24}, 8, 1.5, {0.3, 0.55}, true, 0xFFA04020u},
        {{260, 24}, 8, 1.5, {0, 0}, true, 0xFFA04020u},
        {{300, 64}, 14, 2, {0, 0}, false, 0xFF2040A0u},
        {{300, 64}, 14, 2, {0, 0}, true, 0xFFA04020u, true},
        {{260, 24}, 8, 1.5, {0.3, 0.55}, true, 0xFFA04020u, true},
        {{260, 24}, 12, 1, {0, 0}, false, 0xFF2040A0u, true},
        {{300, 64}, 14, 2, {0, 0}, true, 0xFFA04020u},
    };
    const auto paint = [](SpyPlate& plate, const Case& c, bool recorded) {
        QImage image = blank(int(std::ceil(c.size.width() * c.ratio)) + 2,
                             int(std::ceil(c.size.height() * c.ratio)) + 2);
        canvas::RasterCanvas canvas(image);
        canvas.translate(c.offset.x(), c.offset.y());
        canvas.scale(c.ratio);
        NameplatePainter painter(plate, nullptr, false, c.radius, true, c.ratio);
        if (recorded) {
            canvas::PictureRecorder recorder;
            painter.paint(recorder.beginRecording(), c.size);
            recorder.endRecording().playback(canvas);
        } else {
            painter.paint(canvas, c.size);
        }
        canvas.end();
        return image;
    };
    const auto dress = [](SpyPlate& plate, const Case& c) {
        plate.still = 0xFF808080u;
        plate.dark = c.dark;
        plate.calm_colour = c.calm;
        plate.strength = 0.8;
        plate.layer = c.layered;
        plate.moving = 0xC0E0F040u;
    };
    SpyPlate kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.size.width() << "x" << c.size.height() << " r" << c.radius << " @" << c.ratio
                     << " +" << c.offset.x() << " dark " << c.dark << " layered " << c.layered);
        dress(kept, c);
        SpyPlate fresh;
        dress(fresh, c);
        const QImage laid = paint(kept, c, false);
        EXPECT_TRUE(canvas::testing::sameBytes(laid, paint(fresh, c, false)));
        EXPECT_LE(canvas::testing::maxDifference(laid, paint(fresh, c, true)), 2);
    }
}

// A layered plate's moving layer is drawn on a canvas kept open over the plate's image: every frame
// must start as a fresh layer would, clear and under the plate's clip alone, whatever the last frame
// left open (a save, a clip of its own), and follow the plate to a new size or ratio. The strip moves
// with t through a rounded corner; a plate painted frame after frame must give, at each, what a fresh
// plate gives.
TEST_F(DebugPlates, AKeptMovingLayerStartsEveryFrameLikeAFreshOne) {
    class Drifting : public SpyPlate {
    public:
        void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override {
            canvas.drawRect(QRectF(t * 20 - 30, 0, 40, shape.height() / 3), canvas::Paint::fill(0xC040E0F0u));
            // Left open on purpose: a clip of its own and a save never restored.
            canvas.save();
            canvas.clipRect(QRectF(0, 0, t * 20, shape.height()));
            canvas.drawRect(QRectF(0, shape.height() / 2, shape.width(), 4),
                            canvas::Paint::fill(0x80FF2020u));
        }
    };
    struct Frame {
        QSizeF size;
        double ratio;
        QPointF offset;  // device pixels
        double t;
    };
    const Frame frames[] = {
        {{200, 40}, 2, {0, 0}, 0.5},      {{200, 40}, 2, {0, 0}, 1.5},      {{200, 40}, 2, {0, 0}, 4},
        {{200, 40}, 1.5, {0.3, 0.55}, 2}, {{200, 40}, 1.5, {0.3, 0.55}, 3}, {{160, 30}, 1, {0, 0}, 2.5},
    };
    const auto paint = [](NameplateArt& plate, const Frame& f) {
        QImage image = blank(int(std::ceil(f.size.width() * f.ratio)) + 2,
                             int(std::ceil(f.size.height() * f.ratio)) + 2);
        canvas::RasterCanvas canvas(image);
        canvas.translate(f.offset.x(), f.offset.y());
        canvas.scale(f.ratio);
        NameplatePainter(plate, f.t, 10, true, f.ratio).paint(canvas, f.size);
        canvas.end();
        return image;
    };
    Drifting kept;
    kept.layer = true;
    for (const Frame& f : frames) {
        SCOPED_TRACE(::testing::Message() << f.size.width() << " @" << f.ratio << " t " << f.t);
        Drifting fresh;
        fresh.layer = true;
        EXPECT_TRUE(canvas::testing::sameBytes(paint(kept, f), paint(fresh, f)));
    }
}
// On a raster canvas whose clip is of whole pixels a layered plate's still, moving layer and scrim are
// laid in one pass over its pixels (with the still under the scrim kept for the pixels the layer leaves
// clear); through any other clip, as three draws. A clip of a path round every pixel covers each
// pixel wholly, so the two must lay the same bytes: over a patterned backdrop (which shows through
// the rounded corners and a translucent still), at several ratios and places, frame after frame as
// the layer moves and the plate's look changes.
TEST_F(DebugPlates, OnePassOverThePixelsLaysWhatTheThreeDrawsLay) {
    class Drifting : public SpyPlate {
    public:
        void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override {
            canvas.drawRect(QRectF(t * 20 - 30, 0, 40, shape.height() / 3), canvas::Paint::fill(0xC040E0F0u));
            canvas.drawOval(QRectF(shape.width() - 60 + 5 * t, 4, 50, shape.height() - 8),
                            canvas::Paint::fill(0xFFFFA020u));
            canvas.drawRect(QRectF(0, shape.height() / 2, shape.width(), 3),
                            canvas::Paint::fill(0x30FFFFFFu));
        }
    };
    struct Frame {
        QSizeF size;
        double ratio;
        QPointF offset;  // device pixels
        double t;
        canvas::Color still;
        canvas::Color calm;
    };
    const Frame frames[] = {
        {{200, 40}, 2, {0, 0}, 0.5, 0xFF808080u, 0xFF2040A0u},
        {{200, 40}, 2, {0, 0}, 1.5, 0xFF808080u, 0xFF2040A0u},
        {{200, 40}, 2, {0, 0}, 2.5, 0xFF808080u, 0xFFA04020u},
        {{200, 40}, 2, {0, 0}, 3, 0x80406080u, 0xFFA04020u},
        {{200, 40}, 1.5, {0.3, 0.55}, 2, 0xFF808080u, 0xFF2040A0u},
        {{200, 40}, 1.5, {0.3, 0.55}, 3, 0xC0805040u, 0xFF2040A0u},
        {{157, 30}, 1, {0, 0}, 2.5, 0xFF808080u, 0xFFA04020u},
        {{157, 30}, 1, {1, 2}, 4, 0xFF808080u, 0xFFA04020u},
    };
    const auto paint = [](NameplateArt& plate, const Frame& f, bool roundEveryPixel) {
        const int w = int(std::ceil(f.size.width() * f.ratio)) + 4;
        const int h = int(std::ceil(f.size.height() * f.ratio)) + 4;
        QImage image = blank(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = (x + y) % 3 == 0 ? 0xFF20A040u : 0x60302010u;
            }
        }
        canvas::RasterCanvas canvas(image);
        if (roundEveryPixel) {
            canvas::Path all;
            all.addRect(QRectF(0, 0, w, h));
            canvas.clipPath(all);
            EXPECT_FALSE(canvas.clipsOnWholePixels());
        } else {
            EXPECT_TRUE(canvas.clipsOnWholePixels());
        }
        canvas.translate(f.offset.x(), f.offset.y());
        canvas.scale(f.ratio);
        NameplatePainter(plate, f.t, 10, true, f.ratio).paint(canvas, f.size);
        canvas.end();
        return image;
    };
    const auto dress = [](SpyPlate& plate, const Frame& f) {
        plate.layer = true;
        plate.still = f.still;
        plate.calm_colour = f.calm;
        plate.strength = 0.8;
    };
    Drifting onePass;
    Drifting threeDraws;
    for (const Frame& f : frames) {
        SCOPED_TRACE(::testing::Message()
                     << f.size.width() << " @" << f.ratio << " +" << f.offset.x() << " t " << f.t);
        // The stills rasterised anew in the frame's colour (the two plates share their rasters).
        PlateImages::clear();
        dress(onePass, f);
        dress(threeDraws, f);
        EXPECT_TRUE(canvas::testing::sameBytes(paint(onePass, f, false), paint(threeDraws, f, true)));
    }
}

TEST_F(DebugPlates, WithoutClipThePlateFillsTheSquareWhileTheRimStaysRounded) {
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip);
        SpyPlate plate;
        plate.still = 0xFFFF0000u;
        QImage image = blank(100, 40);
        {
            canvas::RasterCanvas canvas(image);
            NameplatePainter(plate, nullptr, false, 16, clip, 1).paint(canvas, QSizeF(100, 40));
        }
        // The corner lies outside the rounded outline: the still shows there only without the clip,
        // and the rim never passes over it.
        EXPECT_EQ(px(image, 0, 0), clip ? 0u : 0xFFFF0000u);
        EXPECT_EQ(px(image, 99, 39), clip ? 0u : 0xFFFF0000u);
        // The rim (light plate: black at 0x1A) darkens the straight edge.
        EXPECT_NE(px(image, 50, 0), 0xFFFF0000u);
        EXPECT_EQ(px(image, 50, 20), 0xFFFF0000u);
    }
}

TEST_F(DebugPlates, TheMovingLayerIsDrawnAtTheClockOrTheStillTimeInsideALayerWhenLayered) {
    CosmeticClock clock(7.25);
    struct Case {
        bool animating;
        bool layered;
        bool dark;
        double t;
        int layers;
        canvas::Color rim;
    };
    const Case cases[] = {
        {false, false, false, 1.4, 0, 0x1A000000u},
        {true, false, true, 7.25, 0, 0x24FFFFFFu},
        {true, true, false, 7.25, 1, 0x1A000000u},
        {false, true, true, 1.4, 1, 0x24FFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.animating << c.layered << c.dark);
        SpyPlate::Log log;
        SpyPlate plate(&log);
        plate.layer = c.layered;
        plate.dark = c.dark;
        plate.still_time = 1.4;
        canvas::CallLogCanvas canvas;
        NameplatePainter(plate, &clock, c.animating, 10, true, 1).paint(canvas, QSizeF(200, 40));
        ASSERT_EQ(log.movingTimes.size(), 1u);
        EXPECT_EQ(log.movingTimes[0], c.t);
        const auto layers = canvas.named(QStringLiteral("saveLayer"));
        ASSERT_EQ(int(layers.size()), c.layers);
        if (c.layers == 1) {
            EXPECT_EQ(layers[0].bounds, QRectF(0, 0, 200, 40));
            EXPECT_EQ(log.movingSaveCounts[0], 3);  // the clip's save, then the layer
        } else {
            EXPECT_EQ(log.movingSaveCounts[0], 2);
        }
        const auto rims = canvas.named(QStringLiteral("drawRRect"));
        ASSERT_EQ(rims.size(), 1u);
        EXPECT_EQ(rims[0].color, c.rim);
        EXPECT_EQ(rims[0].style, canvas::PaintStyle::Stroke);
        EXPECT_EQ(rims[0].bounds, QRectF(0.5, 0.5, 199, 39));
        EXPECT_EQ(canvas.saveCount(), 1);
    }
}

TEST(NameplatePainters, RepaintOnlyWhenSomethingTheyDrawDiffers) {
    SpyPlate plate;
    SpyPlate other;
    CosmeticClock clock;
    CosmeticClock otherClock;
    const NameplatePainter old(plate, &clock, true, 14, true, 2);
    struct Case {
        const char* name;
        NameplatePainter painter;
        bool repaints;
    };
    const Case cases[] = {
        {"same", NameplatePainter(plate, &clock, true, 14, true, 2), false},
        {"art", NameplatePainter(other, &clock, true, 14, true, 2), true},
        {"clock", NameplatePainter(plate, &otherClock, true, 14, true, 2), true},
        {"animating", NameplatePainter(plate, &clock, false, 14, true, 2), true},
        {"radius", NameplatePainter(plate, &clock, true, 12, true, 2), true},
        {"clip", NameplatePainter(plate, &clock, true, 14, false, 2), true},
        {"ratio", NameplatePainter(plate, &clock, true, 14, true, 1.5), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.painter.shouldRepaint(old), c.repaints) << c.name;
    }
}

TEST(NameplatePainters, TheRowFormDrawsAtTheListsTime) {
    SpyPlate::Log log;
    SpyPlate plate(&log);
    plate.still_time = 3;
    canvas::CallLogCanvas canvas;
    NameplatePainter(plate, 12.5, 14, true, 1).paint(canvas, QSizeF(100, 40));
    NameplatePainter(plate, std::nullopt, 14, true, 1).paint(canvas, QSizeF(100, 40));
    EXPECT_EQ(log.movingTimes, (std::vector<double>{12.5, 3}));
    PlateImages::clear();
}

// Rows showing one plate at one size, radius, ratio and time share a frame: the plate's moving layer
// is drawn once, and the frame looks as a direct paint does. Another time or size is a new frame.
TEST_F(DebugPlates, RowsShareAFramePerPlateSizeRadiusRatioAndTime) {
    PlateFrames::clear();
    SpyPlate::Log log;
    SpyPlate a(&log);
    SpyPlate b(&log);
    a.moving = 0xFF00FF00u;
    b.moving = 0xFF00FF00u;
    const auto shot = [](SpyPlate& plate, std::optional<double> t, QSizeF size) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        NameplatePainter(plate, t, 8, true, 1).paint(painter, QRectF(QPointF(0, 0), size));
        return image;
    };
    const QImage first = shot(a, 4.0, QSizeF(120, 40));
    const QImage second = shot(b, 4.0, QSizeF(120, 40));
    EXPECT_EQ(log.movingTimes, (std::vector<double>{4.0}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(PlateFrames::size(), 1);
    QImage direct(120, 40, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        canvas::RasterCanvas canvas(direct);
        NameplatePainter(a, 4.0, 8, true, 1).paint(canvas, QSizeF(120, 40));
        canvas.end();
    }
    EXPECT_EQ(first, direct);
    shot(a, 4.5, QSizeF(120, 40));
    shot(a, 4.5, QSizeF(100, 40));
    EXPECT_EQ(PlateFrames::size(), 3);
    EXPECT_EQ(log.movingTimes.size(), 4u);  // the direct paint, then the two new frames
    for (int i = 0; i < PlateFrames::kCapacity; ++i) {
        shot(a, 10.0 + i, QSizeF(20, 10));
    }
    EXPECT_EQ(PlateFrames::size(), PlateFrames::kCapacity);
    PlateFrames::clear();
}

}  // namespace
}  // namespace zt
