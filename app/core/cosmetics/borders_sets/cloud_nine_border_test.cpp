// The cloud nine border: its two sizes, the notch below the avatar's right-hand side, the clip and
// band that leave the avatar open but for the rim puffs, the path fallback until the soft-disc atlas
// exists, the band meshes kept per radius, the band's pixels kept per place and the front composed by
// hand against its vector drawing.

#include "core/cosmetics/borders_sets/cloud_nine_border.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <cmath>
#include <functional>
#include <optional>

#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

size_t puffCount(const CloudNineBorder& border) {
    size_t n = 0;
    for (const auto& layer : border.puffGroups()) {
        n += layer.size();
    }
    return n;
}

TEST(CloudNineBorder, SmallBelowThirty) {
    struct Case {
        double radius;
        size_t layers, puffs, bumps;
        std::vector<size_t> lows;
    };
    for (const Case& c : {Case{29.9, 2, 18, 8, {8, 14}}, Case{30, 3, 30, 10, {0, 22, 34}}}) {
        SCOPED_TRACE(c.radius);
        CloudNineBorder cloud;
        cloud.ensure(c.radius);
        EXPECT_EQ(cloud.small(), c.radius < 30);
        EXPECT_EQ(cloud.puffGroups().size(), c.layers);
        EXPECT_EQ(puffCount(cloud), c.puffs);
        EXPECT_EQ(cloud.rimBumps().size(), c.bumps);
        ASSERT_EQ(cloud.lowGroups().size(), c.lows.size());
        for (size_t i = 0; i < c.lows.size(); ++i) {
            EXPECT_EQ(cloud.lowGroups()[i].size(), c.lows[i]);
        }
        EXPECT_DOUBLE_EQ(cloud.layerSpeeds().back(), 2 * M_PI / 115);
    }
    // The large painter's first layer does not turn.
    CloudNineBorder large;
    large.ensure(54);
    EXPECT_EQ(large.layerSpeeds()[0], 0);
}

TEST(CloudNineBorder, NotchThinsTheBandBelowTheRightSide) {
    EXPECT_NEAR(CloudNineBorder::notch(0.12), 0, 1e-12);
    EXPECT_NEAR(CloudNineBorder::notch(0.12 + 0.16), 0.5, 1e-12);
    EXPECT_NEAR(CloudNineBorder::notch(0.12 - 0.16), 0.5, 1e-12);
    EXPECT_EQ(CloudNineBorder::notch(0.12 + 0.32), 1);
    EXPECT_EQ(CloudNineBorder::notch(0.12 + 2 * M_PI), 0);
    EXPECT_EQ(CloudNineBorder::notch(-M_PI / 2), 1);
}

TEST(CloudNineBorder, TheAvatarStaysOpenButUnderTheRimPuffs) {
    for (double r : {24.0, 54.0}) {
        for (double t : {0.0, 2.0, 37.0}) {
            SCOPED_TRACE(QStringLiteral("r %1 t %2").arg(r).arg(t).toStdString());
            CloudNineBorder cloud;
            cloud.ensure(r);
            cloud.rimAt(t);
            // Rim pieces reach more than 0.8 into the avatar, never past its centre.
            for (const auto& [centre, radius] : cloud.rimDiscs()) {
                const double reach = r - (std::hypot(centre.x(), centre.y()) - radius);
                EXPECT_GT(reach, 0.8 - 1e-9);
                EXPECT_LT(reach, r);
            }
            auto underRim = [&](QPointF p) {
                for (const auto& [centre, radius] : cloud.rimDiscs()) {
                    if (std::hypot(p.x() - centre.x(), p.y() - centre.y()) < radius + 0.01) {
                        return true;
                    }
                }
                return false;
            };
            const int last = int(cloud.puffGroups().size()) - 1;
            cloud.silhouette(last, t, true);
            for (int i = 0; i < 72; ++i) {
                const double a = 2 * M_PI * i / 72;
                for (double d : {0.0, 0.5 * r, r - 1.2}) {
                    const QPointF p = QPointF(std::cos(a), std::sin(a)) * d;
                    if (!underRim(p)) {
                        EXPECT_FALSE(cloud.clip().contains(p)) << a << " " << d;
                        EXPECT_FALSE(cloud.discs().empty());
                    }
                }
                EXPECT_TRUE(cloud.clip().contains(QPointF(std::cos(a), std::sin(a)) * (r + 1)));
            }
            EXPECT_FALSE(cloud.clip().contains(QPointF(0, 0)) && !underRim(QPointF(0, 0)));
        }
    }
}

int calls(CloudNineBorder& cloud, double r, const QString& name) {
    canvas::CallLogCanvas log;
    cloud.paintFront(log, QPointF(100, 100), r, 2);
    return log.count(name);
}

TEST(CloudNineBorder, PathsUntilTheAtlasThenDiscsWithKeptBandMeshes) {
    zt::cosmetics::testing::freshImages();
    CloudNineBorder cloud;
    EXPECT_EQ(calls(cloud, 54, QStringLiteral("drawVertices")), 0);
    EXPECT_GT(calls(cloud, 54, QStringLiteral("drawPath")), 0);
    SoftDiscBatch::atlas();
    testing::drainSprites();
    ASSERT_TRUE(SoftDiscBatch::atlas());
    EXPECT_EQ(calls(cloud, 54, QStringLiteral("drawPath")), 0);
    EXPECT_GT(calls(cloud, 54, QStringLiteral("drawVertices")), 0);
    EXPECT_EQ(cloud.bandMeshCount(), 5);
    calls(cloud, 54, QStringLiteral("drawVertices"));
    EXPECT_EQ(cloud.bandMeshCount(), 5);  // kept, not remade
    cloud.ensure(24);
    EXPECT_EQ(cloud.bandMeshCount(), 0);  // released with the radius
    calls(cloud, 24, QStringLiteral("drawVertices"));
    EXPECT_EQ(cloud.bandMeshCount(), 2);
}

QImage frontAt(CloudNineBorder& cloud, double radius, double ratio, QPointF centre, double t) {
    const int side = int(std::ceil(2 * (3 * radius + 12) * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFF203040);
    canvas::RasterCanvas canvas(image);
    cloud.paintFront(canvas, centre, radius, t);
    canvas.end();
    return image;
}

// The band's pixels, kept from the first frame at a place, are those a painter new to the place
// draws: kept over a move by whole pixels, made anew when the centre moves within a pixel or the
// ratio changes, on both sizes.
TEST(CloudNineBorder, KeptBandPixelsFollowThePlace) {
    SoftDiscBatch::atlas();
    testing::drainSprites();
    ASSERT_TRUE(SoftDiscBatch::atlas());
    struct Step {
        QPointF centre;
        double ratio;
    };
    // Small steps within a pixel, so that some keep the layer's size.
    const Step steps[] = {{{90, 90}, 1},     {{90.1, 90.1}, 1}, {{90.2, 90.2}, 1},  {{90.3, 90.3}, 1},
                          {{93.3, 88.3}, 1}, {{90, 90}, 2},     {{90.3, 90.7}, 1.5}};
    for (double radius : {24.0, 54.0}) {
        CloudNineBorder kept;
        double t = 3;
        for (const Step& s : steps) {
            SCOPED_TRACE(QStringLiteral("r %1 at %2, %3 ratio %4")
                             .arg(radius)
                             .arg(s.centre.x())
                             .arg(s.centre.y())
                             .arg(s.ratio)
                             .toStdString());
            t += 0.4;
            CloudNineBorder fresh;
            EXPECT_EQ(frontAt(kept, radius, s.ratio, s.centre, t),
                      frontAt(fresh, radius, s.ratio, s.centre, t));
        }
    }
}

// The front composed by hand on a raster canvas against the same front recorded and played back (its
// vector drawing), on canvases set up as views set them: a pixel ratio of 1.5 with the centre off the
// pixel grid, a clip on whole pixels cutting through the ring (the vector drawing's layers take a clip
// again each, so a clip's part-covered pixels differ), a canvas scaled unevenly, and a turned one (drawn as
// any canvas draws it).
TEST(CloudNineBorder, ComposedFrontMatchesTheVectorDrawing) {
    SoftDiscBatch::atlas();
    testing::drainSprites();
    ASSERT_TRUE(SoftDiscBatch::atlas());
    struct Case {
        const char* name;
        double radius;
        double ratio;
        QPointF centre;
        std::optional<QRectF> clip;
        QTransform transform;
    };
    const Case cases[] = {
        {"ratio 1.5 off the grid", 54, 1.5, {90.3, 89.6}, std::nullopt, {}},
        {"small at ratio 1.5", 24, 1.5, {90.7, 90.2}, std::nullopt, {}},
        {"clipped through the ring", 54, 1, {90, 90}, QRectF(40, 20, 70, 150), {}},
        {"scaled unevenly", 54, 1, {70, 80}, std::nullopt, QTransform::fromScale(1.25, 0.9)},
        {"turned",
         54,
         1,
         {90, 90},
         std::nullopt,
         QTransform().translate(90, 90).rotate(12).translate(-90, -90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage ground(int(std::ceil(180 * c.ratio)), int(std::ceil(180 * c.ratio)),
                      QImage::Format_ARGB32_Premultiplied);
        ground.setDevicePixelRatio(c.ratio);
        ground.fill(0xFF203040);
        for (const double t : {3.0, 3.0 + 1.0 / 30, 1.5}) {
            CloudNineBorder fast, plain;
            const auto front = [&](CloudNineBorder& cloud) {
                return [&](canvas::Canvas& canvas) {
                    canvas.save();
                    if (c.clip) {
                        canvas.clipRect(*c.clip);
                    }
                    canvas.transform(c.transform);
                    cloud.paintFront(canvas, c.centre, c.radius, t);
                    canvas.restore();
                };
            };
            const QImage a = canvas::testing::paintedOn(ground, false, front(fast));
            const QImage b = canvas::testing::paintedOn(ground, true, front(plain));
            EXPECT_LE(canvas::testing::maxDifference(a, b), 8) << t;
        }
    }
}

// The discs' coverages stamped sixteen pixels at a time lay the bytes of eight at a time, and the
// layers blended eight pixels at a time those of one at a time: both sizes, whole and fractional
// ratios, centres off the grid, runs ending anywhere in a sixteen.
TEST(CloudNineBorder, WideStampsAndBlendsLayTheBytesOfNarrowOnes) {
    struct Case {
        double radius;
        double ratio;
        QPointF offset;
        double t;
    };
    const Case cases[] = {
        {54, 1, {0, 0}, 3.0},        {54, 1.25, {0.37, 0.61}, 9.1}, {24, 2, {0.2, 0.8}, 1.5},
        {40, 1.5, {0.9, 0.1}, 40.6}, {30, 1, {0.5, 0.25}, 17.3},
    };
    for (bool& wide : {std::ref(testing::wideCloudStamps()), std::ref(testing::wideCloudBlends())}) {
        const bool was = wide;
        for (const Case& c : cases) {
            CloudNineBorder cloud;
            testing::drawUntilSpritesReady(cloud);
            wide = false;
            const QImage narrow = testing::borderFrame(cloud, c.radius, c.ratio, c.offset, c.t);
            wide = was;
            const QImage eight = testing::borderFrame(cloud, c.radius, c.ratio, c.offset, c.t);
            EXPECT_EQ(eight, narrow) << "stamps " << (&wide == &testing::wideCloudStamps()) << " r "
                                     << c.radius << " ratio " << c.ratio << " t " << c.t;
        }
        wide = was;
    }
}

TEST(CloudNineBorder, BackDrawsTheLiftAndTheSunStill) {
    CloudNineBorder cloud;
    canvas::CallLogCanvas a, b;
    cloud.paintBack(a, QPointF(60, 60), 54, 0);
    cloud.paintBack(b, QPointF(60, 60), 54, 9.3);
    ASSERT_EQ(a.count(QStringLiteral("drawCircle")), 3);
    for (size_t i = 0; i < a.calls().size(); ++i) {
        EXPECT_EQ(a.calls()[i].bounds, b.calls()[i].bounds);
    }
}

TEST(CloudNineBorder, RegistryRow) {
    auto art = borderArtFor(QStringLiteral("border.cloudnine"));
    EXPECT_TRUE(std::dynamic_pointer_cast<CloudNineBorder>(art));
    EXPECT_DOUBLE_EQ(art->stillTime(), 2.0);
}

}  // namespace
}  // namespace zt::cosmetics
