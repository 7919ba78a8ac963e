// The aurora, the data stream and the light leak read back from the call log: the aurora's blur,
// column rule and buffers, and its hand-made curtains against the layer of vertex batches; the data stream's centred column, dark frames and per-cell symbols; the
// light leak's beam rows, dark and light cards and the motes it skips.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <cmath>
#include <map>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/data_stream.h"
#include "core/cosmetics/light_leak.h"
#include "core/cosmetics/profile_effects.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;

// Surfaces handed to the scenes, one near white and one near black, to land on either side of
// their dark test.
constexpr canvas::Color kLight = 0xFFFFFBFE;
constexpr canvas::Color kDark = 0xFF141218;

// ---- aurora --------------------------------------------------------------------------------------

TEST(AuroraScene, TheFirstFrameMakesTheBlurAndStarsStaySharpBeforeTheLayer) {
    AuroraScene scene;
    CallLogCanvas log;
    scene.paint(log, {340, 480}, 5);
    // The blur belongs to a scale, not to a moment: a second frame of the same size at another
    // time keeps it, and only the doubled card needs a new one.
    EXPECT_EQ(scene.blursMade(), 1);
    scene.paint(log, {340, 480}, 6);
    EXPECT_EQ(scene.blursMade(), 1);
    scene.paint(log, {680, 960}, 6);  // another scale
    EXPECT_EQ(scene.blursMade(), 2);

    // Starts the log afresh, so that the first saveLayer found below and the counts around it
    // belong to a single frame.
    log.clear();
    scene.paint(log, {340, 480}, 5);
    const auto& calls = log.calls();
    const auto layer = std::find_if(calls.begin(), calls.end(),
                                    [](const CanvasCall& c) { return c.name == QLatin1String("saveLayer"); });
    ASSERT_NE(layer, calls.end());
    // 26 star cores before the layer, three curtains inside it.
    EXPECT_EQ(
        std::count_if(calls.begin(), layer,
                      [](const CanvasCall& c) { return c.name == QLatin1String("drawCircle") && !c.shader; }),
        26);
    EXPECT_EQ(std::count_if(layer, calls.end(),
                            [](const CanvasCall& c) { return c.name == QLatin1String("drawVertices"); }),
              3);
    for (auto it = layer; it != calls.end(); ++it) {
        if (it->name == QLatin1String("drawVertices")) {
            // blendMode is how the batch lands on the layer, vertexMode how its vertex colours
            // meet the paint.
            EXPECT_EQ(it->blendMode, canvas::BlendMode::Plus);
            EXPECT_EQ(it->vertexMode, canvas::BlendMode::Modulate);
        }
    }
}

TEST(AuroraScene, ColumnsStandAtMostTwoScaledPixelsApart) {
    struct Case {
        double width;
        double scale;
        int columns;
    };
    // Two scaled pixels per gap, rounded up, plus one closing column: 340 / 2 + 1 = 171, 341 gives
    // 171 gaps and 172 columns, and 100 at scale 0.4 has gaps of 0.8, hence 126. The last width is
    // far too large and must stop at the cap.
    for (const Case& c : {Case{340, 1, 171}, Case{341, 1, 172}, Case{100, 0.4, 126}, Case{1, 1, 2},
                          Case{1e6, 0.4, AuroraScene::kMaxColumns}}) {
        SCOPED_TRACE(c.width);
        const int n = AuroraScene::columnsFor(c.width, c.scale);
        EXPECT_EQ(n, c.columns);
        // Each column takes 12 vertices, and 16-bit indices can reach no more than 65536 of them.
        EXPECT_LE(12 * n, 65536);
    }
}

TEST(AuroraScene, ANarrowerCardAfterAWiderReusesTheBuffersAndDrawsOnlyItsColumns) {
    AuroraScene scene;
    CallLogCanvas log;
    scene.paint(log, {680, 480}, 1);
    // The wide card comes first on purpose: it sets the room that the narrower frame must then
    // reuse without shrinking it.
    const int wide = scene.roomColumns();
    EXPECT_EQ(wide, AuroraScene::columnsFor(680, 480 / 340.0));
    log.clear();
    scene.paint(log, {340, 480}, 1);
    EXPECT_EQ(scene.roomColumns(), wide);
    // The counts drawn must follow the current card and not the room left by the wide one: at 171
    // columns that is 2052 vertices and 5130 indices. Drawing the whole room would bring in
    // columns of the previous frame.
    const int n = AuroraScene::columnsFor(340, 1);
    for (const CanvasCall& call : log.named(QStringLiteral("drawVertices"))) {
        EXPECT_EQ(call.vertexCount, 12 * n);
        EXPECT_EQ(call.indexCount, 30 * n);
    }
}

// The curtains made by hand on a raster canvas against the layer of vertex batches of the same frame:
// a recording canvas keeps the vector drawing, played back onto the same pixels. Ratios with and
// without box blurs, a card whose layer ends inside pixels, and one partly off the image.
TEST(AuroraScene, TheHandMadeCurtainsDrawTheLayerOfBatches) {
    struct Case {
        double ratio;
        QSizeF size;
        QPointF offset;
        double t;
    };
    for (const Case& c : {Case{2, {340, 480}, {0, 0}, 5}, Case{1, {340, 480}, {0, 0}, 1.3},
                          Case{1.5, {333, 411}, {0, 0}, 7.7}, Case{2, {301, 397}, {0.3, 0.45}, 2},
                          Case{2, {340, 480}, {-120, -40}, 3}}) {
        SCOPED_TRACE(c.ratio);
        SCOPED_TRACE(c.offset.x());
        // A transparent image measured in device pixels, rounded up so that a partly covered last
        // pixel is kept: 333 x 411 at ratio 1.5 is 499.5 x 616.5 and becomes 500 x 617. The ratio
        // set on the image lets both canvases draw in logical points.
        const auto blank = [&] {
            QImage image(int(std::ceil(c.size.width() * c.ratio)), int(std::ceil(c.size.height() * c.ratio)),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(0);
            return image;
        };
        QImage hand = blank();
        QImage batches = blank();
        // Two scenes, so that neither run finds member buffers left by the other. Size, time and
        // surface must be the same for both, or the pixels could not be compared.
        AuroraScene byHand;
        AuroraScene recorded;
        byHand.surface = kDark;
        recorded.surface = kDark;
        {
            canvas::RasterCanvas canvas(hand);
            canvas.translate(c.offset.x(), c.offset.y());
            byHand.paint(canvas, c.size, c.t);
        }
        // The recording is made without the offset, which is applied at playback. Both images
        // therefore place the card the same way.
        canvas::PictureRecorder recorder;
        recorded.paint(recorder.beginRecording(QRectF(QPointF(0, 0), c.size)), c.size, c.t);
        const canvas::Picture picture = recorder.endRecording();
        {
            canvas::RasterCanvas canvas(batches);
            canvas.translate(c.offset.x(), c.offset.y());
            canvas.drawPicture(picture);
        }
        // The stars' halos are blended by hand too, within a step more (they reach 8.14 scaled
        // points round each star).
        const QRectF card = byHand.cardArea(c.size);
        const double s = byHand.scaleFor(c.size);
        // Whether a pixel lies in reach of a star's halo. Its centre is taken back to card
        // coordinates: at ratio 2 and no offset, x = 100 becomes 100.5 / 2 = 50.25. A star takes
        // three doubles of the table, of which the first two place it as fractions of the card's
        // width and of the top 55 % of its height. The radius is a little over the halo's reach,
        // with a point to spare.
        const auto nearStar = [&](int x, int y) {
            const QPointF p = QPointF(x + 0.5, y + 0.5) / c.ratio - c.offset;
            for (int n = 0; n < 26; ++n) {
                const double* star = &byHand.table()[size_t(n) * 3];
                const QPointF centre(card.left() + star[0] * card.width(), card.top() + 0.55 * star[1] * card.height());
                if (QLineF(p, centre).length() < 8.2 * s + 1) {
                    return true;
                }
            }
            return false;
        };
        int largest = 0;
        int largestNearStars = 0;
        int lit = 0;
        for (int y = 0; y < hand.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(hand.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(batches.constScanLine(y));
            for (int x = 0; x < hand.width(); ++x) {
                int worst = 0;
                for (int shift : {0, 8, 16, 24}) {
                    // Compares the four channel bytes on their own, so that an error in one can't
                    // be hidden by another.
                    worst = std::max(worst, std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF)));
                }
                // Only a pixel that breaks the general limit of 2 is tested against the stars,
                // which keeps the 26 distances out of the common path. largest thus holds for the
                // whole image except the excused pixels, and those have a limit of their own.
                if (worst > 2 && nearStar(x, y)) {
                    largestNearStars = std::max(largestNearStars, worst);
                } else {
                    largest = std::max(largest, worst);
                }
                lit += qAlpha(b[x]) > 16 ? 1 : 0;
            }
        }
        EXPECT_LE(largest, 2);
        EXPECT_LE(largestNearStars, 3);
        // Two empty images would agree perfectly; more than a twentieth of the pixels must be lit
        // for the comparison to mean something.
        EXPECT_GT(lit, hand.width() * hand.height() / 20);  // the curtains are there to compare
    }
}

// ---- data stream ---------------------------------------------------------------------------------

TEST(DataStreamScene, TheAtlasIsPaintedOnceAndHoldsWhiteStrokes) {
    DataStreamScene a;
    DataStreamScene b;
    CallLogCanvas log;
    a.paint(log, {340, 480}, 1);
    b.paint(log, {340, 480}, 2);
    // The atlas and its counter are shared by all scenes, so a second scene must find it already
    // painted.
    EXPECT_EQ(DataStreamScene::atlasesPainted(), 1);
    const QImage& atlas = DataStreamScene::atlas();
    // Eight cells of 56 by five of 76. Cell n sits at column n % 8 and row n / 8: 39 is column 7,
    // row 4, and 38 is the one to its left.
    EXPECT_EQ(atlas.size(), QSize(448, 380));
    EXPECT_EQ(qAlpha(atlas.pixel(56 * 7 + 28, 76 * 4 + 38)), 0);              // cell 39 stays empty
    EXPECT_GT(qAlpha(atlas.pixel(56 * 6 + 12 + 16, 76 * 4 + 11 + 27)), 200);  // the middle of "+", glyph 38
}

TEST(DataStreamScene, ACardNarrowerThanAColumnGetsOneCentredColumn) {
    DataStreamScene scene;
    scene.surface = kDark;
    // Five points is less than one column, so the scene can't fill the width by tiling and has to
    // centre what it draws.
    const QSizeF size(5, 480);
    for (double t = 0; t < 12; t += 0.25) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        for (const CanvasCall& call : log.named(QStringLiteral("drawAtlas"))) {
            for (const canvas::RSTransform& tr : call.transforms) {
                // The sprites are not rotated, so tx plus half the scaled cell width is a sprite's
                // centre, which must fall on 2.5 here.
                EXPECT_NEAR(tr.tx + tr.scos * DataStreamScene::kCellWidth / 2, size.width() / 2, 1e-3);
            }
        }
    }
}

TEST(DataStreamScene, AFrameWithoutAStreamOnTheCardDrawsNoAtlasAndNoGlow) {
    // Three front streams spread over one cycle leave no moment without one of them on a card; a card
    // area without rows has none.
    DataStreamScene scene;
    scene.cardRect = QRectF(0, 40, 340, 0);
    for (double t : {0.0, 1.0, 194.5}) {
        CallLogCanvas log;
        scene.paint(log, {340, 480}, t);
        EXPECT_EQ(scene.spriteCount(), 0);
        EXPECT_TRUE(log.calls().empty()) << t;
    }
    // Without a set rectangle the card area comes from the size again. At 10 points high it leaves
    // a stream little room to show in, which makes gaps between streams likely to be noticed.
    scene.cardRect.reset();
    for (double t = 0; t < 30; t += 0.1) {
        CallLogCanvas log;
        scene.paint(log, {340, 10}, t);
        EXPECT_GT(scene.spriteCount(), 0) << t;
        EXPECT_EQ(log.count(QStringLiteral("drawAtlas")), 1) << t;
        EXPECT_LE(log.count(QStringLiteral("drawCircle")), 5) << t;
    }
    // Some 300 frames later the sprite buffer still stands at 64.
    EXPECT_EQ(scene.spriteCapacity(), 64);
}

TEST(DataStreamScene, ACellShowsItsOwnSymbolsWhateverStreamPasses) {
    DataStreamScene scene;
    scene.surface = kLight;
    const QSizeF size(340, 480);
    for (double t = 190; t < 200; t += 0.07) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        const auto atlases = log.named(QStringLiteral("drawAtlas"));
        // A frame may have no stream on the card, but never more than one atlas call; front()
        // below relies on the check for an empty list.
        ASSERT_LE(atlases.size(), 1u);
        if (atlases.empty()) {
            continue;
        }
        const CanvasCall& call = atlases.front();
        EXPECT_EQ(call.blendMode, canvas::BlendMode::SrcOver);
        EXPECT_EQ(call.vertexMode, canvas::BlendMode::Modulate);
        EXPECT_LE(call.vertexCount, 76);
        // Sprites at one place show the symbols of that cell's clock: one, or two cross-fading.
        std::map<std::pair<int, int>, int> atPlace;
        for (const canvas::RSTransform& tr : call.transforms) {
            // Places are keyed in eighths of a point, so that float noise doesn't split one cell
            // into two: 12.51 and 12.49 both round to 100.
            ++atPlace[{int(std::lround(tr.tx * 8)), int(std::lround(tr.ty * 8))}];
        }
        for (const auto& [place, n] : atPlace) {
            // A third sprite in one place would mean that two streams brought different symbols to
            // the same cell.
            EXPECT_LE(n, 2);
        }
    }
}

// ---- light leak ----------------------------------------------------------------------------------

const CanvasCall* beamOf(const CallLogCanvas& log) {
    // Tells the beam from a mote batch by its 16 x 13 = 208 vertices; 14 motes of four corners
    // come to 56 at most. The pointer leads into the log, so the log has to outlive it and must
    // not be cleared or drawn to meanwhile.
    for (const CanvasCall& call : log.calls()) {
        if (call.name == QLatin1String("drawVertices") && call.vertexCount == 208) {
            return &call;
        }
    }
    return nullptr;
}

TEST(LightLeakScene, TheBeamHasNoHardEndsAndFadesFromHalfItsLength) {
    LightLeakScene scene;
    CallLogCanvas log(1, true);
    scene.paint(log, {340, 480}, scene.stillTime());
    const CanvasCall* beam = beamOf(log);
    ASSERT_NE(beam, nullptr);
    ASSERT_TRUE(beam->vertices);
    const auto& colours = beam->vertices->colors();
    ASSERT_EQ(colours.size(), 208u);
    // Row 0 is transparent because the opening ramp starts at 0, row 15 because the fade is over
    // at 98 % of the length.
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(colours[size_t(c)].a, 0) << c;
        EXPECT_EQ(colours[size_t(13 * 15 + c)].a, 0) << c;
    }
    // Row 7 is at 7 / 15 = 0.47, just before the fade begins, and column 6 is the middle of the
    // beam.
    EXPECT_GT(colours[size_t(13 * 7 + 6)].a, 0);
    EXPECT_EQ(beam->indexCount, 1080);
    EXPECT_EQ(beam->vertexMode, canvas::BlendMode::Modulate);
}

TEST(LightLeakScene, NoSurfaceCountsAsDarkAndLightCardsGetNoMotes) {
    struct Case {
        std::optional<canvas::Color> surface;
        canvas::BlendMode mode;
        bool motes;
    };
    for (const Case& c :
         {Case{std::nullopt, canvas::BlendMode::Plus, true}, Case{kDark, canvas::BlendMode::Plus, true},
          Case{kLight, canvas::BlendMode::SrcOver, false}}) {
        LightLeakScene scene;
        scene.surface = c.surface;
        CallLogCanvas log;
        scene.paint(log, {340, 480}, scene.stillTime());
        const CanvasCall* beam = beamOf(log);
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->blendMode, c.mode);
        // The source glow, the beam, then the motes (each a glow of its own or one batch).
        const auto& calls = log.calls();
        // Finds the beam's place in the log by address, since a mote batch can have the same name.
        const auto after =
            std::find_if(calls.begin(), calls.end(), [&](const CanvasCall& k) { return &k == beam; });
        // Starts behind the beam, as the source glow drawn before it would otherwise pass for
        // motes.
        const bool drawnAfter = std::any_of(after + 1, calls.end(), [](const CanvasCall& k) {
            return k.name == QLatin1String("drawCircle") || k.name == QLatin1String("drawVertices");
        });
        EXPECT_EQ(drawnAfter, c.motes);
    }
}

TEST(LightLeakScene, TonesAreRemadeOnlyWhenTheDarknessChanges) {
    LightLeakScene scene;
    CallLogCanvas log;
    // The tones made so far go 1, 1, 1, 2, 2, 3: no surface counts as dark and so reuses the first
    // set, and the return to dark makes a new one because only one set is kept.
    for (std::optional<canvas::Color> surface :
         {std::optional<canvas::Color>(kDark), std::optional(kDark), std::optional<canvas::Color>(),
          std::optional(kLight), std::optional(kLight), std::optional(kDark)}) {
        scene.surface = surface;
        scene.paint(log, {340, 480}, 1);
    }
    // Read before tonesFor(false) below, which makes a fourth set.
    EXPECT_EQ(scene.tonesMade(), 3);
    EXPECT_EQ(scene.tonesFor(false).size(), 208u);
}

TEST(LightLeakScene, MotesBehindTheSourceOrPastThreeQuartersOfTheBeamAreSkipped) {
    // Has to be the same rectangle that the scene derives from card.size(), as the expected motes
    // are worked out from it with the scene's own static functions.
    const QRectF card(0, 0, 340, 480);
    int skippedSomewhere = 0;
    for (double t : {0.0, 3.0, 6.0, 11.0, 17.5, 40.0}) {
        SCOPED_TRACE(t);
        LightLeakScene scene;
        CallLogCanvas log(1, true);
        scene.paint(log, card.size(), t);
        const QPointF origin = LightLeakScene::sourceOf(card);
        const double theta = LightLeakScene::angleAt(t);
        const QPointF along(std::cos(theta), std::sin(theta));
        int expected = 0;
        for (int j = 0; j < LightLeakScene::kMotes; ++j) {
            const double a = QPointF::dotProduct(LightLeakScene::mote(j, card, t) - origin, along);
            // The same two limits as in paint: ahead of the source, and no further than 75 % of
            // the beam.
            if (a > 0 && a / LightLeakScene::lengthFor(card) <= 0.75) {
                ++expected;
            }
        }
        skippedSomewhere += LightLeakScene::kMotes - expected;
        // Motes too faint to draw fall out too; every drawn one lies ahead of the source, within 75 %.
        int drawn = 0;
        bool afterBeam = false;
        // Takes a drawn mote's centre in canvas coordinates and measures how far along the beam it
        // lies.
        auto check = [&](QPointF m) {
            const double a = QPointF::dotProduct(m - origin, along);
            EXPECT_GT(a, 0);
            EXPECT_LE(a / LightLeakScene::lengthFor(card), 0.75);
            ++drawn;
        };
        for (const CanvasCall& call : log.calls()) {
            if (call.name == QLatin1String("drawVertices") && call.vertexCount == 208) {
                // Circles before the beam belong to the source glow and must not be checked as
                // motes.
                afterBeam = true;
            } else if (afterBeam && call.name == QLatin1String("drawCircle")) {
                // A mote drawn by itself is logged in its local frame, so its centre goes through
                // the transform first.
                check(call.transform.map(call.bounds.center()));
            } else if (afterBeam && call.name == QLatin1String("drawVertices")) {
                const auto& p = call.vertices->positions();
                // In a batch each mote is four corners in a row, whose mean is its centre.
                for (size_t q = 0; q + 3 < p.size(); q += 4) {
                    check((p[q] + p[q + 1] + p[q + 2] + p[q + 3]) / 4);
                }
            }
        }
        EXPECT_LE(drawn, expected);
        EXPECT_GT(drawn, 0);
    }
    // At least one mote must have been skipped over all the times, or the rule would never have
    // been tried.
    EXPECT_GT(skippedSomewhere, 0);
}

}  // namespace
}  // namespace zt::cosmetics
