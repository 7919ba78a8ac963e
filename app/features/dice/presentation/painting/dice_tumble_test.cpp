// The seeded throw: every field within its range for many seeds (negative and 64-bit ones too) and die
// indices; the start pose up to the delay and exactly the resting pose at the end; wrapping of values;
// the zero-state seed; and that two clients compute identical throws.

#include <gtest/gtest.h>

#include <cmath>

#include "features/dice/presentation/painting/dice_renderer.h"

namespace zt {
namespace {

void expectNear(const Vec3& a, const Vec3& b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Takes in zero, negative values and both ends of the 64-bit range. 506952121 is the seed that
// gives die 0 the zero state, tested further down.
const qint64 kSeeds[] = {0,
                         1,
                         42,
                         506952121,
                         -1,
                         -123456789,
                         2147483647,
                         std::numeric_limits<qint64>::max(),
                         std::numeric_limits<qint64>::min(),
                         9007199254740991,
                         0x123456789ABCLL,
                         31337};

TEST(DiceTumble, EveryFieldStaysInItsRange) {
    for (int sides : {4, 6, 20, 100}) {
        const DiceMesh& mesh = DiceMesh::forSides(sides);
        for (qint64 seed : kSeeds) {
            // Twelve dice take the index past the point where the delay stops growing: die 7 waits
            // 7 × 0.035 = 0.245, while die 8 would reach 0.28 and is held at 0.26.
            for (int index = 0; index < 12; ++index) {
                SCOPED_TRACE(::testing::Message() << "d" << sides << " seed " << seed << " die " << index);
                const DiceTumble t = DiceTumble::forDie(index, mesh, seed, 3);
                EXPECT_NEAR(t.spinAxis.length(), 1, 1e-9);
                EXPECT_GE(t.turns, 2.2);
                EXPECT_LE(t.turns, 3.8);
                EXPECT_GE(t.throwX, -0.55);
                EXPECT_LE(t.throwX, 0.55);
                EXPECT_GE(t.throwY, 0.34);
                EXPECT_LE(t.throwY, 0.50);
                EXPECT_GE(t.bounce, 0.20);
                EXPECT_LE(t.bounce, 0.32);
                EXPECT_GE(t.swing, -0.5);
                EXPECT_LE(t.swing, 0.5);
                EXPECT_GE(t.wobble, 0.09);
                EXPECT_LE(t.wobble, 0.16);
                // The wobble axis lies in the plane of the screen, so z is exactly 0 and the unit
                // length comes from x and y alone.
                EXPECT_EQ(t.wobbleAxis.z, 0);
                EXPECT_NEAR(t.wobbleAxis.length(), 1, 1e-12);
                EXPECT_DOUBLE_EQ(t.delay, std::min(index * 0.035, 0.26));
                // The rest spin is at most 0.28 radians: the face's up, seen head-on, turns by that.
                const Vec3 up = t.rest.rotate(mesh.frames()[size_t(mesh.wrapFace(2))].up);
                // The angle is measured from straight up, so an up of (0, 1) gives 0. Value 3 was
                // thrown, hence face index 2, wrapped for the mesh. The small margin covers
                // rounding in the rotation.
                EXPECT_LE(std::abs(std::atan2(-up.x, up.y)), 0.28 + 1e-9);
            }
        }
    }
}

TEST(DiceTumble, StartsAtTheStartPoseAndEndsExactlyAtRest) {
    const DiceMesh& mesh = DiceMesh::forSides(20);
    // The indices lie on both sides of the delay's cap, which takes effect between die 7 and die
    // 8.
    for (int index : {0, 1, 7, 8, 11}) {
        SCOPED_TRACE(index);
        const DiceTumble t = DiceTumble::forDie(index, mesh, 987654321, 14);
        // Times before the throw, at its start and at the end of the delay must all give the start
        // pose, so a waiting die does not move.
        for (double at : {-0.5, 0.0, t.delay}) {
            const Quat q = t.at(at);
            EXPECT_NEAR(q.w, t.start.w, 1e-12);
            EXPECT_NEAR(q.x, t.start.x, 1e-12);
            EXPECT_NEAR(t.offsetAt(at, 40).x(), t.throwX * 40, 1e-9);
            // The offset scales with the size passed in, here 40. Qt's y grows downwards, so the
            // minus puts the start above the resting place.
            EXPECT_NEAR(t.offsetAt(at, 40).y(), -t.throwY * 40, 1e-9);
            EXPECT_DOUBLE_EQ(t.scaleAt(at), 1.1);
            EXPECT_DOUBLE_EQ(t.swingAt(at), t.swing);
        }
        for (double at : {1.0, 1.5}) {
            // Compared exactly, unlike the start pose: the end must be the resting pose itself,
            // without rounding left over, and it must hold for times past 1.
            EXPECT_EQ(t.at(at), t.rest);
            EXPECT_EQ(t.offsetAt(at, 40), QPointF(0, 0));
            EXPECT_EQ(t.scaleAt(at), 1);
            EXPECT_EQ(t.swingAt(at), 0);
        }
        // Value 14 is face index 13, and at rest its normal points along +z, at the viewer.
        expectNear(t.at(1).rotate(mesh.faces()[13].normal), {0, 0, 1});
        // Moving in between.
        EXPECT_NE(t.at(0.6), t.start);
    }
}

TEST(DiceTumble, ValuesWrapOntoTheFaces) {
    const DiceMesh& d100 = DiceMesh::forSides(100);
    // Value 37 is index 36, which wraps round 20 faces to 16.
    expectNear(DiceTumble::forDie(0, d100, 5, 37).at(1).rotate(d100.faces()[16].normal), {0, 0, 1});
    const DiceMesh& d6 = DiceMesh::forSides(6);
    // Value 0 is index -1, which must wrap to the last face, 5, and not read before the first.
    expectNear(DiceTumble::forDie(2, d6, 5, 0).at(1).rotate(d6.faces()[5].normal), {0, 0, 1});
}

TEST(DiceTumble, ZeroStateSeedDrawsTheFixedReplacement) {
    // The state becomes zero when the low 31 bits of the seed equal those of (index + 1) ×
    // 0x9E3779B9. For die 0 that is 0x1E3779B9, or 506952121. The first draw is then the
    // replacement itself.
    DiceTumble::Random rng(0, 506952121);
    EXPECT_EQ(rng.next(), 1831565813u);
    // The same for die 3 with its own seed; the bits above 31 do not matter.
    const qint64 seed3 = qint64((4ull * 0x9E3779B9ull) & 0x7FFFFFFF) | (qint64(5) << 40);
    DiceTumble::Random rng3(3, seed3);
    EXPECT_EQ(rng3.next(), DiceTumble::kZeroStateReplacement);
    for (int i = 0; i < 1000; ++i) {
        const auto x = rng.next();
        // Zero must not come up, as the generator needs its replacement to get out of that state.
        EXPECT_GE(x, 1u);
        EXPECT_LE(x, 2147483647u);
    }
}

TEST(DiceTumble, SameRollGivesIdenticalThrowsAndDiceDiffer) {
    const DiceMesh& mesh = DiceMesh::forSides(12);
    const DiceTumble a = DiceTumble::forDie(2, mesh, -77, 9);
    const DiceTumble b = DiceTumble::forDie(2, mesh, -77, 9);
    for (double t = 0; t <= 1.0; t += 0.05) {
        // Exact equality on purpose: near values would not show that two clients draw the same
        // picture for one roll.
        EXPECT_EQ(a.at(t), b.at(t));
        EXPECT_EQ(a.offsetAt(t, 30), b.offsetAt(t, 30));
        EXPECT_EQ(a.scaleAt(t), b.scaleAt(t));
    }
    // The index enters the random state along with the seed, so the next die of the same roll
    // takes another path.
    const DiceTumble c = DiceTumble::forDie(3, mesh, -77, 9);
    EXPECT_NE(a.start, c.start);
    EXPECT_NE(a.throwX, c.throwX);
}

}  // namespace
}  // namespace zt
