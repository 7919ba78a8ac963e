// One table over every id of every avatar registry (and a probe painter built from the drawing kit,
// so the table itself is exercised before painters join): radii 10, 24, 29.9, 30, 54, 120 and the
// still time, t = 0, 1.37, 97.5, −3. For each case, after the sprite registry is drained, two frames
// of all passes are byte-identical, and equal to the frame of a painter first used at another
// radius; the geometry holds no NaN or infinity; no pixel above alpha 8/255 lies outside the half
// side 3 r + 12; at r 60 and 120 no pixel above alpha 64/255 lies lower than r + borderReachBelow + 1
// below the centre (the reach table measures where a border's body ends: the tails of its soft glows
// and halos, fainter than a quarter, fade out beyond it).
// Ids that paint beyond 0.75 r + 6 of the avatar's box are listed (a finding, not a failure).
// Scene rows, over every registered scene and a test scene: cards 44 × 44, 340 × 480 and 544 × 650
// on a light, a dark and no surface, at fade 0 and 24, at the still time and the shared times, as
// the profile effect layer paints them once no sprite is pending and no stamp or cloud set is being
// built: the same bytes twice, no NaN or infinity in the geometry, and a scene painted at another
// size, or on the other surface, first paints the same as a fresh one.

#include <gtest/gtest.h>

#include <QPointF>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/smoke_cases.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/decoration_review.h"

namespace zt::cosmetics {
namespace {

struct Frame {
    QImage image;
    QPointF centre;
};

Frame paintFrame(AvatarArt& art, double radius, double t) {
    const double half = 3 * radius + 12 + 8;
    const int side = int(std::ceil(2 * half));
    Frame frame{canvas::testing::blank(side, side), QPointF(side / 2.0, side / 2.0)};
    canvas::RasterCanvas c(frame.image);
    review::paintPasses(c, art, frame.centre, radius, t);
    return frame;
}

QString badGeometry(AvatarArt& art, double radius, double t) {
    canvas::CallLogCanvas log(1, true);
    review::paintPasses(log, art, QPointF(0, 0), radius, t);
    return review::badGeometryOf(log);
}

struct Extent {
    double outside = 0;    // how far visible pixels reach beyond the half side 3 r + 12
    double below = -1e9;   // the lowest pixel above a quarter opacity below the centre
    double beyondBox = 0;  // the farthest visible pixel beyond the avatar's box
};

Extent extentOf(const Frame& frame, double radius) {
    Extent e;
    const double limit = 3 * radius + 12;
    for (int y = 0; y < frame.image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.image.constScanLine(y));
        for (int x = 0; x < frame.image.width(); ++x) {
            if (qAlpha(row[x]) <= 8) {
                continue;
            }
            // Pixels count at their centres, so an anti-aliased edge on the limit is not a breach.
            const double dx = std::abs(x + 0.5 - frame.centre.x());
            const double dy = std::abs(y + 0.5 - frame.centre.y());
            e.outside = std::max(e.outside, std::max(dx, dy) - limit);
            if (qAlpha(row[x]) > 64) {
                e.below = std::max(e.below, y + 0.5 - frame.centre.y());
            }
            e.beyondBox = std::max(e.beyondBox, std::max(dx, dy) - radius);
        }
    }
    return e;
}

// A painter that breaks every rule, so the checks above are seen to bite.
class Breaker final : public AvatarArt {
public:
    void paintFront(canvas::Canvas& c, QPointF centre, double radius, double) override {
        canvas::Paint paint;
        c.drawCircle(centre + QPointF(0, 3 * radius + 16), 3, paint);
        c.drawCircle(centre + QPointF(std::nan(""), 0), 3, paint);
    }
};

TEST(CosmeticsSmoke, TheChecksSeeABreach) {
    Breaker art;
    const Frame frame = paintFrame(art, 30, 0);
    const Extent e = extentOf(frame, 30);
    EXPECT_GT(e.outside, 0);
    EXPECT_GT(e.below, 30 + AvatarArt::reachBeyond(30) + 1);
    EXPECT_GT(e.beyondBox, AvatarArt::reachBeyond(30));
    EXPECT_EQ(badGeometry(art, 30, 0), QStringLiteral("drawCircle"));
}

// The placeholder avatar laid from its kept pixels against its vectors (a recording played back),
// at whole and fractional device scales, sub-pixel centres, on clear and coloured ground; a radius
// met again after others must not show another radius's pixels.
TEST(CosmeticsSmoke, ThePlaceholderAvatarKeepsThePixelsOfItsVectors) {
    struct Case {
        double radius;
        double ratio;
        QPointF centre;
        QRgb ground;
    };
    const Case cases[] = {
        {24, 1, {60, 60}, 0},
        {24, 1, {60.3, 59.6}, 0xFF203040u},
        {16, 1.25, {40.4, 41.1}, 0},
        {54, 2, {60.25, 60.75}, 0},
        {54, 1.25, {60, 60}, 0xFFE0E4EAu},
        {24, 2, {60.5, 60.5}, 0xFF203040u},
        {10, 1.5, {20.2, 20.9}, 0},
        {24, 1, {60, 60}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "r " << k.radius << " @" << k.ratio << " at " << k.centre.x() << "," << k.centre.y());
        QImage ground = canvas::testing::blank(int(120 * k.ratio), int(120 * k.ratio), k.ground);
        ground.setDevicePixelRatio(k.ratio);
        auto paint = [&](canvas::Canvas& c) { review::paintPlaceholderAvatar(c, k.centre, k.radius); };
        const QImage kept = canvas::testing::paintedOn(ground, false, paint);
        const QImage vectors = canvas::testing::paintedOn(ground, true, paint);
        EXPECT_GT(canvas::testing::maxDifference(kept, ground), 64);
        // Composed as one image instead of shape by shape: a rounding apart at most.
        EXPECT_LE(canvas::testing::maxDifference(kept, vectors), 2);
    }
}

constexpr double kRadii[] = {10, 24, 29.9, 30, 54, 60, 120};

class EveryAvatarArt : public ::testing::TestWithParam<review::SizedCase<review::ReviewedArt>> {};

TEST_P(EveryAvatarArt, DrawsStableBoundedFramesAtEveryRadiusAndTime) {
    const review::ReviewedArt& entry = std::get<0>(GetParam());
    const std::optional<double> times[] = {std::nullopt, 0.0, 1.37, 97.5, -3.0};
    bool beyond = false;
    {
        const double radius = kRadii[std::get<1>(GetParam())];
        for (const std::optional<double>& time : times) {
            auto art = entry.make();
            const double t = time.value_or(art->stillTime());
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 r %2 t %3").arg(entry.id).arg(radius).arg(t)));
            paintFrame(*art, radius, t);  // starts every sprite it needs
            review::drainSprites();
            const Frame first = paintFrame(*art, radius, t);
            const Frame second = paintFrame(*art, radius, t);
            ASSERT_TRUE(canvas::testing::sameBytes(first.image, second.image));
            auto moved = entry.make();
            paintFrame(*moved, radius * 1.7 + 3, t);
            review::drainSprites();
            ASSERT_TRUE(canvas::testing::sameBytes(first.image, paintFrame(*moved, radius, t).image));
            EXPECT_EQ(badGeometry(*art, radius, t), QString());

            const Extent e = extentOf(first, radius);
            EXPECT_LE(e.outside, 0.0);
            if (radius == 60 || radius == 120) {
                const double reach = entry.registry == QLatin1String("border")
                                         ? borderReachBelow(entry.id, radius)
                                         : AvatarArt::reachBeyond(radius);
                EXPECT_LE(e.below, radius + reach + 1);
            }
            beyond = beyond || e.beyondBox > AvatarArt::reachBeyond(radius) + 0.5;
        }
    }
    if (beyond) {
        std::printf("Painting beyond 0.75 r + 6: %s at r %g\n", qPrintable(entry.id),
                    kRadii[std::get<1>(GetParam())]);
        RecordProperty("beyond_reach", entry.id.toStdString());
    }
}

QImage sceneFrame(SceneArt& scene, QSizeF size, std::optional<canvas::Color> surface, double fade,
                  std::optional<double> t) {
    QImage image = canvas::testing::blank(int(std::ceil(size.width())), int(std::ceil(size.height())));
    canvas::RasterCanvas c(image);
    review::paintSceneFrame(c, scene, size, surface, fade, t);
    c.end();
    return image;
}

const QSizeF kSceneCards[] = {{44, 44}, {340, 480}, {544, 650}};

class EveryScene : public ::testing::TestWithParam<review::SizedCase<review::ReviewedScene>> {};

TEST_P(EveryScene, PaintsFreshDeterministicFramesOnEveryCard) {
    const review::ReviewedScene& entry = std::get<0>(GetParam());
    const std::optional<canvas::Color> surfaces[] = {review::kLightSurface, review::kDarkSurface,
                                                     std::nullopt};
    std::vector<std::optional<double>> times = {std::nullopt};
    times.insert(times.end(), review::kSharedTimes.begin(), review::kSharedTimes.end());
    {
        const QSizeF size = kSceneCards[std::get<1>(GetParam())];
        for (size_t s = 0; s < std::size(surfaces); ++s) {
            for (double fade : {0.0, 24.0}) {
                for (const std::optional<double>& t : times) {
                    SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2 × %3 surface %4 fade %5 t %6")
                                                .arg(entry.id)
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(s)
                                                .arg(fade)
                                                .arg(t ? QString::number(*t) : QStringLiteral("still"))));
                    auto scene = entry.make();
                    // Starts every sprite it needs and builds every stamp and cloud set it draws with.
                    review::settleScene([&] { sceneFrame(*scene, size, surfaces[s], fade, t); });
                    const QImage first = sceneFrame(*scene, size, surfaces[s], fade, t);
                    ASSERT_TRUE(
                        canvas::testing::sameBytes(first, sceneFrame(*scene, size, surfaces[s], fade, t)));
                    canvas::CallLogCanvas log(1, true);
                    review::paintSceneFrame(log, *scene, size, surfaces[s], fade, t);
                    EXPECT_EQ(review::badGeometryOf(log), QString());

                    if (t) {
                        continue;  // a fresh scene is compared once per card, at the still time
                    }
                    auto resized = entry.make();
                    sceneFrame(*resized, size * 1.3 + QSizeF(7, 3), surfaces[s], fade, t);
                    auto moved = entry.make();
                    sceneFrame(*moved, size, surfaces[(s + 1) % std::size(surfaces)], fade, t);
                    review::drainSprites();
                    ASSERT_TRUE(
                        canvas::testing::sameBytes(first, sceneFrame(*resized, size, surfaces[s], fade, t)));
                    ASSERT_TRUE(
                        canvas::testing::sameBytes(first, sceneFrame(*moved, size, surfaces[s], fade, t)));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CosmeticsSmoke, EveryAvatarArt,
                         review::everySize(review::withProbe(review::avatarArts(), review::probeArt()),
                                           int(std::size(kRadii))),
                         review::SizedCaseName());
INSTANTIATE_TEST_SUITE_P(CosmeticsSmoke, EveryScene,
                         review::everySize(review::withProbe(review::sceneArts(), review::probeScene()),
                                           int(std::size(kSceneCards))),
                         review::SizedCaseName());

}  // namespace
}  // namespace zt::cosmetics
