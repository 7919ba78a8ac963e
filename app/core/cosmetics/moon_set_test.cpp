// The moon set (its star, the lunar halo, the moonglow, the filigree frame and bubble, the moonbeams
// and the midnight sparks), the rose petals and the rosefall, read back from the call log and from
// their placement functions.

#include "core/cosmetics/moon_set.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/art_items.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/moon_night.h"
#include "core/cosmetics/rose_petals_effect.h"
#include "core/cosmetics/rosefall.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;
using canvas::Color;

const QPointF kCentre(200, 200);

int sparklesOf(const CallLogCanvas& log) {
    int n = 0;
    for (const CanvasCall& call : log.named(QStringLiteral("drawVertices"))) {
        n += call.vertexCount / SparkleBatch::kVertices;
    }
    return n;
}

TEST(MoonStar, InvisibleStarsAddNothingAndTheHaloGoesFirst) {
    SparkleBatch batch;
    moonStar(batch, kCentre, 3, 0.01);
    moonStar(batch, kCentre, 0, 1);
    EXPECT_EQ(batch.count(), 0);
    moonStar(batch, kCentre, 3, 0.011);
    EXPECT_EQ(batch.count(), 2);
    CallLogCanvas log(1, true);
    batch.flush(log);
    const auto calls = log.named(QStringLiteral("drawVertices"));
    ASSERT_EQ(calls.size(), 1u);
    const auto& colours = calls[0].vertices->colors();
    // The centre vertex of each sparkle: the blue halo, then the white core.
    EXPECT_LT(colours[0].b, colours[0].a + 1);
    EXPECT_GT(colours[0].b, colours[0].r);
    EXPECT_EQ(colours[SparkleBatch::kVertices].r, colours[SparkleBatch::kVertices].b);

    EXPECT_NEAR(easeInOut(0), 0, 1e-12);
    EXPECT_NEAR(easeInOut(1), 1, 1e-12);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-9);
    EXPECT_LT(easeInOut(0.25), 0.25);  // slow in
}

// The shipped index's lunar halo item, or one like it, for the duration of a test.
class LunarHalo : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = ArtItems::all();
        ArtItem item;
        item.id = LunarHaloBorder::kItem;
        item.picture = QStringLiteral("assets/cosmetics/art/lunarhalo.png");
        item.width = 256;
        item.height = 256;
        item.ring = RingFit{0.5, 0.5, 0.6, 1.0, 0.1};
        ArtItems::use({item});
    }
    void TearDown() override { ArtItems::use(before_); }
    QList<ArtItem> before_;
};

TEST_F(LunarHalo, NothingWithoutTheItem) {
    LunarHaloBorder border;
    ArtItems::use({});
    for (const double t : {0.0, 2.2, 5.0}) {
        CallLogCanvas log;
        border.paintBack(log, kCentre, 40, t);
        border.paintFront(log, kCentre, 40, t);
        EXPECT_TRUE(log.calls().empty()) << t;
    }
}

TEST_F(LunarHalo, GlintCometAndStars) {
    // At t 0 the glint starts its arc at opacity 0; the comet is 1.96 of a run away.
    ASSERT_TRUE(LunarHaloBorder::glintAt(0));
    EXPECT_EQ(*LunarHaloBorder::glintAt(0), 0);
    EXPECT_FALSE(LunarHaloBorder::cometAt(0));
    for (const double t : {2.4, 4.0, 6.99, 9.4, 13.9}) {
        EXPECT_FALSE(LunarHaloBorder::glintAt(t)) << t;
    }
    EXPECT_TRUE(LunarHaloBorder::glintAt(7.1));
    EXPECT_TRUE(LunarHaloBorder::cometAt(3.5));
    for (const double t : {3.5 + 2.8, 3.5 + 8.9, 3.5 - 0.1}) {
        EXPECT_FALSE(LunarHaloBorder::cometAt(t)) << t;
    }

    LunarHaloBorder border;
    CallLogCanvas log;
    border.paintBack(log, kCentre, 40, 0);
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 1);  // the breathing light
    log.clear();
    border.paintFront(log, kCentre, 40, 0);
    // No glow at t 0 (glint at opacity 0, no comet); every star in one flush, motes already
    // in flight from before 0.
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 0);
    EXPECT_EQ(log.count(QStringLiteral("drawVertices")), 1);
    EXPECT_GE(sparklesOf(log), 4);

    // The shipped picture: drawn once decoded, the stars still over it.
    for (int i = 0; i < 40; ++i) {
        testing::drainSprites();
        QCoreApplication::processEvents();
        log.clear();
        border.paintFront(log, kCentre, 40, 0);
        if (log.count(QStringLiteral("drawImageRect")) > 0) {
            break;
        }
    }
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
    EXPECT_EQ(log.calls().back().name, QStringLiteral("drawVertices"));
}

TEST(MoonglowEffect, RingStarsAndMotesInOnePass) {
    MoonglowEffect effect{SparkleBatch()};
    CallLogCanvas log;
    effect.paintFront(log, kCentre, 40, 3);
    EXPECT_TRUE(log.calls().empty());
    effect.paintBack(log, kCentre, 40, 3);
    int stars = 0;
    for (const CanvasCall& call : log.named(QStringLiteral("drawVertices"))) {
        if (call.vertexCount % SparkleBatch::kVertices == 0 && call.vertexCount > 0) {
            ++stars;
        }
    }
    EXPECT_EQ(stars, 1);
    // Motes with negative numbers show at t 0 too.
    log.clear();
    effect.paintBack(log, kCentre, 40, 0.5);
    EXPECT_GE(sparklesOf(log), 2);
}

// The filigree corner from a source of our own.
using MapSource = zt::testing::MapAssetSource;

QByteArray webp(QSize size) {
    return zt::testing::pictureFile(size, 0xFFCCD4EE, "webp");
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        EffectPictures::reset();
        EffectPictures::useSource(&source);
    }
    void TearDown() override {
        EffectPictures::useSource(nullptr);
        EffectPictures::reset();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            testing::drainSprites();
            QCoreApplication::processEvents();
        }
    }
    void addCorner() {
        source.files.insert(QStringLiteral("assets/cosmetics/effects/filigree_corner_card.webp"),
                            webp({391, 404}));
        source.files.insert(QStringLiteral("assets/cosmetics/effects/filigree_corner_chat.webp"),
                            webp({159, 164}));
    }
    MapSource source;
};

CardShape card(QSizeF size, QColor surface, std::vector<QRectF> keepClear = {}) {
    return CardShape(size, 16, surface, std::make_shared<const std::vector<QRectF>>(std::move(keepClear)));
}

TEST_F(Pictures, FiligreeFramePiecesSitesAndBakes) {
    SilverFiligreeFrame frame;
    CallLogCanvas log;
    // s = 0.4 for a low card: the front is one piece up to a height of 128s + 2, the back up to 80s + 2.
    for (const auto& [height, front, back] : {std::tuple{53.0, 1u, 4u}, std::tuple{54.0, 4u, 4u},
                                              std::tuple{34.0, 1u, 1u}, std::tuple{35.0, 1u, 4u}}) {
        const CardShape shape = card(QSizeF(600, height), QColor(0xF4, 0xF2, 0xEE));
        ASSERT_DOUBLE_EQ(shape.scale(), 0.4);
        frame.paintBack(log, shape);
        EXPECT_EQ(frame.frontBands().tiles().size(), front) << height;
        EXPECT_EQ(frame.backBands().tiles().size(), back) << height;
    }

    const CardShape open = card({340, 480}, QColor(0xF4, 0xF2, 0xEE));
    frame.paintFront(log, open, 1.6);
    const int bakes = frame.bakes();
    EXPECT_EQ(frame.sites().size(), 8u);
    EXPECT_FALSE(frame.clipped());
    frame.paintFront(log, card({340, 480}, QColor(0xF4, 0xF2, 0xEE)), 2);
    EXPECT_EQ(frame.bakes(), bakes);  // equal keys
    frame.paintFront(log, card({340, 480}, QColor(0x20, 0x22, 0x30)), 2);
    EXPECT_EQ(frame.bakes(), bakes + 1);  // across luminance 0.3

    // A keep-clear rect over the top edge: its sites go and the front pass is clipped.
    const QRectF avatar(60, -40, 220, 120);
    frame.paintFront(log, card({340, 480}, QColor(0x20, 0x22, 0x30), {avatar}), 2);
    EXPECT_TRUE(frame.clipped());
    for (const QPointF& site : frame.sites()) {
        const QPointF d = site - avatar.center();
        EXPECT_GT(std::pow(d.x() / (avatar.width() / 2), 2) + std::pow(d.y() / (avatar.height() / 2), 2), 1);
    }
    EXPECT_LE(frame.sites().size(), 8u);

    // The corner picture's arrival rebakes; the corners draw from then on.
    addCorner();
    EffectPictures::reset();
    const CardShape dark = card({340, 480}, QColor(0x20, 0x22, 0x30));
    frame.paintFront(log, dark, 2);
    const int before = frame.bakes();
    settle();
    frame.paintFront(log, dark, 2);
    EXPECT_EQ(frame.bakes(), before + 1);
    frame.paintFront(log, dark, 2.5);
    EXPECT_EQ(frame.bakes(), before + 1);
}

TEST_F(Pictures, MoonFiligreeBubbleSidesAndStars) {
    EXPECT_NEAR(MoonFiligreeBubble::sideOf(BubbleShape({192, 40}, QColor(0xEE, 0xEE, 0xF4), 12)),
                52 * 40 / 54.0, 1e-9);
    EXPECT_NEAR(MoonFiligreeBubble::sideOf(BubbleShape({48, 100}, QColor(0xEE, 0xEE, 0xF4), 12)), 26, 1e-9);
    EXPECT_EQ(MoonFiligreeBubble::sideOf(BubbleShape({300, 80}, QColor(0xEE, 0xEE, 0xF4), 12)), 52);

    MoonFiligreeBubble bubble;
    const BubbleShape shape({192, 60}, QColor(0x22, 0x22, 0x30), 12);
    CallLogCanvas log;
    bubble.paintFrontStill(log, shape);
    EXPECT_EQ(log.count(QStringLiteral("drawRRect")), 1);  // the hairline alone until the picture is in
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 0);
    log.clear();
    bubble.paintFront(log, shape, 1.2);
    EXPECT_TRUE(log.calls().empty());

    addCorner();
    EffectPictures::reset();
    bubble.paintFrontStill(log, shape);
    settle();
    log.clear();
    bubble.paintFrontStill(log, shape);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 2);
    // At t 0 both stars are at the ends of their bells; at 1.2 the top-right one is at its peak.
    log.clear();
    bubble.paintFront(log, shape, 0);
    EXPECT_EQ(sparklesOf(log), 0);
    log.clear();
    CallLogCanvas peak(1, true);
    bubble.paintFront(peak, shape, 1.2);
    ASSERT_EQ(sparklesOf(peak), 2);
    const auto call = peak.named(QStringLiteral("drawVertices")).at(0);
    const QPointF star = MoonFiligreeBubble::starAt(shape, 0, 164.0 / 159.0);
    EXPECT_NEAR(call.vertices->positions()[0].x(), star.x(), 1e-3);
    EXPECT_NEAR(call.vertices->positions()[0].y(), star.y(), 1e-3);
}

TEST(MoonbeamsScene, DarknessSwitchesBeamsAndBeamZeroAtStart) {
    MoonbeamsScene scene;
    const QSizeF size(340, 480);
    scene.surface = Color(0xFF101218);
    CallLogCanvas log;
    scene.paint(log, size, 0);
    ASSERT_TRUE(scene.beams());
    EXPECT_TRUE(scene.beams()->dark);
    const auto beamCalls = [](const CallLogCanvas& l) {
        std::vector<CanvasCall> out;
        for (const CanvasCall& call : l.named(QStringLiteral("drawPath"))) {
            if (call.shader) {
                out.push_back(call);
            }
        }
        return out;
    };
    auto beams = beamCalls(log);
    ASSERT_EQ(beams.size(), 4u);
    EXPECT_EQ(beams[0].blendMode, canvas::BlendMode::Plus);
    // Beam 0 at t 0: rotation 0.62 + 0.05·hash, alpha 0.55 of 0.16.
    const double turn = std::atan2(beams[0].transform.m12(), beams[0].transform.m11());
    EXPECT_NEAR(turn, 0.62 + 0.05 * hash01(0, 431), 1e-9);
    EXPECT_EQ(beams[0].color.alpha(), Color(0xFFFFFFFF).withOpacity(0.16 * 0.55).alpha());

    scene.paint(log, size, 1);
    EXPECT_EQ(scene.beamBuilds(), 1);
    scene.surface = Color(0xFFF4F2EE);
    log.clear();
    scene.paint(log, size, 0);
    EXPECT_EQ(scene.beamBuilds(), 2);
    EXPECT_FALSE(scene.beams()->dark);
    beams = beamCalls(log);
    ASSERT_EQ(beams.size(), 4u);
    EXPECT_EQ(beams[0].blendMode, canvas::BlendMode::SrcOver);
    EXPECT_EQ(beams[0].color.alpha(), Color(0xFFFFFFFF).withOpacity(0.1 * 0.55).alpha());
}

TEST(MoonbeamsScene, TheMistIsBakedOnceAndLooksAsTheBatchDrewIt) {
    testing::drainSprites();
    const QSizeF size(340, 480);
    for (const Color surface : {Color(0xFF101218), Color(0xFFF4F2EE)}) {
        MoonbeamsScene baked;
        MoonbeamsScene drawn;
        baked.surface = surface;
        drawn.surface = surface;
        for (double t : {0.0, 7.3, 41.9}) {
            QImage direct(680, 960, QImage::Format_ARGB32_Premultiplied);
            direct.fill(surface.argb);
            direct.setDevicePixelRatio(2);
            QImage played = direct;
            {
                canvas::RasterCanvas c(direct);
                baked.paint(c, size, t);
            }
            // A recording draws the mist through the batch, as every frame did before the bake.
            canvas::PictureRecorder recorder;
            drawn.paint(recorder.beginRecording(), size, t);
            const canvas::Picture picture = recorder.endRecording();
            {
                canvas::RasterCanvas c(played);
                c.drawPicture(picture);
            }
            // Within a few levels where the five glows' roundings add up and on the rounded corners'
            // soft edge, where the batch and the copies meet the clip differently.
            EXPECT_LE(canvas::testing::maxDifference(direct, played), 8) << t;
        }
        EXPECT_EQ(baked.mistBakes(), 1);
        EXPECT_EQ(drawn.mistBakes(), 0);
    }
}

// The beams a raster canvas composes by hand look as the vector beams a recording replays: at
// every ratio, with and without rounded corners, for a card area set in from the paint area by
// whole device pixels (the mist's copies meet a clip on a fraction of a pixel differently), on dark
// and light surfaces.
TEST(MoonbeamsScene, BeamsComposedByHandLookAsTheVectorBeams) {
    testing::drainSprites();
    const QSizeF size(340, 480);
    const struct {
        double ratio, radius;
        QRectF card;
    } cases[] = {{1, 0, QRectF(0, 0, 340, 480)},
                 {1.5, 18, QRectF(24, 24, 292, 432)},
                 {2, 24, QRectF(20.5, 30.5, 300, 420)},
                 {3, 12, QRectF(24, 24, 292, 432)}};
    for (const auto& c : cases) {
        for (const Color surface : {Color(0xFF101218), Color(0xFFF4F2EE)}) {
            MoonbeamsScene byHand;
            MoonbeamsScene vector;
            for (MoonbeamsScene* scene : {&byHand, &vector}) {
                scene->surface = surface;
                scene->cornerRadius = c.radius;
                scene->cardRect = c.card;
            }
            for (double t : {0.0, 3.7, 19.2}) {
                SCOPED_TRACE(::testing::Message()
                             << "ratio " << c.ratio << " radius " << c.radius << " t " << t);
                QImage ground(int(340 * c.ratio), int(480 * c.ratio), QImage::Format_ARGB32_Premultiplied);
                ground.fill(0);
                ground.setDevicePixelRatio(c.ratio);
                const QImage direct = canvas::testing::paintedOn(
                    ground, false, [&](canvas::Canvas& canvas) { byHand.paint(canvas, size, t); });
                const QImage played = canvas::testing::paintedOn(
                    ground, true, [&](canvas::Canvas& canvas) { vector.paint(canvas, size, t); });
                EXPECT_LE(canvas::testing::maxDifference(direct, played), 8);
            }
        }
    }
}

// On a faded frame the beams are composed straight onto the scene's own image, which is clear until
// them: the frame is the one the beams laid from their own image leave, to the byte.
TEST(MoonbeamsScene, BeamsOnAFadedFrameAreTheBeamsLaidFromTheirImage) {
    testing::drainSprites();
    const QSizeF size(340, 480);
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const Color surface : {Color(0xFF101218), Color(0xFFF4F2EE)}) {
            MoonbeamsScene faded;
            MoonbeamsScene laid;
            for (MoonbeamsScene* scene : {&faded, &laid}) {
                scene->surface = surface;
                scene->cornerRadius = 24;
                scene->cardRect = QRectF(24.5, 24, 291, 432);
            }
            for (double t : {0.0, 3.7, 19.2}) {
                SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " t " << t);
                const auto frame = [&](MoonbeamsScene& scene, bool onFaded) {
                    QImage own;
                    QImage& image = onFaded ? scene.faded.image : own;
                    image = QImage(int(340 * ratio), int(480 * ratio), QImage::Format_ARGB32_Premultiplied);
                    image.fill(0);
                    image.setDevicePixelRatio(ratio);
                    canvas::RasterCanvas canvas(image);
                    scene.faded.drawing = onFaded;
                    scene.paint(canvas, size, t);
                    scene.faded.drawing = false;
                    canvas.end();
                    return image;
                };
                const QImage drawn = frame(laid, false);
                EXPECT_NE(drawn, canvas::testing::blank(drawn.width(), drawn.height()));
                EXPECT_TRUE(canvas::testing::sameBytes(frame(faded, true), drawn));
            }
        }
    }
}

TEST(MidnightSparks, SitesAvoidTheControlsOnWidePlatesOnly) {
    MoonSparks sparks;
    PlateShape wide{QSizeF(300, 64)};
    const auto& kept = sparks.sitesFor(wide);
    EXPECT_LE(kept.size(), 12u);
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const double side = 4.42 * kept[n].size * wide.scale();
        const QRectF square(kept[n].at.x() - side / 2, kept[n].at.y() - side / 2, side, side);
        EXPECT_FALSE(square.intersects(wide.controls().adjusted(-6, -6, 6, 6))) << n;
    }
    // The controls cover the right part: fewer than 12 sites after 72 candidates, filled from the left.
    EXPECT_LT(kept.size(), 12u);
    for (std::size_t n = 1; n < kept.size(); ++n) {
        EXPECT_GT(kept[n].at.x(), kept[n - 1].at.x());
    }

    PlateShape narrow{QSizeF(190, 64)};
    EXPECT_EQ(sparks.sitesFor(narrow).size(), 12u);
    // A change of height alone chooses again.
    const double y = sparks.sitesFor(narrow)[0].at.y();
    EXPECT_NE(sparks.sitesFor(PlateShape{QSizeF(190, 40)})[0].at.y(), y);

    MidnightSparksPlate plate;
    CallLogCanvas log;
    plate.paintMoving(log, narrow, 1.4);
    EXPECT_EQ(sparklesOf(log), 24);  // never below a quarter: every site draws halo and core
}

TEST(RosePetalsEffect, CountsSizesAndBackPetals) {
    EXPECT_EQ(RosePetalsEffect::countFor(29.9), 3);
    EXPECT_EQ(RosePetalsEffect::countFor(30), 6);
    for (int i = 0; i < 3; ++i) {
        const auto petal = RosePetalsEffect::petalAt(i, kCentre, 10, 3.3);
        EXPECT_DOUBLE_EQ(petal.size, std::max(0.3 * 10, 3.6) * (petal.front ? 1 : 0.86));
    }
    for (int i = 0; i < 6; ++i) {
        const auto petal = RosePetalsEffect::petalAt(i, kCentre, 40, 3.3);
        EXPECT_NEAR(petal.size / (petal.front ? 1 : 0.86), (0.24 + 0.07 * hash01(i, 857)) * 40, 1e-9);
    }
    EXPECT_EQ(RosePetalsEffect::fallOf(1), RosePetalsEffect::Fall::settles);
    EXPECT_EQ(RosePetalsEffect::toString(RosePetalsEffect::Fall::across), QStringLiteral("Fall.across"));

    // A back petal: 14 % smaller and one tone darker than the same petal in front.
    int backs = 0;
    for (int k = 0; k < 400; ++k) {
        const double t = k * 0.13;
        for (int i = 0; i < 6; ++i) {
            auto petal = RosePetalsEffect::petalAt(i, kCentre, 40, t);
            if (petal.front) {
                continue;
            }
            const auto behind = RosePetalsEffect::drawnOf(i, petal, false);
            petal.front = true;
            petal.size /= 0.86;
            const auto ahead = RosePetalsEffect::drawnOf(i, petal, true);
            if (!behind || !ahead) {
                continue;
            }
            ++backs;
            EXPECT_EQ(behind->tone, ahead->tone + 1);
            EXPECT_NEAR(behind->k, 0.86 * ahead->k, 1e-9);
        }
    }
    EXPECT_GT(backs, 20);

    // Not drawn: faint, tiny or edge-on.
    RosePetalsEffect::Petal petal{kCentre, true, 0.039, 0, 20, 0, 0};
    EXPECT_FALSE(RosePetalsEffect::drawnOf(0, petal, true));
    petal.presence = 1;
    petal.size = 1.4;
    EXPECT_FALSE(RosePetalsEffect::drawnOf(0, petal, true));
    petal.size = 20;
    EXPECT_TRUE(RosePetalsEffect::drawnOf(0, petal, true));
    petal.fold = 1;
    petal.tumble = M_PI / 2;
    EXPECT_TRUE(RosePetalsEffect::drawnOf(0, petal, true));  // lying flat always shows
    EXPECT_FALSE(RosePetalsEffect::drawnOf(0, petal, false));
}

TEST(RosePetalsEffect, TheSettlingPetalRestsThenSlides) {
    // Petal 1 settles: find the start of a second half and follow it.
    const double period = 15;
    const double x0 = hash01(1, 823);
    const double landed = (1.5 - x0) * period;  // r = 0.5 in cycle 1
    const auto rest = RosePetalsEffect::petalAt(1, kCentre, 40, landed + 0.5);
    const auto rest2 = RosePetalsEffect::petalAt(1, kCentre, 40, landed + 0.9);
    EXPECT_EQ(rest.at, rest2.at);
    EXPECT_EQ(rest.presence, 1);
    EXPECT_NEAR(rest.turn, rest2.turn, 1e-12);  // angles held while resting
    const auto sliding = RosePetalsEffect::petalAt(1, kCentre, 40, landed + 1.5);
    EXPECT_GT(sliding.at.y(), rest.at.y());
    EXPECT_LT(sliding.fold, 1);
    const auto gone = RosePetalsEffect::petalAt(1, kCentre, 40, landed + 2.2);
    EXPECT_EQ(gone.presence, 0);
    EXPECT_NEAR(std::hypot(rest.at.x() - kCentre.x(), rest.at.y() - kCentre.y()), 1.01 * 40, 1e-9);
}

TEST_F(Pictures, RosefallWaitsForItsPageAndPicksItsSheet) {
    RosefallScene scene;
    CallLogCanvas log;
    scene.paint(log, QSizeF(340, 480), 4);
    EXPECT_TRUE(log.calls().empty());

    source.files.insert(QStringLiteral("assets/cosmetics/effects/rose_petals_chat.webp"), webp({264, 132}));
    source.files.insert(QStringLiteral("assets/cosmetics/effects/rose_petals_card.webp"), webp({600, 300}));
    EffectPictures::reset();
    EXPECT_FALSE(RosefallScene::Page::of(47.9));
    EXPECT_FALSE(RosefallScene::Page::of(48));
    settle();
    EXPECT_EQ(RosefallScene::Page::of(47.9)->sheet, &RosefallScene::Page::chatSheet());
    EXPECT_EQ(RosefallScene::Page::of(48)->sheet, &RosefallScene::Page::cardSheet());
    EXPECT_EQ(RosefallScene::Page::cardSheet().cells.size(), 18u);
    EXPECT_EQ(RosefallScene::Page::chatSheet().cells[6 + 3], QRectF(134, 46, 21, 40));

    log.clear();
    scene.paint(log, QSizeF(340, 480), 4);
    EXPECT_GT(log.count(QStringLiteral("drawImageRect")), 6);
    EXPECT_LE(log.count(QStringLiteral("drawImageRect")), 12);

    // Edge-on: a quarter turn about an axis in the card's plane.
    EXPECT_FALSE(scene.place(10, 10, 20, 1, 0, 0, M_PI / 2, 0));
    const auto facing = scene.place(10, 10, 20, 1, 0, 0, 0, 0);
    ASSERT_TRUE(facing);
    EXPECT_EQ(*facing, 1);
    EXPECT_EQ(scene.matrix()[0], 20);
    EXPECT_EQ(scene.matrix()[12], 10);
}

}  // namespace
}  // namespace zt::cosmetics
