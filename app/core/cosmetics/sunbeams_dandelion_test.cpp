// The sunbeams and the dandelion with their process-wide caches: the cloud images by rounded scale
// (sharing, eviction by insertion), the beams' fade range, depths, wrapped twins and light cards; the
// dandelion's filament counts, one new set of stamps a frame, stamps that match the vector drawing at
// exact spin steps, the cross-fade's sprites, the stamp cache's recency and its keys.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/dandelion.h"
#include "core/cosmetics/sunbeams.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;

// The pixel test further down fills its images with these same two values, so each frame is
// blended onto the very surface the scene was told about.
constexpr canvas::Color kLight = 0xFFFFFBFE;
constexpr canvas::Color kDark = 0xFF141218;

// ---- sunbeams ------------------------------------------------------------------------------------

// The beams: image draws under a turned transform.
std::vector<CanvasCall> beamsOf(const CallLogCanvas& log) {
    std::vector<CanvasCall> beams;
    for (const CanvasCall& call : log.named(QStringLiteral("drawImageRect"))) {
        // A plain scale and shift leaves m12 at zero, so upright image draws drop out here
        // whatever they show. The margin absorbs rounding, and the beams stay in drawing order.
        if (std::abs(call.transform.m12()) > 1e-6) {
            beams.push_back(call);
        }
    }
    return beams;
}

// One call has no width, the other a negative height, so either dimension alone must stop the
// frame. The count of zero shows that the stop comes before the beams are prepared, not merely
// before they are drawn.
TEST(SunbeamsScene, AZeroSizePreparesNothing) {
    SunbeamsScene scene;
    CallLogCanvas log;
    scene.paint(log, {0, 480}, 1);
    scene.paint(log, {340, -1}, 1);
    EXPECT_TRUE(log.calls().empty());
    EXPECT_EQ(scene.raysBuilt(), 0);
}

TEST(SunbeamsScene, TheBeamsFadeEndsBetween88And250ScaledPixelsBelowTheTop) {
    struct Case {
        QSizeF size;
        double end;  // below the top, in scaled pixels
    };
    // The fade starts at 48 scaled pixels for all three heights, while its end moves up as the
    // card gets shorter: 250, 184, then 88. Even the shortest card thus keeps a fade of 88 − 48 =
    // 40 scaled pixels.
    for (const Case& c : {Case{{340, 900}, 250}, Case{{340, 80}, 184}, Case{{340, 30}, 88}}) {
        SCOPED_TRACE(c.size.height());
        SunbeamsScene scene;
        CallLogCanvas log;
        // The fade is {0, 0} until a frame has been painted, so this call has to come before the
        // checks.
        scene.paint(log, c.size, 7);
        const double s = scene.scaleFor(c.size);
        EXPECT_NEAR(scene.fade().first, 48 * s, 1e-9);
        EXPECT_NEAR(scene.fade().second, c.end * s, 1e-9);
        scene.paint(log, c.size, 8);
        EXPECT_EQ(scene.raysBuilt(), 1);  // prepared once per card and darkness
    }
}

TEST(SunbeamsScene, CloseScalesShareImagesAndTheFirstInsertedScaleGoesFirst) {
    // The cache is shared by the whole process, so sets left by earlier tests would upset the
    // order checked at the end.
    SunbeamsScene::dropClouds();
    SunbeamsScene scene;
    const int before = SunbeamsScene::cloudSetsPainted();
    // Both scales round to 1.0. The comparison below is between shared pointers, so it asks for
    // the very same set and not just for equal pictures.
    const auto a = scene.paintClouds(0.996);
    const auto b = scene.paintClouds(1.004);
    EXPECT_EQ(a, b);
    EXPECT_EQ(SunbeamsScene::cloudSetsPainted(), before + 1);
    ASSERT_EQ(a->size(), 3u);
    for (const auto& depth : *a) {
        EXPECT_EQ(depth.size(), 2u);
    }
    // With 1.0 already held, these three fill the cache to its four scales without pushing
    // anything out.
    for (double s : {1.1, 1.2, 1.3}) {
        scene.paintClouds(s);
    }
    scene.paintClouds(1.0);  // a hit does not reorder
    // The fifth scale pushes out 1.0, the first inserted, although it was asked for a moment ago.
    // Eviction by recency would have dropped 1.1 instead and left 1.2, 1.3, 1.0, 1.4.
    scene.paintClouds(1.4);
    EXPECT_EQ(SunbeamsScene::paintedScales(), (std::vector<double>{1.1, 1.2, 1.3, 1.4}));
    EXPECT_EQ((*a)[2][0].isNull(), false);  // what a scene holds outlives its entry
}

TEST(SunbeamsScene, NothingOfACloudShowsBelowItsBaseLine) {
    const SunbeamsScene::Cloud cloud = SunbeamsScene::cumulus(62, 46);
    const QImage image = SunbeamsScene::paintCloud(cloud, 0, 0.5);
    // One cloud unit in image pixels: three pixels per canvas pixel × size 46 × scale 0.5 = 69.
    const double S = 3 * 46 * 0.5;
    // The base line is taken to lie 1.2 units down the image, at 82.8 pixels. A hundredth of a
    // unit of slack gives 83.49, rounded up to 84, and one more row for the soft edge makes 85 the
    // first row that must be empty.
    const int below = int(std::ceil(1.2 * S + 0.01 * S)) + 1;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            if (y >= below) {
                // An assertion that ends the test at the first stray pixel, where an expectation
                // would report every one of them.
                ASSERT_EQ(a, 0) << x << "," << y;
            }
            opaque += a > 200;
        }
    }
    // An entirely empty image would pass the loop above, so the cloud must also have solid pixels.
    EXPECT_GT(opaque, 100);
    // These are the seeds 31·i + j for depths i = 0 to 2 and clouds j = 0 and 1. The subtraction
    // below leaves out each row's anchor, which is stored in front of the domes and marked by the
    // radius −1.
    for (int k : {0, 1, 31, 32, 62, 63}) {
        const SunbeamsScene::Cloud c = SunbeamsScene::cumulus(k, 1);
        EXPECT_EQ(c.domes[0].size() - 1, hash01(k, 1522) < 0.5 ? 8u : 9u);
        EXPECT_EQ(c.domes[1].size() - 1, hash01(k, 1526) < 0.5 ? 7u : 8u);
        EXPECT_EQ(c.domes[0].front().r, -1);
    }
}

TEST(SunbeamsScene, OnlyTheTwoNearerDepthsCastBeams) {
    SunbeamsScene scene;
    const QSizeF size(340, 480);
    for (double t : {0.0, 7.0, 33.0, 120.0}) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        const auto beams = beamsOf(log);
        EXPECT_LE(beams.size(), 24u);
        EXPECT_FALSE(beams.empty());
        for (const CanvasCall& beam : beams) {
            // A beam's local origin is its top centre, so mapping it gives the height at which the
            // beam starts.
            const double y0 = beam.transform.map(QPointF(0, 0)).y();
            bool found = false;
            for (int i : {1, 2}) {
                for (int j = 0; j < 2; ++j) {
                    // Clouds drift sideways, so this height does not depend on t. The seeded part
                    // shifts it around baseline − 22: a hash of 0.5 gives 18 · 0.5 − 9 = 0, no
                    // shift. There is no scale factor because the scale is 1 at 340 × 480. Depth 0
                    // is not among the candidates, so a beam starting at a height of its own
                    // fails.
                    const double expected =
                        (18 * hash01(31 * i + j, 1508) - 9 + scene.depths()[size_t(i)].baseline - 22);
                    found = found || std::abs(y0 - expected) < 1e-6;
                }
            }
            EXPECT_TRUE(found) << y0;
        }
    }
}

TEST(SunbeamsScene, AWrappedCloudsTwinKeepsItsBeamsFlicker) {
    SunbeamsScene scene;
    const QRectF card(0, 0, 340, 480);
    const SunbeamsScene::CloudDepth& near = scene.depths()[2];
    int pairs = 0;
    // A cloud and its twin have beams in view together only at some moments, so the loop steps
    // through time until it has seen at least three pairs.
    for (double t = 0; t < 220 && pairs < 3; t += 0.5) {
        CallLogCanvas log;
        scene.paint(log, card.size(), t);
        const auto beams = beamsOf(log);
        // The span of cloud 0 serves for both clouds of the depth.
        const double span = SunbeamsScene::place(near, 0, card, t, 1).second;
        for (const CanvasCall& a : beams) {
            for (const CanvasCall& b : beams) {
                const QPointF pa = a.transform.map(QPointF(0, 0));
                const QPointF pb = b.transform.map(QPointF(0, 0));
                // The difference is signed, so a pair counts once, with a on the right, and a beam
                // compared with itself (difference 0) does not count.
                if (std::abs(pa.y() - pb.y()) < 1e-9 && std::abs(pa.x() - pb.x() - span) < 1e-6) {
                    // The flicker is carried in the colour's opacity. It has to follow the cloud
                    // and not the place on the card, or a beam would jump in brightness when its
                    // cloud wraps.
                    EXPECT_EQ(a.color, b.color);
                    ++pairs;
                }
            }
        }
    }
    EXPECT_GT(pairs, 0);
}

TEST(SunbeamsScene, OnLightCardsBeamsAreNarrowerFainterAndDrawnNormally) {
    const QSizeF size(340, 480);
    SunbeamsScene dark;
    dark.surface = kDark;
    SunbeamsScene light;
    light.surface = kLight;
    CallLogCanvas darkLog;
    CallLogCanvas lightLog;
    dark.paint(darkLog, size, 7);
    light.paint(lightLog, size, 7);
    const auto d = beamsOf(darkLog);
    const auto l = beamsOf(lightLog);
    ASSERT_FALSE(d.empty());
    // The light card's narrower beams may be culled where the dark card's are not: match by origin.
    int matched = 0;
    for (const CanvasCall& lb : l) {
        for (const CanvasCall& db : d) {
            // The origin does not depend on the beam's width, so the same beam has the same shift
            // on both cards.
            if (std::abs(lb.transform.dx() - db.transform.dx()) < 1e-9 &&
                std::abs(lb.transform.dy() - db.transform.dy()) < 1e-9) {
                EXPECT_NEAR(lb.bounds.width(), 0.85 * db.bounds.width(), 1e-9);
                // The ratio is about 0.36, so a dark beam at opacity 0.50 is matched by a light
                // one at about 0.18. The tolerance leaves room for opacities rounded to 8 bits.
                EXPECT_NEAR(lb.color.opacity(), db.color.opacity() * 0.26 / 0.72, 0.01);
                // Adding light to a surface that is already almost white would saturate and hardly
                // show, hence the ordinary blend here.
                EXPECT_EQ(lb.blendMode, canvas::BlendMode::SrcOver);
                EXPECT_EQ(db.blendMode, canvas::BlendMode::Plus);
                ++matched;
            }
        }
    }
    EXPECT_GT(matched, 0);
}

// The beams laid by hand from kept shapes: after another card, ratio, surface or time (a jump ahead,
// steps back) a frame has a fresh scene's pixels, and where the card lies on whole device pixels it is
// within the rounding of the beams drawn as vectors (a recording played back); a card off the pixel
// grid gets the vector drawing. What the scene keeps for them is about the card's top in bytes.
TEST(SunbeamsScene, BeamsLaidByHandFollowTheCardTheRatioTheSurfaceAndTheTime) {
    struct Case {
        QSizeF size;
        double ratio;
        double shift;
        bool dark;
        double t;
    };
    // The order matters, because one scene runs through all the cases and carries its kept layer
    // and shapes from each to the next. At ratio 1.5 the inset of 12 becomes 18 device pixels and
    // the card still lies on the grid, whereas a shift of 0.25 at ratio 2 is half a device pixel
    // and does not.
    const Case cases[] = {
        {{340, 480}, 2, 0, true, 8.3},    {{340, 480}, 2, 0, true, 31.7},  {{340, 480}, 2, 0, true, 31.4},
        {{260, 360}, 1, 0, false, 2.5},   {{260, 360}, 1.5, 0, true, 6.1}, {{340, 480}, 2, 0.25, true, 12},
        {{340, 480}, 2, 0, false, 4.6},
    };
    SunbeamsScene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " @" << c.ratio << " +" << c.shift
                                        << (c.dark ? " dark" : " light") << " t " << c.t);
        const auto frame = [&](SunbeamsScene& art, bool recorded) {
            QImage image = canvas::testing::blank(int(std::ceil(c.size.width() * c.ratio)),
                                                  int(std::ceil(c.size.height() * c.ratio)),
                                                  c.dark ? 0xFF141218 : 0xFFFFFBFE);
            image.setDevicePixelRatio(c.ratio);
            art.cardRect = QRectF(QPointF(0, 0), c.size).adjusted(12, 12, -12, -12);
            art.cornerRadius = 20;
            art.surface = c.dark ? kDark : kLight;
            art.pixelRatio = c.ratio;
            canvas::RasterCanvas target(image);
            target.translate(c.shift, c.shift);
            // A recorder is no raster canvas, so painting into it forces the vector drawing, which
            // is then played back onto the same kind of image.
            if (recorded) {
                canvas::PictureRecorder recorder;
                art.paint(recorder.beginRecording(), c.size, c.t);
                recorder.endRecording().playback(target);
            } else {
                art.paint(target, c.size, c.t);
            }
            // Ended explicitly because the canvas would otherwise be destroyed only after the
            // return value has been formed.
            target.end();
            return image;
        };
        const QImage drawn = frame(scene, false);
        SunbeamsScene fresh;
        EXPECT_TRUE(canvas::testing::sameBytes(drawn, frame(fresh, false)));
        if (c.shift == 0) {
            // The fresh scene paints a second time here, now through the recorder, which gives the
            // vector reference for the same frame.
            EXPECT_LE(canvas::testing::maxDifference(drawn, frame(fresh, true)), 8);
            // The bytes of a layer across the full width down to 250 scaled pixels. For 340 × 480
            // at ratio 2 that is 680 × 500 × 4 = 1,360,000, and the limit of four times this
            // leaves room for the beam shapes beside the layer.
            const double top = c.size.width() * c.ratio * 250 * scene.scaleFor(c.size) * c.ratio * 4;
            EXPECT_GT(scene.keptBeamBytes(), 0);
            EXPECT_LT(scene.keptBeamBytes(), 4 * top) << scene.keptBeamBytes();
        }
    }
}

// ---- dandelion -----------------------------------------------------------------------------------

TEST(DandelionScene, NearerSeedsHaveMoreFilaments) {
    DandelionScene scene;
    const size_t expected[] = {18, 18, 18, 28, 28, 28, 40, 40, 40};
    for (int i = 0; i < DandelionScene::kSeeds; ++i) {
        // A filament takes six entries in the list, so the nearest seeds hold 6 · 40 = 240.
        EXPECT_EQ(scene.filaments(i).size(), 6 * expected[i]) << i;
    }
}

TEST(DandelionScene, EachFrameGivesStampsToOneMoreSeed) {
    SeedStamps::forgetAll();
    DandelionScene scene;
    const QSizeF size(340, 480);
    int before = SeedStamps::made();
    CallLogCanvas first;
    scene.paint(first, size, scene.stillTime());
    EXPECT_EQ(SeedStamps::made(), before + 1);
    EXPECT_GE(first.count(QStringLiteral("drawAtlas")), 1);
    int frames = 1;
    // The loop ends with the first frame that makes nothing new, and the cap keeps a failure from
    // running forever. On entry the condition holds because `before` still has the count from
    // ahead of the first frame.
    while (SeedStamps::made() != before && frames < 20) {
        before = SeedStamps::made();
        CallLogCanvas log;
        scene.paint(log, size, scene.stillTime());
        ++frames;
    }
    CallLogCanvas settled;
    scene.paint(settled, size, scene.stillTime());
    // Once every visible seed has stamps, each draws only its knot live.
    const int seeds = SeedStamps::cached();
    // With n visible seeds, n frames each make one set and one further frame finds nothing to do.
    // The cache was emptied at the start, so what it holds now is this scene's sets.
    EXPECT_EQ(frames, seeds + 1);
    EXPECT_EQ(settled.count(QStringLiteral("drawCircle")), seeds);
    EXPECT_EQ(settled.count(QStringLiteral("drawPath")), 0);
}

TEST(DandelionScene, StampKeysCarryTheSizeTheRatioAndTheBrightness) {
    EXPECT_EQ(DandelionScene::stampKey(3, 12.5, 2, true), QStringLiteral("dandelion|3|12.50|2.0|d"));
    EXPECT_EQ(DandelionScene::stampKey(8, 18, 1.75, false), QStringLiteral("dandelion|8|18.00|1.75|l"));

    SeedStamps::forgetAll();
    DandelionScene scene;
    CallLogCanvas log;
    auto settle = [&] {
        // At one new set a frame, twelve frames are enough for all nine seeds.
        for (int n = 0; n < 12; ++n) {
            scene.paint(log, {340, 480}, 6.5);
        }
    };
    settle();
    const int one = SeedStamps::made();
    // The same size, ratio and surface give the same keys, so a second round must be served from
    // the cache.
    settle();
    EXPECT_EQ(SeedStamps::made(), one);
    scene.pixelRatio = 2;
    settle();
    const int two = SeedStamps::made();
    EXPECT_GT(two, one);
    scene.surface = kLight;
    settle();
    EXPECT_GT(SeedStamps::made(), two);
}

TEST(DandelionScene, TheThirtySeventhKeyEvictsTheLeastRecentlyUsed) {
    SeedStamps::forgetAll();
    const StampBox box{2, 2, 2, 1, 1, 1};
    auto nothing = [](canvas::Canvas&, double, int) {};
    // Fills the cache exactly, with keys "0" to "35". The tiny box and the empty painter keep this
    // cheap, since the test is about keys alone.
    for (int n = 0; n < SeedStamps::kCapacity; ++n) {
        SeedStamps::make(QString::number(n), box, nothing, 1);
    }
    ASSERT_NE(SeedStamps::find(QStringLiteral("0")), nullptr);  // now the most recent
    // This literal has to be a key not yet held. If the capacity grows, it must change too, or the
    // call no longer adds a 37th entry.
    SeedStamps::make(QStringLiteral("36"), box, nothing, 1);
    EXPECT_EQ(SeedStamps::cached(), SeedStamps::kCapacity);
    EXPECT_TRUE(SeedStamps::contains(QStringLiteral("0")));
    EXPECT_FALSE(SeedStamps::contains(QStringLiteral("1")));
    EXPECT_TRUE(SeedStamps::contains(QStringLiteral("36")));
}

std::shared_ptr<SeedStamps> stampsOf(DandelionScene& scene, int i, double w, double ratio, bool dark) {
    const double z = DandelionScene::depthOf(i);
    return SeedStamps::make(
        DandelionScene::stampKey(i, w, ratio, dark), scene.stampBox(i, w),
        [&scene, i, w, z, dark](canvas::Canvas& c, double angle, int parts) {
            // The seed is painted at the origin with its spin alone. Roll and position are left to
            // the drawing of the stamps, so one set serves every direction the seed leans in. The
            // scene is captured by reference and must outlive the painter's use.
            scene.drawSeed(c, i, {0, 0}, DandelionScene::spunOnly(angle), dark, w, z, parts);
        },
        ratio);
}

DandelionScene::Matrix rolled(double roll, double spin) {
    const DandelionScene::Matrix y = DandelionScene::spunOnly(spin);
    const double c = std::cos(roll);
    const double n = std::sin(roll);
    const double r[9] = {c, -n, 0, n, c, 0, 0, 0, 1};
    // Zeroed because the loop adds into it. The product is roll × spin in row order: the seed
    // first spins about its own axis and is then rolled in the picture plane.
    DandelionScene::Matrix m{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            for (int k = 0; k < 3; ++k) {
                m[size_t(3 * row + col)] += r[3 * row + k] * y[size_t(3 * k + col)];
            }
        }
    }
    return m;
}

TEST(DandelionScene, AStampedSeedMatchesItsVectorDrawingAtExactSpinSteps) {
    DandelionScene scene;
    const int i = 8;
    const double w = 18;
    auto stamps = stampsOf(scene, i, w, 2, true);
    // 32 steps make a half turn, since 32 · π / 32 = π. Steps 0 and 31 are the ends of the first
    // half; 32 and −5 fall in the other half, which is drawn from mirrored stamps.
    for (int step : {0, 31, 32, -5}) {
        for (double roll : {0.0, 0.4}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " roll " << roll);
            const DandelionScene::Matrix m = rolled(roll, step * M_PI / 32);
            QImage stamped(200, 200, QImage::Format_ARGB32_Premultiplied);
            stamped.setDevicePixelRatio(2);
            stamped.fill(0);
            // Copied after the ratio and the clearing, so both images start out the same.
            QImage vector = stamped.copy();
            {
                canvas::RasterCanvas c(stamped);
                stamps->draw(c, {50, 50}, m);
            }
            {
                canvas::RasterCanvas c(vector);
                scene.drawSeed(c, i, {50, 50}, m, true, w, 1, 7);
            }
            double total = 0;
            double difference = 0;
            int both = 0;
            int either = 0;
            for (int y = 0; y < stamped.height(); ++y) {
                for (int x = 0; x < stamped.width(); ++x) {
                    const int a = qAlpha(vector.pixel(x, y));
                    const int b = qAlpha(stamped.pixel(x, y));
                    total += a;
                    difference += std::abs(a - b);
                    // Pixels with an alpha of 12 or less count as empty, so faint edges do not
                    // weigh on the comparison of shapes.
                    both += a > 12 && b > 12;
                    either += a > 12 || b > 12;
                }
            }
            // Makes sure something was drawn and keeps the two divisions below away from zero.
            ASSERT_GT(total, 1000);
            // The same shape in the same place and turn.
            EXPECT_GT(double(both) / either, 0.8);
            // The mirrored half turn shows the former front filaments at the back in their front
            // strength (k, not 0.6 k), so only the first half turn matches in strength too.
            if (step >= 0 && step < 32) {
                EXPECT_LT(difference / total, 0.12);
            }
        }
    }
}

TEST(DandelionScene, TheCrossFadeDrawsBothStepsOnlyInTheMiddleOfAStep) {
    DandelionScene scene;
    auto stamps = stampsOf(scene, 4, 14, 1, true);
    struct Case {
        double fraction;  // of a spin step past step 3
        int sprites;
    };
    // Near either end of a step a single step's sprites are drawn; in the middle those of the
    // neighbouring step come on top, two more.
    for (const Case& c : {Case{0.1, 3}, Case{0.5, 5}, Case{0.9, 3}}) {
        CallLogCanvas log;
        stamps->draw(log, {40, 40}, DandelionScene::spunOnly((3 + c.fraction) * M_PI / 32));
        const auto atlases = log.named(QStringLiteral("drawAtlas"));
        ASSERT_EQ(atlases.size(), 1u) << c.fraction;
        EXPECT_EQ(atlases[0].vertexCount, c.sprites) << c.fraction;
        EXPECT_EQ(atlases[0].vertexMode, canvas::BlendMode::Modulate);
    }
    // Half a turn further every sprite but the achene is mirrored: the achene's run and the mirrored
    // runs before and after it.
    CallLogCanvas log;
    // 35.5 is 32 + 3.5: the middle of a step again, now in the mirrored half.
    stamps->draw(log, {40, 40}, DandelionScene::spunOnly((35.5) * M_PI / 32));
    EXPECT_EQ(log.count(QStringLiteral("drawAtlas")), 3);
}

}  // namespace
}  // namespace zt::cosmetics
