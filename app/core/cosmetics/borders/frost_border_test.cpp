// The frost border: its hashed crystals and clusters of two sizes, the fern from radius 30, the
// glint that draws lit clusters live and the others from shared stills, the clusters and the
// snowflake turning off headwear, and its registry row.

#include "core/cosmetics/borders/frost_border.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// The expected values pin the hash results, so changing the hash or its seeds fails here even when
// the crystals still look right. The tolerance 5e-4 is half of the last decimal written in the
// table.
TEST(FrostBorder, CrystalsFromTheirHashes) {
    struct Case {
        int cluster, index;
        double angle, tilt, length, width;
    };
    for (const Case& c : {Case{0, 0, -2.206, 0.043, 2.598, 0.865}, Case{1, 2, -1.033, 0.525, 1.918, 0.736}}) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.cluster).arg(c.index).toStdString());
        const FrostBorder::Crystal crystal = FrostBorder::crystalOf(c.cluster, c.index);
        EXPECT_NEAR(crystal.angle, c.angle, 5e-4);
        EXPECT_NEAR(crystal.tilt, c.tilt, 5e-4);
        EXPECT_NEAR(crystal.length, c.length, 5e-4);
        EXPECT_NEAR(crystal.width, c.width, 5e-4);
    }
}

TEST(FrostBorder, ClustersAndFernOfTheTwoSizes) {
    struct Case {
        double radius;
        size_t crystals;
        std::array<size_t, 5> clusters;
        bool fern;
    };
    // The two radii sit on either side of the limit: 29.9 still counts as small and keeps three
    // crystals in clusters 0, 2 and 4 (3 × 3 = 9), while exactly 30 already fills all five (5 × 5
    // = 25).
    for (const Case& c : {Case{29.9, 9, {3, 0, 3, 0, 3}, false}, Case{30, 25, {5, 5, 5, 5, 5}, true}}) {
        SCOPED_TRACE(c.radius);
        FrostBorder frost;
        frost.ensure(c.radius);
        EXPECT_EQ(frost.small(), c.radius < 30);
        ASSERT_EQ(frost.crystals().size(), c.crystals);
        // Equal lengths pass, so the order need only be non-decreasing.
        for (size_t i = 1; i < frost.crystals().size(); ++i) {
            EXPECT_LE(frost.crystals()[i - 1].length, frost.crystals()[i].length);
        }
        for (size_t i = 0; i < 5; ++i) {
            const auto& list = frost.clusters()[i];
            ASSERT_EQ(list.size(), c.clusters[i]) << i;
            if (!list.empty()) {
                // The long main crystal is drawn last, over its side crystals.
                EXPECT_NEAR(list.back().angle, FrostBorder::crystalOf(int(i), 0).angle, 1e-12);
                for (const FrostBorder::Crystal& crystal : list) {
                    EXPECT_LE(angleDistance(crystal.angle, FrostBorder::kAnchors[i]), 0.12 + 1e-12);
                }
            }
        }
        EXPECT_EQ(!frost.fern().isEmpty(), c.fern);
        if (c.fern) {
            // The fern runs just outside the ring.
            const RingMetrics m(c.radius);
            // Half the width of the bounds stands for the fern's farthest reach from the centre,
            // so this checks its outermost extent, not its inner edge.
            const QRectF b = frost.fern().bounds();
            EXPECT_GT(b.width() / 2, m.ring());
            EXPECT_LT(b.width() / 2, m.ring() + 1.5 * m.width);
        }
    }
}

TEST(FrostBorder, GlintDrawsNearClustersLiveAndTheRestFromStills) {
    FrostBorder frost;
    frost.ensure(54);
    const double s = FrostBorder::sweep(0);
    EXPECT_DOUBLE_EQ(s, -M_PI / 2);
    EXPECT_NEAR(FrostBorder::sweep(frost.stillTime()), -0.491, 5e-4);
    // A cluster counts as lit from 0.003, which exp(−d² / 0.08) reaches within about 0.68 rad.
    // Cluster 0 passes through a crystal, not its anchor: the anchor at -2.3 is 0.73 away and
    // gives 0.0013, but its main crystal at -2.206 is 0.635 away and gives 0.0065.
    const bool live[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frost.clusterLight(i, s, 0) >= 0.003, live[i]) << i;
        EXPECT_EQ(frost.clusterTurn(FrostBorder::kAnchors[size_t(i)]), 0);
    }
    canvas::CallLogCanvas log;
    frost.paintBack(log, QPointF(100, 100), 54, 0);
    // One image for each of the three unlit clusters. The two lit ones draw five crystals each,
    // which makes the ten crystals counted next.
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 3);
    // Live crystals: three faces and two outline strokes each.
    EXPECT_EQ(log.count(QStringLiteral("drawPath")), 5 * 10);
    EXPECT_EQ(frost.clusterKey(2, 0), QStringLiteral("frost-cluster:2:54.0:0.0"));
}

TEST(FrostBorder, ClustersAndSnowflakeTurnOffHeadwear) {
    const double r = 54;
    FrostBorder frost;
    frost.ensure(r);
    // Painting round the origin makes the image's translation the snowflake's own position, so
    // atan2 gives its angle on the ring directly. The size check ensures that no other image is
    // mistaken for it.
    auto flakeAt = [&](FrostBorder& border) {
        canvas::CallLogCanvas log;
        border.paintFront(log, QPointF(0, 0), r, 0);
        const auto stills = log.named(QStringLiteral("drawImageRect"));
        EXPECT_EQ(stills.size(), 1u);
        const QPointF at(stills[0].transform.dx(), stills[0].transform.dy());
        return std::atan2(at.y(), at.x());
    };
    EXPECT_NEAR(flakeAt(frost), -M_PI / 4, 1e-9);
    {
        // Headwear over the upper right: the flake and the clusters there move aside; the lower ones
        // stay where they are.
        AvatarArt::RoomLoan loan(frost, testing::wedge(r, -1.4, -0.2));
        // The snowflake rests at -π/4, about -0.785, inside the wedge from -1.4 to -0.2, as is
        // anchor 1 at -1.05; anchor 3 at 1.75 lies far outside it.
        EXPECT_GT(std::abs(flakeAt(frost) + M_PI / 4), 0.1);
        EXPECT_NE(frost.clusterTurn(FrostBorder::kAnchors[1]), 0);
        EXPECT_EQ(frost.clusterTurn(FrostBorder::kAnchors[3]), 0);
        // An angle slightly off an anchor resolves to the same cluster, so both calls must give
        // exactly the same turn.
        EXPECT_EQ(frost.clusterTurn(FrostBorder::kAnchors[1] + 0.05),
                  frost.clusterTurn(FrostBorder::kAnchors[1]));
        // The turn is part of the key, so a turned cluster does not pick up the still made for the
        // unturned one.
        const double turn = frost.clusterTurn(FrostBorder::kAnchors[1]);
        EXPECT_TRUE(frost.clusterKey(1, turn).endsWith(StillArt::number(turn)));
    }
    // The loan ended with its scope, and the same border returns to its resting places without
    // another call to ensure.
    EXPECT_EQ(frost.clusterTurn(FrostBorder::kAnchors[1]), 0);
    EXPECT_NEAR(flakeAt(frost), -M_PI / 4, 1e-9);
}

TEST(FrostBorder, AngleDistanceIsUnsignedWithinPi) {
    struct Case {
        double a, b, d;
    };
    // -3 and 3 differ by 6 but are only 2π − 6, about 0.283, apart across the seam; 7 is more than
    // a whole turn and comes down to about 0.717. Exactly half a turn stays π, the largest
    // distance possible.
    for (const Case& c : {Case{0, 0, 0}, Case{0.5, -0.5, 1}, Case{-3, 3, 2 * M_PI - 6},
                          Case{7, 0, 7 - 2 * M_PI}, Case{M_PI, 0, M_PI}}) {
        EXPECT_NEAR(angleDistance(c.a, c.b), c.d, 1e-12) << c.a << " " << c.b;
    }
}

TEST(FrostBorder, RegistryRow) {
    // The cast gives null for a border of another class, so this checks the type behind the name
    // as well as its presence.
    EXPECT_TRUE(std::dynamic_pointer_cast<FrostBorder>(borderArtFor(QStringLiteral("border.frost"))));
    EXPECT_DOUBLE_EQ(borderArtFor(QStringLiteral("border.frost"))->stillTime(), 0.55);
}

}  // namespace
}  // namespace zt::cosmetics
