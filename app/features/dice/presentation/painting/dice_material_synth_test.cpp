// Procedural materials: the integer hash and its point offsets, negative lattice indices, puffs, the
// normal and height encoder (flat fields, wrap-around neighbours, clamping), and identical bytes for
// every pattern across runs and threads, through the replaceable worker function too.

#include "features/dice/presentation/painting/dice_material_synth.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace dice_material_detail;

TEST(DiceMaterial, HashValues) {
    EXPECT_EQ(unitHash(0, 0, 0), 0);
    EXPECT_DOUBLE_EQ(unitHash(1, 0, 0), 0.03205702734741244);
    EXPECT_DOUBLE_EQ(unitHash(0, 0, 1), 0.19472463670872367);
    EXPECT_DOUBLE_EQ(unitHash(3, 5, 42), 0.9671807298283934);
    EXPECT_DOUBLE_EQ(unitHash(-1, 0, 7), 0.08110080011240244);
    const std::int64_t h = hash(3, 5, 42);
    EXPECT_DOUBLE_EQ(offsetX(h), 55508 / 65535.0);
    EXPECT_DOUBLE_EQ(offsetY(h), 4500 / 65535.0);
}

TEST(DiceMaterial, NegativeIndicesWrapIntoThePeriod) {
    EXPECT_EQ(floorMod(-1, 8), 7);
    EXPECT_EQ(floorMod(-16, 8), 0);
    const Noise n(-5, 8);
    // The lattice repeats every period cells, also left of the origin.
    EXPECT_DOUBLE_EQ(n.sample(-0.25, -3.5), n.sample(7.75, 4.5));
    for (double x : {-3.3, 0.0, 0.7, 12.1}) {
        const double v = n.fbm(x, -x);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    const Worley w(9, 6);
    const auto [f1, f2] = w.distances(0.01, 0.5);
    const auto [g1, g2] = w.distances(1.01, 0.5);
    EXPECT_NEAR(f1, g1, 1e-12);
    EXPECT_NEAR(f2, g2, 1e-12);
}

TEST(DiceMaterial, PuffsOnlyFromPresentCellsWithinThreeRadii) {
    // Probability 0: no cell has a puff (existence values are at least 0, and equal to 0 only by chance).
    double sum = 0;
    for (double x = 0; x < 1; x += 0.1) {
        sum += puffs(3, 11, x, 0.4, 0.1, 0.165, -1);
    }
    EXPECT_EQ(sum, 0);
    // With every cell present, a point in the middle of some puff gains close to e^0.
    double best = 0;
    for (double x = 0; x < 1; x += 0.01) {
        best = std::max(best, puffs(3, 11, x, 0.5, 0.1, 0.165, 1.0));
    }
    EXPECT_GT(best, 0.5);
    // Tiny radii: three radii hardly reach anything, so nearly everywhere adds nothing.
    EXPECT_EQ(puffs(3, 11, 0.0, 0.0, 1e-6, 1e-6, 1.0), 0);
}

TEST(DiceMaterial, FlatFieldEncodesAsStraightUp) {
    const int size = 8;
    for (float h : {0.0f, 0.5f, 1.0f, 1.7f, -0.3f}) {
        const QByteArray bytes = encodeNormalHeightBytes(std::vector<float>(size * size, h), size);
        ASSERT_EQ(bytes.size(), size * size * 4);
        const int a = int(std::lround(255 * std::clamp(double(h), 0.0, 1.0)));
        for (int i = 0; i < size * size; ++i) {
            EXPECT_EQ(quint8(bytes[4 * i]), 128);
            EXPECT_EQ(quint8(bytes[4 * i + 1]), 128);
            EXPECT_EQ(quint8(bytes[4 * i + 2]), 255);
            EXPECT_EQ(quint8(bytes[4 * i + 3]), a);
        }
    }
}

TEST(DiceMaterial, EncoderReadsAcrossTheEdges) {
    const int size = 4;
    std::vector<float> h(size * size, 0.0f);
    h[3] = 1.0f;          // row 0, last column: the left neighbour of column 0
    h[3 * size + 1] = 1;  // row 3, column 1: the upper neighbour of row 0, column 1
    const QByteArray b = encodeNormalHeightBytes(h, size);
    // Column 0 of row 0: nx = −6 × (0 − 1) = 6 → red high.
    EXPECT_GT(quint8(b[0]), 200);
    // Row 0, column 1: ny = −6 × (0 − 1) = 6 → green high.
    EXPECT_GT(quint8(b[4 * 1 + 1]), 200);
    EXPECT_EQ(quint8(b[4 * 1]), 128);
}

TEST(DiceMaterial, EveryPatternIsDeterministicAcrossThreads) {
    for (int p = 0; p <= int(DicePattern::swirl); ++p) {
        SCOPED_TRACE(p);
        const MaterialRequest request{p, -4242, kMaterialSize};
        const QByteArray here = synthesizeMaterialBytes(request);
        ASSERT_EQ(here.size(), 512 * 512 * 4);
        QFuture<QByteArray> there = QtConcurrent::run([request] { return synthesizeMaterialBytes(request); });
        EXPECT_EQ(there.result(), here);
        // Not flat: every pattern has some relief in its heights.
        int lo = 255, hi = 0;
        for (qsizetype i = 3; i < here.size(); i += 4) {
            lo = std::min(lo, int(quint8(here[i])));
            hi = std::max(hi, int(quint8(here[i])));
        }
        EXPECT_GT(hi - lo, 3);
    }
    // Seed 0 is not degenerate: the second generators use their own seeds.
    EXPECT_NE(synthesizeHeightField(DicePattern::nebula, 0), synthesizeHeightField(DicePattern::nebula, 1));
}

TEST(DiceMaterial, SynthesisGoesThroughTheReplaceableWorker) {
    const MaterialSynth saved = materialSynth;
    std::vector<MaterialRequest> seen;
    materialSynth = [&](MaterialRequest r) {
        seen.push_back(r);
        return defaultMaterialSynth(r);
    };
    const QImage image = zt::testing::await(synthesizeMaterial(DicePattern::marble, 77));
    materialSynth = saved;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].patternIndex, 1);
    EXPECT_EQ(seen[0].seed, 77);
    EXPECT_EQ(seen[0].size, 512);
    ASSERT_EQ(image.size(), QSize(512, 512));
    const QByteArray expected = synthesizeMaterialBytes(seen[0]);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.constBits()), 16), expected.left(16));
    const QImage baked =
        zt::testing::await(bakeNormalHeightMap(synthesizeHeightField(DicePattern::marble, 77), 512));
    EXPECT_EQ(baked, image);
}

}  // namespace
}  // namespace zt
