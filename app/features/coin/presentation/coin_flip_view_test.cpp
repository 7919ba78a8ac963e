// The coin toss: the generator's worked values, every seed landing on the decided side, the view's
// clock and accessibility label, and the painter checked by pixel probes (face-on, edge-on, the glint,
// the shadow's radius and strength).

#include "features/coin/presentation/coin_flip_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "libs/canvas/raster_canvas.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

constexpr double kPi = 3.141592653589793;

CoinFlip flipOf(CoinSide side, qint64 seed, std::optional<QString> label = std::nullopt) {
    CoinFlip f;
    f.side = side;
    f.seed = seed;
    f.label = std::move(label);
    return f;
}

// Pins exact numbers, so a change to the shifts, the mix or the order of draws fails here. For
// seed 0 the tilt of 0.2717 means a second draw of about 0.925, from (2 × 0.925 − 1) × 0.32, and
// the wobble of 0.2075 a third draw of about 0.075.
TEST(CoinToss, WorkedValuesOfTheGenerator) {
    struct Case {
        qint64 seed;
        int halfTurns;
        double tilt, wobble;
    };
    // The second seed equals kSeedMix (0x5BD1E995), so the mixed state is zero and this case runs
    // on the replacement state.
    for (const Case& c : {Case{0, 7, 0.2717103400601588, 0.2074628540815147},
                          Case{1540483477, 8, -0.30697874575247, 0.2558111951015011}}) {
        SCOPED_TRACE(c.seed);
        const CoinToss toss = CoinToss::forFlip(flipOf(CoinSide::heads, c.seed));
        EXPECT_EQ(toss.halfTurns, c.halfTurns);
        EXPECT_NEAR(toss.tilt, c.tilt, 1e-12);
        EXPECT_NEAR(toss.wobble, c.wobble, 1e-12);
        EXPECT_DOUBLE_EQ(toss.restAngle, 0.52);
        // The same seed with the other side moves the rest angle by half a turn.
        EXPECT_DOUBLE_EQ(CoinToss::forFlip(flipOf(CoinSide::tails, c.seed)).restAngle, 0.52 + kPi);
    }
}

TEST(CoinToss, EverySeedLandsOnTheDecidedSideAndRests) {
    // Samples eight seeds, from 0 up to 1694437665. The next step is 11861076000, which needs the
    // 64-bit type to end the loop rather than overflow.
    for (qint64 seed = 0; seed < 2147483647; seed = seed * 7 + 12345) {
        for (CoinSide side : {CoinSide::heads, CoinSide::tails}) {
            const CoinToss toss = CoinToss::forFlip(flipOf(side, seed));
            ASSERT_GE(toss.halfTurns, 6);
            ASSERT_LE(toss.halfTurns, 8);
            ASSERT_LE(std::abs(toss.tilt), 0.32);
            // Walks the landing from t = 0.66 to 1 in steps of 0.001. The face is read from the
            // sign of the cosine, the same rule the painter uses to choose its picture, so a
            // wobble large enough to turn the coin over would be caught.
            for (int i = 0; i <= 340; ++i) {
                const double t = 0.66 + i * 0.001;
                const bool heads = std::cos(toss.at(t).angle) >= 0;
                ASSERT_EQ(heads, side == CoinSide::heads) << "seed " << seed << " t " << t;
            }
            const CoinPose rest = toss.at(1);
            // Compared exactly: lift 0, scale 1, tilt 0 and a finished glint, with no remainder of
            // the wobble in the angle.
            EXPECT_EQ(rest, (CoinPose{toss.restAngle, 0, 1, 0, 1}));
            EXPECT_EQ(toss.at(7), rest) << "past the end is the end";
            EXPECT_EQ(toss.at(-1), toss.at(0));
            // The flight ends exactly where the landing starts.
            const CoinPose before = toss.at(0.6599999), after = toss.at(0.66);
            // The two times fall on either side of the branch in at(), so a jump between the
            // flight and landing formulas would show here.
            EXPECT_NEAR(before.angle, after.angle, 1e-4);
            EXPECT_NEAR(before.lift, 0, 1e-5);
            // 6 or 8 half turns start on the decided side, 7 on the other.
            EXPECT_EQ(std::cos(toss.at(0).angle) >= 0,
                      (side == CoinSide::heads) == (toss.halfTurns % 2 == 0));
        }
    }
}

TEST(CoinFlipView, ClockAndDoneCallback) {
    int done = 0;
    // Both views share one counter, so the later count of 1 also proves that the resting view
    // added nothing.
    CoinFlipView still(flipOf(CoinSide::tails, 3), false, [&] { ++done; });
    EXPECT_EQ(still.valueAt(100), 1);
    EXPECT_EQ(still.valueAt(100000), 1);
    EXPECT_FALSE(still.moving(100));
    EXPECT_EQ(done, 0) << "a flip at rest never reports";

    CoinFlipView live(flipOf(CoinSide::heads, 3), true, [&] { ++done; });
    // Asking whether the view moves doesn't start the clock: the toss begins at 1000 below, not at
    // this 0.
    EXPECT_TRUE(live.moving(0)) << "not started yet";
    EXPECT_EQ(live.valueAt(1000), 0) << "the first frame starts the toss";
    // 650 of 1300 ms have passed.
    EXPECT_NEAR(live.valueAt(1650), 0.5, 1e-9);
    EXPECT_TRUE(live.moving(1650));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(live.valueAt(1000 + CoinFlipView::kDurationMs), 1);
    EXPECT_EQ(live.valueAt(5000), 1);
    EXPECT_EQ(done, 1) << "once";
    EXPECT_FALSE(live.moving(5000));

    {
        // Dropped 600 ms into the 1300 ms toss; destruction must not count as an end.
        CoinFlipView dropped(flipOf(CoinSide::heads, 3), true, [&] { ++done; });
        dropped.valueAt(0);
        dropped.valueAt(600);
    }
    EXPECT_EQ(done, 1) << "a toss cut short never reports";
}

TEST(CoinFlipView, ResultWordPopsInAsTheCoinLands) {
    EXPECT_EQ(CoinFlipView::wordOpacity(0.5), 0);
    EXPECT_EQ(CoinFlipView::wordOpacity(0.66), 0);
    // (0.73 − 0.66) / 0.14 = 0.5, halfway through the fade.
    EXPECT_NEAR(CoinFlipView::wordOpacity(0.73), 0.5, 1e-9);
    EXPECT_EQ(CoinFlipView::wordOpacity(0.8), 1);
    EXPECT_NEAR(CoinFlipView::wordScale(0.66), 0.82, 1e-9);
    EXPECT_NEAR(CoinFlipView::wordScale(1), 1, 1e-9);
    double largest = 0;
    for (int i = 0; i <= 100; ++i)
        largest = std::max(largest, CoinFlipView::wordScale(0.66 + 0.14 * i / 100));
    // With 0.82 + 0.18 × y, a scale above 1.01 needs a curve value above about 1.056, which an
    // easing that stays within 0 … 1 can't reach.
    EXPECT_GT(largest, 1.01) << "the word swells past full size before it settles";
}

TEST(CoinFlipView, OneAccessibleLabelAndABoundedRow) {
    const CoinFlipTexts texts{u"Coin flip"_s, u"Heads"_s, u"Tails"_s};
    EXPECT_EQ(CoinFlipView(flipOf(CoinSide::tails, 0, u"Who goes first?"_s), false).accessibleLabel(texts),
              u"Coin flip: Tails, Who goes first?"_s);
    EXPECT_EQ(CoinFlipView(flipOf(CoinSide::heads, 0), false).accessibleLabel(texts), u"Coin flip: Heads"_s);

    // Far longer than two lines hold, so both the width cap and the cut of the last line come into
    // play.
    const QString longLabel = QString(u"a very long question about the watch "_s).repeated(12);
    const CoinFlipView labelled(flipOf(CoinSide::heads, 0, longLabel), false);
    const CoinFlipView bare(flipOf(CoinSide::heads, 0), false);
    const QSizeF wide = labelled.sizeFor(900, texts);
    EXPECT_LE(wide.width(), CoinFlipView::kMaxWidth);
    EXPECT_LT(wide.height(), 200) << "the label stops after two lines";
    EXPECT_GE(bare.sizeFor(900, texts).height(), CoinFlipView::kCoinHeight);
    // A label can widen the text column but never narrow it.
    EXPECT_LE(bare.sizeFor(900, texts).width(), labelled.sizeFor(900, texts).width());
}

// The painter at the view's fixed geometry, drawn into an image large enough for the widest shadow.
QImage paintCoin(const CoinPose& pose, double strength = 1.0) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    canvas::RasterCanvas canvas(image);
    // These literals repeat what painterAt computes for radius 27: centre (1.25 × 27, 1.27 × 27)
    // and the view's box. They have to follow it if the geometry changes.
    CoinPainter{pose, 27, QPointF(33.75, 34.29), strength}.paint(canvas, QSizeF(67.5, 66.15));
    canvas.end();
    return image;
}

int alphaAt(const QImage& image, double x, double y) {
    // Truncation picks the pixel that contains the point: x = 62.75 reads column 62.
    return qAlpha(image.pixel(int(x), int(y)));
}

// The probes stay clear of the shadow, whose top edge is near y = 47.3, so an alpha of 0 really
// means that the coin isn't there.
TEST(CoinPainter, FaceOnAndEdgeOnSilhouettes) {
    const QImage faceOn = paintCoin(CoinPose{0, 0, 1, 0, 0});
    EXPECT_EQ(alphaAt(faceOn, 33.75, 34.29), 255);
    EXPECT_EQ(alphaAt(faceOn, 33.75 + 25.5, 34.29), 255) << "inside the radius";
    EXPECT_EQ(alphaAt(faceOn, 33.75 + 29, 34.29), 0) << "a circle of radius r, no rim";
    EXPECT_EQ(alphaAt(faceOn, 33.75, 34.29 - 29), 0);

    // At a quarter turn the face has no height and the rim is 0.2 × 27 = 5.4 tall, 2.7 to each
    // side of the centre; the probes at 4.5 lie outside it.
    const QImage edgeOn = paintCoin(CoinPose{kPi / 2, 0, 1, 0, 0});
    EXPECT_EQ(alphaAt(edgeOn, 33.75, 34.29), 255) << "the rim band";
    EXPECT_EQ(alphaAt(edgeOn, 33.75 + 20, 34.29), 255);
    EXPECT_EQ(alphaAt(edgeOn, 33.75, 34.29 - 4.5), 0) << "the band is 0.2 r tall";
    EXPECT_EQ(alphaAt(edgeOn, 33.75, 34.29 + 4.5), 0);
}

TEST(CoinPainter, GlintShowsOnlyBetweenItsEnds) {
    const QImage none = paintCoin(CoinPose{0.52, 0, 1, 0, 0});
    EXPECT_EQ(paintCoin(CoinPose{0.52, 0, 1, 0, 1}), none) << "a glint of 1 draws nothing";
    // sin(0.5π) = 1, so the star has its full size and strength here.
    const QImage half = paintCoin(CoinPose{0.52, 0, 1, 0, 0.5});
    EXPECT_NE(half, none);
    // The star's centre, upper left of the face: near white at its largest.
    const double x = 33.75 - 0.52 * 27, y = 34.29 - 0.62 * 27 * std::cos(0.52) - 0.05 * 27;
    // The point repeats the placement in paintGlint and comes to about (19.7, 18.4). Comparing
    // with the same pixel without a glint keeps the face's own colour out of the result.
    const QColor centre = QColor::fromRgba(half.pixel(int(x), int(y)));
    EXPECT_GT(centre.lightness(), QColor::fromRgba(none.pixel(int(x), int(y))).lightness() + 30);
}

TEST(CoinPainter, ShadowShrinksAndFadesWithTheLift) {
    // Edge-on, the coin leaves the shadow's centre (C + (1.62, 21.6)) uncovered.
    const double sx = 33.75 + 1.62, sy = 34.29 + 21.6;
    const QImage rest = paintCoin(CoinPose{kPi / 2, 0, 1, 0, 0});
    const QImage dark = paintCoin(CoinPose{kPi / 2, 0, 1, 0, 0}, 1.4);
    // A lift of 0.5 is beyond the 0.34 at which the shadow stops changing, so this also checks the
    // clamp.
    const QImage high = paintCoin(CoinPose{kPi / 2, 0.5, 1, 0, 0});
    // The expected alphas are about 76.5 at rest, 107.1 with the strength of 1.4 and 40.8 when
    // lifted.
    EXPECT_NEAR(alphaAt(rest, sx, sy), 0.3 * 255, 4);
    EXPECT_NEAR(alphaAt(dark, sx, sy), 0.42 * 255, 6);
    EXPECT_NEAR(alphaAt(high, sx, sy), 0.16 * 255, 4) << "a lift of 0.34 or more: the faintest";
    EXPECT_GT(alphaAt(rest, sx + 25, sy), 0) << "radius 28.62 at rest";
    EXPECT_EQ(alphaAt(high, sx + 24, sy), 0) << "radius 22.68 at the top";
}

// The counter is shared by the whole process. Painting both faces first makes the count 2 when
// this test runs alone, and it stays 2 if earlier tests have already recorded them.
TEST(CoinFaces, EachFaceIsRecordedOnceAndTheSidesDiffer) {
    const QImage heads = paintCoin(CoinPose{0, 0, 1, 0, 0});
    const QImage tails = paintCoin(CoinPose{kPi, 0, 1, 0, 0});
    for (int i = 0; i < 5; ++i) {
        paintCoin(CoinPose{0.52, 0, 1, 0, 0});
        paintCoin(CoinPose{0.52 + kPi, 0, 1, 0, 0});
    }
    EXPECT_EQ(CoinFaces::recordings(), 2);
    int differing = 0;
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < 48; ++x)
            differing += heads.pixel(x, y) != tails.pixel(x, y);
    // The probed block has 28 × 30 = 840 pixels, all within the coin's face.
    EXPECT_GT(differing, 100) << "a crown on one side, a star on the other";
}

}  // namespace
}  // namespace zt
