// The cathedral, seafoam, grimoire and gearworks frames: corner panes and pane sizes, the travelling
// light; seafoam's shells, foam clip, flecks and streaks that are not drawn, the water mesh's index
// list and the hole noise kept per wave; grimoire's caps that shrink or go, stitches, rune order and
// the glow wave; gearworks' trains that go whole, what small cards drop and the meshing speeds.

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/cathedral_frame.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/gearworks_frame.h"
#include "core/cosmetics/grimoire_frame.h"
#include "core/cosmetics/seafoam_frame.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

const QColor kLight(0xFFFBFE);

KeepClear rects(std::vector<QRectF> list) {
    return std::make_shared<const std::vector<QRectF>>(std::move(list));
}

CardShape card(QSizeF size, KeepClear keepClear = nullptr, double radius = 24) {
    return CardShape(size, radius, kLight, std::move(keepClear));
}

template <typename Frame>
void paint(Frame& frame, const CardShape& shape, double t = 1) {
    canvas::CallLogCanvas log;
    frame.paintFront(log, shape, t);
}

// ---- Cathedral ----

int panesOf(const CathedralFrame& frame, CathedralFrame::Part part) {
    return int(std::count_if(frame.panes().begin(), frame.panes().end(),
                             [part](const auto& p) { return p.part == part; }));
}

TEST(CathedralFrame, CornersHoldNoPaneARubyOrARubyAmberRubyTripleByTheirArc) {
    struct Case {
        double radius;
        int cornerPanes;
    };
    // s = 1, band 11: no panes under an arc of 3 (r < 1.91), one up to 12 + 9.35 (r < 13.6), then three.
    const Case cases[] = {{0, 0}, {1.5, 0}, {2, 4}, {12, 4}, {14, 12}, {24, 12}};
    for (const Case& c : cases) {
        CathedralFrame frame;
        paint(frame, card(QSizeF(340, 480), nullptr, c.radius));
        EXPECT_EQ(panesOf(frame, CathedralFrame::Part::corner), c.cornerPanes) << c.radius;
        if (c.cornerPanes == 12) {
            std::vector<canvas::Color> colours;
            for (const auto& pane : frame.panes()) {
                if (pane.part == CathedralFrame::Part::corner) {
                    colours.push_back(pane.colour);
                }
            }
            for (size_t i = 0; i < colours.size(); i += 3) {
                EXPECT_EQ(colours[i], 0xFFB3122Eu);
                EXPECT_EQ(colours[i + 1], 0xFFE39A1Bu);
                EXPECT_EQ(colours[i + 2], 0xFFB3122Eu);
            }
        }
    }
}

TEST(CathedralFrame, SmallCardsAimAtLongerPanes) {
    // One diamond between neighbouring panes: n − 1 per edge for n = round((len + gap) / (target + gap)).
    auto diamonds = [](QSizeF size, double target) {
        const double s = std::clamp(std::min(size.width(), size.height()) / 340, 0.4, 1.6);
        const double gap = 1.05 * 11 * s;
        int n = 0;
        for (double length : {size.width() - 48, size.height() - 48}) {
            n += 2 * (std::max(1, int(std::lround((length + gap) / (target * s + gap)))) - 1);
        }
        return n;
    };
    for (const QSizeF size : {QSizeF(340, 480), QSizeF(180, 260), QSizeF(200, 300)}) {
        CathedralFrame frame;
        paint(frame, card(size));
        const double s = std::min(size.width(), size.height()) / 340;
        EXPECT_EQ(panesOf(frame, CathedralFrame::Part::jewel), diamonds(size, s < 0.6 ? 34 : 26))
            << size.width();
    }
    CathedralFrame small;
    paint(small, card(QSizeF(180, 260)));
    EXPECT_LT(panesOf(small, CathedralFrame::Part::jewel), diamonds(QSizeF(180, 260), 26));
}

TEST(CathedralFrame, NeighbouringJewelsDifferAndPaleGlassNeverSpills) {
    CathedralFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    const canvas::Color pale = 0xFFE6DDBEu;
    std::optional<canvas::Color> last;
    for (const auto& pane : frame.panes()) {
        if (pane.part == CathedralFrame::Part::edge) {
            if (last) {
                EXPECT_NE(pane.colour, *last);
            }
            last = pane.colour;
        }
    }
    for (const auto& spill : frame.spills()) {
        EXPECT_NE(spill.colour, pale);
    }
    EXPECT_EQ(int(frame.spills().size()),
              panesOf(frame, CathedralFrame::Part::edge) + panesOf(frame, CathedralFrame::Part::corner));
}

TEST(CathedralFrame, TheLightTravelsOnceRoundTheRimEveryElevenSeconds) {
    CathedralFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    const auto& rim = *frame.rim();
    const QPointF still = frame.lightAt(3.4);
    const QPointF expected = rim.at(0.309 * frame.rimLength());
    EXPECT_NEAR(still.x(), expected.x(), 0.2);
    EXPECT_NEAR(still.y(), expected.y(), 0.2);
    EXPECT_EQ(frame.lightAt(3.4 + 11), frame.lightAt(3.4));
}

// ---- Seafoam ----

TEST(SeafoamFrame, ShellsOnlyFromScaleSixTenthsAndTheFoamClipOnlyForLowAreas) {
    SeafoamFrame frame;
    paint(frame, card(QSizeF(150, 180)));
    EXPECT_EQ(frame.ornaments(), 0);
    paint(frame, card(QSizeF(340, 480)));
    EXPECT_EQ(frame.ornaments(), 5);
    EXPECT_FALSE(frame.hasClearMask());
    EXPECT_FALSE(frame.clipFoam());

    // s = 1: a rect grown by 2 reaches below 480 − 48 when its bottom is below 430.
    const std::pair<double, bool> cases[] = {{100, false}, {429.5, false}, {430.5, true}, {470, true}};
    for (const auto& [bottom, clipped] : cases) {
        paint(frame, card(QSizeF(340, 480), rects({QRectF(100, bottom - 60, 60, 60)})));
        EXPECT_TRUE(frame.hasClearMask());
        EXPECT_EQ(frame.clipFoam(), clipped) << bottom;
    }
}

TEST(SeafoamFrame, ShellsWellInsideTheCardAreLaidBeforeItsClip) {
    // Shells a device pixel and a bake pixel inside the card's outline are laid before the card's
    // clip is set (which the raster engine then lays out once); a keep-clear area low on the card or a
    // turned canvas sends them through the clips.
    struct Case {
        const char* name;
        double ratio;
        double angle;
        KeepClear keepClear;
        bool first;
    };
    const Case cases[] = {{"plain", 2, 0, nullptr, true},
                          {"a low area", 2, 0, rects({QRectF(130, 440, 80, 28)}), false},
                          {"turned", 2, 0.1, nullptr, false}};
    for (const Case& c : cases) {
        SeafoamFrame frame;
        canvas::CallLogCanvas log(c.ratio);
        log.rotate(c.angle);
        frame.paintFront(log, card(QSizeF(340, 480), c.keepClear), 1);
        const auto& calls = log.calls();
        const auto at = [&](std::initializer_list<const char*> names) {
            return std::find_if(calls.begin(), calls.end(),
                                [&](const canvas::CanvasCall& call) {
                                    return std::any_of(names.begin(), names.end(), [&](const char* name) {
                                        return call.name == QLatin1String(name);
                                    });
                                }) -
                   calls.begin();
        };
        const std::ptrdiff_t clip = at({"clipRRect", "clipPath"});
        ASSERT_LT(clip, std::ptrdiff_t(calls.size())) << c.name;
        EXPECT_EQ(at({"drawImageRect"}) < clip, c.first) << c.name;
    }
    SeafoamFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    EXPECT_GT(frame.shellsInset(), 1);
    EXPECT_LT(frame.shellsInset(), 24);
}

TEST(SeafoamFrame, TheLowerOutlineCoversTheRowsBelowItsTopAsTheWholeOutlineDoes) {
    // The front pass is clipped to the card's outline below its bottom 52s: where both reach, its
    // anti-aliased clip leaves every pixel as the whole outline's does, at any ratio and offset.
    struct Case {
        QSizeF size;
        double radius;
        double ratio;
        QPointF at;
    };
    const Case cases[] = {{{340, 480}, 24, 2, {10, 10}},
                          {{340, 480}, 24, 1, {10.3, 10.45}},
                          {{200, 260}, 24, 1.5, {0.2, 0.7}},
                          {{544, 650}, 30, 1.25, {3.1, 0}}};
    for (const Case& c : cases) {
        const canvas::RRect rrect = canvas::RRect::fromRectAndRadius(QRectF(QPointF(0, 0), c.size), c.radius);
        const double top = c.size.height() - 52 * std::clamp(std::min(c.size.width(), c.size.height()) / 340, 0.4, 1.6);
        const std::optional<canvas::Path> lower = SeafoamFrame::lowerOutline(rrect, top);
        ASSERT_TRUE(lower.has_value()) << c.size.width();
        EXPECT_NEAR(lower->bounds().top(), top, 1e-9);
        auto filled = [&](bool whole) {
            QImage image = canvas::testing::blank(int(std::ceil((c.size.width() + 12) * c.ratio)),
                                                  int(std::ceil((c.size.height() + 12) * c.ratio)));
            canvas::RasterCanvas canvas(image);
            canvas.scale(c.ratio, c.ratio);
            canvas.translate(c.at.x(), c.at.y());
            if (whole) {
                canvas.clipRRect(rrect, canvas::ClipOp::Intersect, true);
            } else {
                canvas.clipPath(*lower, canvas::ClipOp::Intersect, true);
            }
            canvas.drawRect(QRectF(-5, top, c.size.width() + 10, c.size.height() + 5 - top),
                            canvas::Paint::fill(0xFF3080C0u));
            canvas.end();
            // The rows wholly below the top.
            const int first = int(std::ceil((top + c.at.y()) * c.ratio));
            return image.copy(0, first, image.width(), image.height() - first);
        };
        EXPECT_TRUE(canvas::testing::sameBytes(filled(true), filled(false))) << c.size.width();
    }
    // Without the top corners above the top or the bottom ones below it there is none.
    const canvas::RRect card = canvas::RRect::fromRectAndRadius(QRectF(0, 0, 340, 480), 24);
    EXPECT_FALSE(SeafoamFrame::lowerOutline(card, 10));
    EXPECT_FALSE(SeafoamFrame::lowerOutline(card, 470));
    EXPECT_FALSE(SeafoamFrame::lowerOutline(canvas::RRect::fromRectAndRadius(QRectF(0, 0, 340, 480), 0), 400));
}

TEST(SeafoamFrame, FlecksOverShallowWaterOrTooSmallAreNotDrawn) {
    SeafoamFrame frame;
    const CardShape shape = card(QSizeF(340, 480));
    paint(frame, shape);
    auto water = [&](double depth) {
        std::vector<SeafoamFrame::Sample> samples;
        for (int j = 0; j < 139; ++j) {
            samples.push_back({(j - 1) * 2.5, 480 - depth, 0.5});
        }
        return samples;
    };
    const auto deep = water(20), shallow = water(6.9);
    int drawn = 0;
    for (double t = 0; t < 4.2; t += 0.05) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(frame.fleck(i, t, shallow).has_value());
            if (const auto oval = frame.fleck(i, t, deep)) {
                ++drawn;
                EXPECT_GE(oval->height() / 0.75, 0.15);
                EXPECT_GE(oval->top(), 480 - 20);
            }
        }
    }
    EXPECT_GT(drawn, 20);
    // At the very start and end of its life a fleck is too small.
    const double born = -0.3 * hash01(0, 960);
    EXPECT_FALSE(frame.fleck(0, born + 0.01, deep).has_value());
    EXPECT_TRUE(frame.fleck(0, born + 0.65, deep).has_value());
    EXPECT_FALSE(frame.fleck(0, born + 1.29, deep).has_value());
}

TEST(SeafoamFrame, StreaksNeedAFallingWaveAndFadeOut) {
    SeafoamFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    auto at = [](double phase) {
        std::vector<SeafoamFrame::Sample> samples;
        for (int j = 0; j < 139; ++j) {
            samples.push_back({(j - 1) * 2.5, 470, phase});
        }
        return samples;
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(frame.streak(i, 0, at(0.19)).has_value());
        EXPECT_FALSE(frame.streak(i, 0, at(0.99)).has_value());  // faded
        const auto line = frame.streak(i, 0, at(0.3));
        ASSERT_TRUE(line.has_value());
        EXPECT_GT(line->to.y(), line->from.y());
    }
}

TEST(SeafoamFrame, TheWaterIndexListIsKeptWhileTheSampleCountStays) {
    // 500 × 340: s = 1, a sample every 2.5 px, n = ceil(w / 2.5) + 3.
    SeafoamFrame frame;
    paint(frame, card(QSizeF(500, 340)));
    EXPECT_EQ(frame.indexBuilds(), 1);
    EXPECT_EQ(frame.meshIndices().size(), 18u * (203 - 1));
    paint(frame, card(QSizeF(501, 340)));
    EXPECT_EQ(frame.indexBuilds(), 2);
    EXPECT_EQ(frame.meshIndices().size(), 18u * (204 - 1));
    paint(frame, card(QSizeF(502.4, 340)));
    EXPECT_EQ(frame.indexBuilds(), 2);
    paint(frame, card(QSizeF(503, 340)));
    EXPECT_EQ(frame.indexBuilds(), 3);
    EXPECT_EQ(frame.meshIndices().size(), 18u * (205 - 1));
}

TEST(SeafoamFrame, TheHoleNoiseIsMadeOncePerWaveAndAfterEveryLayout) {
    SeafoamFrame frame;
    const CardShape shape = card(QSizeF(340, 480));
    paint(frame, shape, 1);
    paint(frame, shape, 2);
    paint(frame, shape, 6.9);
    EXPECT_EQ(frame.noiseComputations(), 1);
    paint(frame, shape, 7.4);  // floor(7.4 / 7.5 + 0.07) = 1
    EXPECT_EQ(frame.noiseComputations(), 2);
    paint(frame, shape, 1);
    EXPECT_EQ(frame.noiseComputations(), 3);

    // A wave numbered −1 after a new layout, also when the last paint before it was that wave.
    paint(frame, shape, -3);
    EXPECT_EQ(frame.noiseComputations(), 4);
    paint(frame, card(QSizeF(200, 300)), -3);
    EXPECT_EQ(frame.noiseComputations(), 5);
    EXPECT_EQ(SeafoamFrame::waveOf(-3), -1);
}

TEST(SeafoamFrame, HoleSetsStayWithinTheirCountAndReach) {
    SeafoamFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    ASSERT_EQ(frame.holeSets().size(), 3u);
    for (const auto& set : frame.holeSets()) {
        EXPECT_GT(set.size(), 50u);
        EXPECT_LE(set.size(), size_t(std::lround(1.35 * 340)));
        for (const auto& hole : set) {
            EXPECT_GE(hole.x, -6);
            EXPECT_LE(hole.x, 346);
            EXPECT_GE(hole.depth, 0.7);
            EXPECT_LE(hole.depth, 8.6);
        }
    }
}

TEST(SeafoamFrame, HandLaidLinesStayNearTheirMeshesAndLeaveNothingBehind) {
    // Straight on a raster canvas the soft lines are laid by hand, recorded and played back they are
    // meshes: the two stay within a few 255ths, also on the anti-aliased edges of the card's clip and of
    // a keep-clear area's at a fraction of a device pixel; and a frame painted after others shows
    // nothing of theirs.
    struct Case {
        double ratio;
        QPointF at;
        bool dark;
        bool lowArea;
    };
    const Case cases[] = {{2, {0, 0}, false, false},
                          {2, {0.3, 0.35}, true, true},
                          {1.5, {0.2, 0.45}, false, true},
                          {1, {0.5, 0.25}, true, false}};
    const QSizeF size(340, 480);
    for (const Case& c : cases) {
        const CardShape shape(size, 24, c.dark ? QColor(0x1B1E26) : kLight,
                              c.lowArea ? rects({QRectF(130, 440, 80, 28)}) : nullptr);
        const QImage ground = canvas::testing::blank(int(std::ceil((size.width() + 1) * c.ratio)),
                                                     int(std::ceil((size.height() + 1) * c.ratio)),
                                                     c.dark ? 0xFF1B1E26u : 0xFFFFFBFEu);
        SeafoamFrame straight, recorded, fresh;
        auto frontOf = [&](SeafoamFrame& frame, bool record, double t) {
            return canvas::testing::paintedOn(ground, record, [&](canvas::Canvas& canvas) {
                canvas.scale(c.ratio, c.ratio);
                canvas.translate(c.at.x(), c.at.y());
                frame.paintFront(canvas, shape, t);
            });
        };
        for (double t : {0.5, 1.9, 3.7, 5.1, 6.9, 9.0}) {
            const QImage hand = frontOf(straight, false, t);
            // Up to 5 with the foam's holes alone (cut by hand there, filled blurred here).
            EXPECT_LE(canvas::testing::maxDifference(hand, frontOf(recorded, true, t)), 5)
                << c.ratio << " " << c.dark << " " << t;
            if (t == 9.0) {
                EXPECT_TRUE(canvas::testing::sameBytes(hand, frontOf(fresh, false, t))) << c.ratio;
            }
        }
    }
}

// ---- Grimoire ----

TEST(GrimoireFrame, CapsShrinkTogetherAndACornerBlockedAtEverySizeHasNone) {
    GrimoireFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    ASSERT_EQ(frame.caps().size(), 4u);
    EXPECT_EQ(frame.caps()[0].k, 1);
    EXPECT_EQ(frame.jewels().size(), 4u);

    // An area brushing the top-right corner: every cap takes the size at which that corner clears.
    paint(frame, card(QSizeF(340, 480), rects({QRectF(290, 20, 50, 50)})));
    ASSERT_EQ(frame.caps().size(), 4u);
    EXPECT_LT(frame.caps()[0].k, 1);
    EXPECT_GE(frame.caps()[0].k, 0.6 - 1e-9);
    for (const auto& cap : frame.caps()) {
        EXPECT_EQ(cap.k, frame.caps()[0].k);
    }

    // One over the whole corner: three caps, nails and cabochons.
    paint(frame, card(QSizeF(340, 480), rects({QRectF(280, -40, 100, 100)})));
    ASSERT_EQ(frame.caps().size(), 3u);
    for (const auto& cap : frame.caps()) {
        EXPECT_FALSE(cap.cx == -1 && cap.cy == 1);
    }
    EXPECT_EQ(frame.jewels().size(), 3u);
}

TEST(GrimoireFrame, StitchesFromScaleSixTenthsAndRunesInTheirOrder) {
    GrimoireFrame frame;
    paint(frame, card(QSizeF(150, 180)));
    EXPECT_EQ(frame.stitches(), 0);
    paint(frame, card(QSizeF(340, 480)));
    EXPECT_GT(frame.stitches(), 20);
    const int order[] = {3, 8, 13, 4, 9, 0, 5, 10, 1, 6, 11, 2, 7, 12, 3, 8};
    ASSERT_GE(frame.runeMarks().size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(frame.runeMarks()[i].rune, order[i]) << i;
    }
    // The right column top to bottom, then the left bottom to top.
    EXPECT_GT(frame.runeMarks()[0].centre.x(), 300);
    EXPECT_LT(frame.runeMarks().back().centre.x(), 40);
    EXPECT_LT(frame.runeMarks().back().centre.y(),
              frame.runeMarks()[frame.runeMarks().size() / 2].centre.y());

    // A card too short for two slots carves none.
    paint(frame, card(QSizeF(340, 60)));
    EXPECT_TRUE(frame.runeMarks().empty());
}

TEST(GrimoireFrame, AtTheStillTimeTheFirstNineRunesGlowAndOneCabochonGlints) {
    const std::pair<int, double> glows[] = {{0, 0.028}, {6, 1}, {7, 1}, {8, 0.352}, {9, 0}, {20, 0}};
    for (const auto& [i, e] : glows) {
        EXPECT_NEAR(GrimoireFrame::runeGlow(i, 2.6), e, 1e-9) << i;
    }
    for (int i = 1; i <= 8; ++i) {
        EXPECT_GE(GrimoireFrame::runeGlow(i, 2.6), 0.01) << i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(GrimoireFrame::glint(i, 2.6), 0.03) << i;
    }
    EXPECT_NEAR(GrimoireFrame::glint(3, 2.6), 0.507, 0.001);
}

TEST(GrimoireFrame, ClipsToTheKeepClearMaskOnlyWhenALitMarkComesNearAnAreaOrItsStrokesAreThin) {
    GrimoireFrame probe;
    paint(probe, card(QSizeF(340, 480)));
    ASSERT_GE(probe.runeMarks().size(), 9u);
    // At 2.6 the first nine runes glow and no cabochon glints; rune 20 is dark.
    const QPointF lit = probe.runeMarks()[6].centre;
    const QPointF dark = probe.runeMarks()[20].centre;
    auto nextTo = [](QPointF rune) {  // 7.5 px inside the rune, so the rune stays and its glow reaches in
        return QRectF(rune.x() - 7.5 - 20, rune.y() - 10, 20, 20);
    };
    struct Case {
        const char* what;
        QSizeF size;
        std::vector<QRectF> keepClear;
        double deviceScale;
        bool clips;
    };
    const Case cases[] = {
        {"an area in the middle", {340, 480}, {QRectF(120, 200, 100, 80)}, 2, false},
        {"an area next to a lit rune", {340, 480}, {nextTo(lit)}, 2, true},
        {"an area next to a dark rune", {340, 480}, {nextTo(dark)}, 2, false},
        {"strokes under a device pixel", {150, 180}, {QRectF(50, 70, 50, 40)}, 1, true},
        {"no area", {340, 480}, {}, 2, false},
    };
    for (const Case& c : cases) {
        GrimoireFrame frame;
        canvas::CallLogCanvas log(c.deviceScale);
        frame.paintFront(log, CardShape(c.size, 24, QColor(0x141218), rects(c.keepClear)), 2.6);
        size_t glints = 0;  // each glinting cabochon clips to its stone
        for (size_t i = 0; i < frame.jewels().size(); ++i) {
            glints += GrimoireFrame::glint(int(i), 2.6) >= 0.03 ? 1 : 0;
        }
        EXPECT_EQ(log.named(QStringLiteral("clipPath")).size(), glints + (c.clips ? 1 : 0)) << c.what;
    }
}

// ---- Gearworks ----

TEST(GearworksFrame, AKeepClearAreaNearAGearTakesItsWholeTrainAndPlate) {
    GearworksFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    ASSERT_EQ(frame.gears().size(), 8u);
    EXPECT_EQ(frame.plates().size(), 4u);
    ASSERT_TRUE(frame.gauge().has_value());

    // Near the top-left driver's 100° follower only.
    const QPointF follower = frame.gears()[2].center;
    paint(frame, card(QSizeF(340, 480), rects({QRectF(follower + QPointF(6, 8), QSizeF(10, 10))})));
    ASSERT_EQ(frame.gears().size(), 5u);
    EXPECT_EQ(frame.gears()[0].teeth, 16);  // the bottom-right train comes first now
    ASSERT_EQ(frame.plates().size(), 3u);
    EXPECT_EQ(frame.plates()[0].centre, QPointF(340, 480));
    EXPECT_TRUE(frame.gauge().has_value());
    EXPECT_EQ(frame.gearShadows().size(), frame.gears().size());
}

TEST(GearworksFrame, SmallCardsKeepTheDriversOnlyAndSmallerOnesLoseTheGauge) {
    struct Case {
        QSizeF size;
        size_t gears, plates;
        bool gauge, rivets;
    };
    const Case cases[] = {
        {QSizeF(340, 480), 8, 4, true, true},
        {QSizeF(187, 260), 3, 4, true, true},    // s = 0.55
        {QSizeF(150, 180), 3, 3, false, false},  // s = 0.44
    };
    for (const Case& c : cases) {
        GearworksFrame frame;
        paint(frame, card(c.size));
        EXPECT_EQ(frame.gears().size(), c.gears) << c.size.width();
        EXPECT_EQ(frame.plates().size(), c.plates) << c.size.width();
        EXPECT_EQ(frame.gauge().has_value(), c.gauge) << c.size.width();
        EXPECT_EQ(frame.rivets() > 0, c.rivets) << c.size.width();
    }
}

TEST(GearworksFrame, FollowersMeshAtTheirDriversPitchSpeed) {
    GearworksFrame frame;
    paint(frame, card(QSizeF(340, 480)));
    const double periods[] = {30, 16.67, 18.33, 27, 15.19, 20.25, 21, 14};
    const int drivers[] = {0, 0, 0, 3, 3, 3, 6, 6};
    ASSERT_EQ(frame.gears().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const auto& g = frame.gears()[i];
        EXPECT_NEAR(2 * M_PI / std::abs(g.speed), periods[i], 0.005) << i;
        const auto& d = frame.gears()[size_t(drivers[i])];
        if (&d != &g) {
            EXPECT_LT(g.speed * d.speed, 0) << i;
            EXPECT_NEAR(std::hypot(g.center.x() - d.center.x(), g.center.y() - d.center.y()),
                        g.pitch() + d.pitch(), 1e-9);
        }
    }
    for (double t = 0; t < 40; t += 0.5) {
        const double v = GearworksFrame::pressure(t);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    EXPECT_NEAR(GearworksFrame::pressure(2), 0.5, 0.1);
}

}  // namespace
}  // namespace zt::cosmetics
