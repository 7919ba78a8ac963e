// The ring borders with ornaments (thorn rose and whitethorn, sweetheart, fairy lights, sakura,
// prism, jack-o'-lantern, horizon, koi): their small variants, how their ornaments meet headwear,
// the shared rose bloom and vine images, their timing functions and their registry rows; the
// horizon's frames drawn straight into device pixels against the same frames drawn through the
// canvas. Frames as such are checked by the cosmetics smoke table.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/borders/horizon_border.h"
#include "core/cosmetics/borders/jack_o_lantern_border.h"
#include "core/cosmetics/borders/koi_border.h"
#include "core/cosmetics/borders/rose_bloom.h"
#include "core/cosmetics/borders/small_borders.h"
#include "core/cosmetics/borders/thorn_rose_border.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/pumpkin_painter.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using testing::everywhere;
using testing::wedge;

TEST(RingBorders, SmallVariantsSwitchAtTheirRadius) {
    struct Case {
        double radius;
        int roses, buds, thorns, waves, segments;
        int pumpkins, hearts, streams, streamSegments;
    };
    const Case cases[] = {
        {29.9, 2, 0, 12, 5, 72, 2, 7, 26, 6},
        {30, 3, 2, 28, 7, 200, 3, 11, 26, 6},
        {23.9, 2, 0, 12, 5, 72, 2, 7, 15, 4},
        {24, 2, 0, 12, 5, 72, 2, 7, 26, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        ThornRoseBorder rose;
        rose.ensure(c.radius);
        EXPECT_EQ(int(rose.roses().size()), c.roses);
        EXPECT_EQ(int(rose.buds().size()), c.buds);
        EXPECT_EQ(rose.thornCount(), c.thorns);
        EXPECT_EQ(rose.waves(), c.waves);
        EXPECT_EQ(rose.stemSegments(), c.segments);
        EXPECT_EQ(rose.small(), c.radius < 30);
        JackOLanternBorder jack;
        jack.ensure(c.radius);
        EXPECT_EQ(int(jack.pumpkins().size()), c.pumpkins);
        SweetheartBorder sweetheart;
        sweetheart.ensure(c.radius);
        EXPECT_EQ(sweetheart.heartCount(), c.hearts);
        HorizonBorder horizon;
        horizon.ensure(c.radius);
        EXPECT_EQ(horizon.streamCount(), c.streams);
        EXPECT_EQ(horizon.segmentsPerStream(), c.streamSegments);
    }
}

TEST(RingBorders, WithoutHeadRoomOrnamentsSitAtTheirTableAngles) {
    const double r = 40;
    SakuraBorder sakura;
    sakura.ensure(r);
    EXPECT_EQ(sakura.blossomTurns(), std::vector<double>(8, 0.0));
    ThornRoseBorder rose;
    rose.ensure(r);
    EXPECT_EQ(rose.turns(), std::vector<double>(5, 0.0));
    SweetheartBorder sweetheart;
    sweetheart.ensure(r);
    const auto hearts = sweetheart.heartAngles();
    ASSERT_EQ(hearts.size(), 11u);
    EXPECT_DOUBLE_EQ(hearts[0], M_PI / 2 + M_PI / 11);
    FairyLightsBorder lights;
    lights.ensure(r);
    const auto bulbs = lights.bulbAngles();
    ASSERT_EQ(bulbs.size(), 16u);
    EXPECT_DOUBLE_EQ(bulbs[0], M_PI / 16);
    JackOLanternBorder jack;
    jack.ensure(r);
    const QPointF at = jack.pumpkinAt(QPointF(), 0, 0);
    EXPECT_NEAR(std::atan2(at.y(), at.x()), jack.pumpkins()[0].angle, 1e-9);
}

TEST(RingBorders, SakuraSpraysTurnAsTwoClusters) {
    const double r = 40;
    SakuraBorder sakura;
    sakura.ensure(r);
    // Over the middle of the lower-left spray (150°).
    AvatarArt::RoomLoan loan(sakura, wedge(r, 140 * M_PI / 180, 160 * M_PI / 180));
    const std::vector<double> turns = sakura.blossomTurns();
    ASSERT_EQ(turns.size(), 8u);
    EXPECT_NE(turns[0], 0);
    for (int j = 1; j < 5; ++j) {
        EXPECT_EQ(turns[size_t(j)], turns[0]) << j;
    }
    EXPECT_EQ(turns[6], turns[5]);
    EXPECT_EQ(turns[7], turns[5]);
}

TEST(RingBorders, EachPumpkinTurnsAlone) {
    const double r = 40;
    JackOLanternBorder jack;
    jack.ensure(r);
    std::vector<QPointF> free;
    for (int i = 0; i < 3; ++i) {
        free.push_back(jack.pumpkinAt(QPointF(), i, 0));
    }
    const double a = jack.pumpkins()[0].angle;
    AvatarArt::RoomLoan loan(jack, wedge(r, a - 0.05, a + 0.05));
    EXPECT_GT(QLineF(jack.pumpkinAt(QPointF(), 0, 0), free[0]).length(), 1.0);
    EXPECT_EQ(jack.pumpkinAt(QPointF(), 1, 0), free[1]);
    EXPECT_EQ(jack.pumpkinAt(QPointF(), 2, 0), free[2]);
}

TEST(RingBorders, EachRoseAndBudTurnsAlone) {
    const double r = 40;
    ThornRoseBorder rose;
    rose.ensure(r);
    AvatarArt::RoomLoan loan(rose, wedge(r, rose.roses()[2].angle - 0.05, rose.roses()[2].angle + 0.05));
    const std::vector<double> turns = rose.turns();
    ASSERT_EQ(turns.size(), 5u);
    EXPECT_NE(turns[2], 0);
    for (size_t k : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(turns[k], 0) << k;
    }
}

TEST(RingBorders, ARoomOverTheWholeRingLeavesHeartsAndBulbsEven) {
    const double r = 40;
    SweetheartBorder sweetheart;
    sweetheart.ensure(r);
    FairyLightsBorder lights;
    lights.ensure(r);
    const auto hearts = sweetheart.heartAngles();
    const auto bulbs = lights.bulbAngles();
    AvatarArt::RoomLoan heartLoan(sweetheart, everywhere(r));
    AvatarArt::RoomLoan bulbLoan(lights, everywhere(r));
    auto expectNear = [](const std::vector<double>& a, const std::vector<double>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i], b[i], 1e-12) << i;
        }
    };
    expectNear(sweetheart.heartAngles(), hearts);
    expectNear(lights.bulbAngles(), bulbs);

    // A partial room moves them, and the bulbs keep their alternating colours by index.
    AvatarArt::RoomLoan partial(lights, wedge(r, -M_PI / 2 - 0.6, -M_PI / 2 + 0.6));
    const auto spread = lights.bulbAngles();
    EXPECT_NE(spread, bulbs);
    for (double a : spread) {
        const double d = std::remainder(a + M_PI / 2, 2 * M_PI);
        EXPECT_GT(std::abs(d), 0.6) << a;
    }
}

// A whole frame with ornaments, `room` lent for it; `recorded` draws it through a recording played
// back, where nothing is laid from kept pixels.
QImage ornamentedFrame(AvatarArt& art, const std::shared_ptr<HeadRoom>& room, double radius, double ratio,
                       QPointF offset, double t, bool recorded = false) {
    const double half = radius + AvatarArt::reachBeyond(radius) + 2;
    const int side = int(std::ceil(2 * half * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFF101418u);
    const QPointF centre = QPointF(half, half) + offset;
    const AvatarArt::RoomLoan loan(art, room);
    const auto passes = [&](canvas::Canvas& c) {
        art.paintBack(c, centre, radius, t);
        art.paintFront(c, centre, radius, t);
        art.paintOrnaments(c, centre, radius, t);
    };
    return canvas::testing::paintedOn(image, recorded, passes);
}

// Bulbs and hearts are kept at their angles between frames: one painter lent no room, two different
// rooms and none again must draw what a fresh painter draws with each.
TEST(RingBorders, KeptBulbsAndHeartsFollowTheRoomLentNow) {
    const double r = 24;
    const std::shared_ptr<HeadRoom> top = wedge(r, -M_PI / 2 - 0.7, -M_PI / 2 + 0.7);
    const std::shared_ptr<HeadRoom> left = wedge(r, M_PI - 0.5, M_PI + 0.5);
    const std::vector<std::shared_ptr<HeadRoom>> rooms{nullptr, top, top, left, nullptr, left};
    const std::vector<std::function<std::unique_ptr<AvatarArt>()>> makers{
        [] { return std::make_unique<FairyLightsBorder>(); },
        [] { return std::make_unique<SweetheartBorder>(); }};
    for (size_t k = 0; k < makers.size(); ++k) {
        const std::unique_ptr<AvatarArt> kept = makers[k]();
        for (size_t i = 0; i < rooms.size(); ++i) {
            const double t = 0.4 + 0.9 * double(i);
            const std::unique_ptr<AvatarArt> fresh = makers[k]();
            EXPECT_EQ(testing::largestDifference(ornamentedFrame(*fresh, rooms[i], r, 1, {}, t),
                                                 ornamentedFrame(*kept, rooms[i], r, 1, {}, t)),
                      0)
                << "painter " << k << " frame " << i;
        }
    }
}

// The sweetheart's and sakura's turning rings laid from their turned coverage, the sakura's blossoms
// filled by hand, the sweetheart's
// hearts laid from kept images while unlit, the fairy bulbs blended over their kept sockets (and, at
// r 16 and 24 at ratio 1, with their halos sampled and blended by hand) and the prism's spun rings and
// its glints' discs blended by hand, against the same frames drawn as vectors:
// one painter through every pixel case (radii, ratios, sub-pixel places, a fractional ratio, times
// with hearts and glints lit and unlit, a jump and a step back).
TEST(RingBorders, KeptPixelsOfSweetheartSakuraFairyLightsAndPrismAreTheirVectorFrames) {
    const std::vector<std::function<std::unique_ptr<AvatarArt>()>> makers{
        [] { return std::make_unique<SweetheartBorder>(); }, [] { return std::make_unique<SakuraBorder>(); },
        [] { return std::make_unique<FairyLightsBorder>(); }, [] { return std::make_unique<PrismBorder>(); }};
    for (size_t k = 0; k < makers.size(); ++k) {
        const std::unique_ptr<AvatarArt> onPixels = makers[k]();
        std::vector<testing::PixelCase> cases = testing::pixelCases();
        // A fractional ratio, whose places fall between whole pixels of the logical grid.
        cases.push_back({24, 1.5, {0.2, 0.4}, 2.2});
        cases.push_back({54, 1.5, {0, 0}, 7.3});
        for (const testing::PixelCase& c : cases) {
            const std::unique_ptr<AvatarArt> vectors = makers[k]();
            EXPECT_LE(testing::largestDifference(
                          ornamentedFrame(*vectors, nullptr, c.radius, c.ratio, c.offset, c.t, true),
                          ornamentedFrame(*onPixels, nullptr, c.radius, c.ratio, c.offset, c.t)),
                      4)
                << "painter " << k << " r " << c.radius << " ratio " << c.ratio << " offset " << c.offset.x()
                << "," << c.offset.y() << " t " << c.t;
        }
    }
}

TEST(RingBorders, RoseBloomImagesAreSizedCachedAndPalettedOnce) {
    EXPECT_EQ(roseBloomImage(10).size(), QSize(84, 84));
    EXPECT_EQ(roseBloomImage(2.5, true).size(), QSize(21, 21));
    EXPECT_EQ(roseBloomImage(10).cacheKey(), roseBloomImage(10).cacheKey());

    const QImage dark = RoseBloom::image(darkRedRosePalette(), false, 7);
    const QImage white = RoseBloom::image(whitethornPalette(), false, 7);
    EXPECT_NE(dark.cacheKey(), white.cacheKey());
    EXPECT_FALSE(canvas::testing::sameBytes(dark, white));
    EXPECT_GT(qAlpha(dark.pixel(dark.width() / 2, dark.height() / 2)), 200);

    // Fill the cache to 25 distinct blooms; the next distinct one empties it first.
    for (int i = 0; RoseBloom::cachedImages() < 25; ++i) {
        roseBloomImage(1 + 0.01 * i, true);
    }
    const QImage fresh = roseBloomImage(3.333);
    EXPECT_EQ(RoseBloom::cachedImages(), 1);
    EXPECT_EQ(roseBloomImage(3.333).cacheKey(), fresh.cacheKey());
    EXPECT_EQ(RoseBloom::cachedImages(), 1);
}

TEST(RingBorders, FullAndSimpleBloomsDrawTheirSepalsRingsAndCurls) {
    struct Case {
        bool simple;
        int sepals, petals, curls;
    };
    for (const Case& c : {Case{false, 5, 24, 3}, Case{true, 0, 16, 1}}) {
        SCOPED_TRACE(c.simple);
        canvas::CallLogCanvas log;
        RoseBloom::paint(log, darkRedRosePalette(), c.simple, 30, QPointF(60, 60));
        int sepals = 0, bodies = 0;
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawPath"))) {
            sepals += call.shader == canvas::Shader::Kind::Linear;
            bodies += call.shader == canvas::Shader::Kind::Radial;
        }
        EXPECT_EQ(sepals, c.sepals);
        EXPECT_EQ(bodies, c.petals);  // one radial body per petal of every ring
        EXPECT_EQ(log.count(QStringLiteral("drawArc")), 2 * c.curls);
    }
}

TEST(RingBorders, WhitethornIsTheThornRoseInWhite) {
    auto thorn = std::dynamic_pointer_cast<ThornRoseBorder>(borderArtFor(QStringLiteral("border.thornrose")));
    auto white =
        std::dynamic_pointer_cast<ThornRoseBorder>(borderArtFor(QStringLiteral("border.whitethorn")));
    ASSERT_TRUE(thorn && white);
    EXPECT_EQ(thorn->palette(), darkRedRosePalette());
    EXPECT_EQ(white->palette(), whitethornPalette());
    thorn->ensure(40);
    white->ensure(40);
    ASSERT_EQ(thorn->roseImages().size(), white->roseImages().size());
    EXPECT_NE(thorn->roseImages()[0].cacheKey(), white->roseImages()[0].cacheKey());
}

TEST(RingBorders, VinesAreSharedPerRadiusAndTheOldestOfTwelveGoes) {
    JackOLanternBorder first, second;
    first.ensure(10.05);
    second.ensure(10.05);
    EXPECT_EQ(first.vine().cacheKey(), second.vine().cacheKey());
    EXPECT_EQ(first.vine().width(), int(std::ceil(6 * first.vineHalf())));
    for (int i = 1; i <= 12; ++i) {
        JackOLanternBorder other;
        other.ensure(10.05 + 0.01 * i);
        EXPECT_LE(JackOLanternBorder::cachedVines(), 12);
    }
    JackOLanternBorder again;
    again.ensure(10.05);
    EXPECT_NE(again.vine().cacheKey(), first.vine().cacheKey());
    EXPECT_EQ(JackOLanternBorder::cachedVines(), 12);
}

QImage frontPass(Border& border, double radius, double t) {
    QImage image = canvas::testing::blank(200, 200);
    canvas::RasterCanvas c(image);
    border.paintFront(c, QPointF(100, 100), radius, t);
    c.end();
    return image;
}

TEST(RingBorders, TheSakuraRingTurnsOnceIn30Seconds) {
    SakuraBorder sakura;
    const QImage start = frontPass(sakura, 54, 0);
    EXPECT_TRUE(canvas::testing::sameBytes(start, frontPass(sakura, 54, 30)));
    EXPECT_FALSE(canvas::testing::sameBytes(start, frontPass(sakura, 54, 15)));
}

TEST(RingBorders, TimingFunctionsArePureInT) {
    // The sweetheart's light starts at the top and runs clockwise: a heart just anticlockwise of it
    // flares, one just clockwise is dark until the light comes round.
    EXPECT_NEAR(SweetheartBorder::lit(-M_PI / 2 - 0.1, 0), std::exp(-0.26), 1e-9);
    EXPECT_EQ(SweetheartBorder::lit(-M_PI / 2 + 0.1, 0), 0);
    EXPECT_NEAR(SweetheartBorder::lit(-M_PI / 2, 2.4 * 7), 1, 1e-9);
    EXPECT_DOUBLE_EQ(SweetheartBorder::lit(1.0, 0.35), SweetheartBorder::lit(1.0, 0.35 + 2.4 * 3));

    PrismBorder prism;
    prism.ensure(40);
    const RingMetrics m(40);
    const double c = m.radius + m.gap + 4.4 * m.width;
    ASSERT_TRUE(prism.shineOffset(0));
    EXPECT_DOUBLE_EQ(*prism.shineOffset(0), -c);
    EXPECT_FALSE(prism.shineOffset(0.55 * 3.4 + 1e-9));
    EXPECT_FALSE(prism.shineOffset(3.3));
    EXPECT_NEAR(PrismBorder::glintStrength(0, 0.3), std::pow(std::sin(M_PI * 0.3 / 2.6), 2), 1e-12);
    EXPECT_EQ(PrismBorder::glintStrength(0, 0.01), 0);  // skipped below 0.03

    EXPECT_DOUBLE_EQ(KoiBorder::headAngle(0, 0.4, 1, KoiBorder::kWhiteLap), 0.4);
    EXPECT_DOUBLE_EQ(KoiBorder::headAngle(0, 3.5, -1, KoiBorder::kOrangeLap), 3.5);

    for (double t = -5; t < 20; t += 0.173) {
        for (int i = 0; i < 16; ++i) {
            const double h = FairyLightsBorder::brightness(i, t);
            ASSERT_GE(h, 0.2);
            ASSERT_LE(h, 1.0);
        }
        for (int i = 0; i < 3; ++i) {
            const double f = JackOLanternBorder::flicker(i, t);
            ASSERT_GE(f, 0.0);
            ASSERT_LE(f, 1.0);
        }
    }
}

// One painter drawn on pixels through every case in turn (so a place or radius it kept from the case
// before would show), each frame against a painter that draws through the canvas.
// The streams' pieces are added by hand one after another, each rounded as it lands: a pixel under
// several of them (their ends overlap, over the disk) may gather a level from more than one.
TEST(RingBorders, HorizonFramesOnDevicePixelsAreTheCanvasFrames) {
    HorizonBorder onPixels;
    testing::drawUntilSpritesReady(onPixels);
    testing::expectPixelFramesAreCanvasFrames(
        onPixels, [] { return std::make_unique<HorizonBorder>(); }, 5,
        [&] { EXPECT_LE(onPixels.places(), 2); });
}

// The streams and sparks are added by hand: thin ones as the hairline stroker steps them, wider ones
// filled from their outlines. Fractional ratios put the widths either side of a device pixel and the
// arcs' ends between pixels, over the disk and over the clear image beyond it.
TEST(RingBorders, HorizonStreamsByHandAreTheCanvasStreamsAtFractionalRatios) {
    struct Case {
        double radius, ratio;
        QPointF offset;
        double t;
    };
    const Case cases[] = {
        {24, 1.25, {0.37, 0.61}, 1.37}, {24, 1.5, {0, 0}, 7.9},       {20, 1.25, {0.5, 0.5}, 3.3},
        {54, 1.25, {0.2, 0.8}, 2.38},   {54, 1.75, {0.9, 0.1}, 12.6}, {40, 3, {0.33, 0.33}, 0.2},
    };
    HorizonBorder onPixels;
    testing::drawUntilSpritesReady(onPixels);
    for (const Case& c : cases) {
        HorizonBorder throughCanvas;
        throughCanvas.setDrawsOnPixels(false);
        const QImage expected = testing::borderFrame(throughCanvas, c.radius, c.ratio, c.offset, c.t);
        const QImage actual = testing::borderFrame(onPixels, c.radius, c.ratio, c.offset, c.t);
        EXPECT_LE(testing::largestDifference(expected, actual), 5)
            << "r " << c.radius << " ratio " << c.ratio << " t " << c.t;
    }
}

// The disk and the photon ring laid eight pixels at a time (where the processor can) and one at a
// time: the same bytes, at whole and fractional ratios, both sizes of stream, any turn of the two
// sweeps and any flicker.
TEST(RingBorders, TheHorizonRingsAreTheSameLaidEightPixelsAtATime) {
    struct Case {
        double radius, ratio;
        QPointF offset;
        double t;
    };
    const Case cases[] = {
        {24, 1, {0, 0}, 1.37},     {54, 1, {0.5, 0.25}, 9.1},  {20, 1.25, {0.37, 0.61}, 3.3},
        {54, 2, {0.2, 0.8}, 40.6}, {40, 1.5, {0.9, 0.1}, 0.2},
    };
    const bool was = testing::wideHorizonRings();
    for (const Case& c : cases) {
        HorizonBorder horizon;
        testing::drawUntilSpritesReady(horizon);
        testing::wideHorizonRings() = false;
        const QImage narrow = testing::borderFrame(horizon, c.radius, c.ratio, c.offset, c.t);
        testing::wideHorizonRings() = was;
        const QImage wide = testing::borderFrame(horizon, c.radius, c.ratio, c.offset, c.t);
        EXPECT_EQ(wide, narrow) << "r " << c.radius << " ratio " << c.ratio << " t " << c.t;
    }
    testing::wideHorizonRings() = was;
}

TEST(RingBorders, TheHorizonShadowKeepsItsStopsAscending) {
    for (double r : {8.0, 10.0, 10.06, 24.0, 60.0}) {
        HorizonBorder horizon;
        horizon.ensure(r);
        const auto& stops = horizon.shadowStops();
        EXPECT_DOUBLE_EQ(stops[0], 2.0 / 3.0) << r;
        EXPECT_GE(stops[1], stops[0]) << r;
        EXPECT_LE(stops[1], 1.0) << r;
        EXPECT_EQ(stops[2], 1.0) << r;
    }
    HorizonBorder horizon;
    horizon.ensure(60);
    EXPECT_NEAR(horizon.shadowStops()[1], horizon.diskOuter() / 90, 1e-12);
    EXPECT_GT(horizon.omega(horizon.diskInner()), horizon.omega(horizon.diskOuter()));
    EXPECT_DOUBLE_EQ(horizon.omega(horizon.diskInner()), 1.9);
}

TEST(RingBorders, ReachRowsAnswerNowThatThePaintersDo) {
    struct Row {
        const char* id;
        double reach;
    };
    const Row rows[] = {
        {"border.sakura", 25.5},    {"border.horizon", 26},        {"border.koi", 20},
        {"border.fairylights", 17}, {"border.sweetheart", 31.5},   {"border.thornrose", 26.5},
        {"border.prism", 15.5},     {"border.jackolantern", 18.5}, {"border.whitethorn", 26.5}};
    for (const Row& row : rows) {
        const QString id = QString::fromLatin1(row.id);
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(borderArtFor(id));
        EXPECT_DOUBLE_EQ(borderReachBelow(id, 30), row.reach);
        EXPECT_DOUBLE_EQ(borderReachBelow(id, 120), 2 * row.reach);
        EXPECT_DOUBLE_EQ(gapBelowDressedAvatar(id, 54), row.reach + 4);
    }
}

TEST(PumpkinPainter, DrawsNothingTooSmallOrFaint) {
    PumpkinPainter pumpkin;
    canvas::CallLogCanvas log;
    pumpkin.draw(log, QPointF(), 0, 0.49, 1, 0, 1);
    PumpkinPainter::Options faint;
    faint.opacity = 0.01;
    pumpkin.draw(log, QPointF(), 0, 10, 1, 0, 1, faint);
    EXPECT_TRUE(log.calls().empty());
    pumpkin.draw(log, QPointF(), 0, 10, 0, 0, 1);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
    // Halo, inner glow, lit wall, cavity, flame and rim.
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 2);
    EXPECT_EQ(log.count(QStringLiteral("drawPath")), 4);
}

TEST(PumpkinPainter, BodiesAreKeptByHalfPixelAndFacesWrap) {
    EXPECT_EQ(PumpkinPainter::imageFor(10.2).cacheKey(), PumpkinPainter::imageFor(10.0).cacheKey());
    const QImage half = PumpkinPainter::imageFor(10.3);
    EXPECT_NE(half.cacheKey(), PumpkinPainter::imageFor(10.0).cacheKey());
    EXPECT_EQ(half.width(), int(std::ceil(1.3 * 10.5 * 6)));

    auto faceBounds = [](int face) {
        PumpkinPainter pumpkin;
        canvas::CallLogCanvas log;
        pumpkin.draw(log, QPointF(), face, 10, 1, 0, 0);
        return log.named(QStringLiteral("drawPath")).at(1).bounds;
    };
    EXPECT_EQ(faceBounds(3), faceBounds(0));
    EXPECT_EQ(faceBounds(-1), faceBounds(2));
    EXPECT_NE(faceBounds(1), faceBounds(0));
}

}  // namespace
}  // namespace zt::cosmetics
