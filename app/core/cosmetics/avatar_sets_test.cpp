// The effects that circle or sit on the head (foxfire, fairies, cat ears, bats, ghosts, the moon),
// read back from the call log and from their pure placement functions: counts per radius, the size
// floors, which pass draws what, the twitch timing and head room of the ears, and the moon's phases,
// dust and picture choice.

#include "core/cosmetics/avatar_sets.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/head_room.h"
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

// Glows drawn one by one (sprite not ready) or as batched quads.
int glowsDrawn(const CallLogCanvas& log) {
    int n = log.count(QStringLiteral("drawCircle"));
    for (const CanvasCall& call : log.named(QStringLiteral("drawVertices"))) {
        n += call.vertexCount / 4;
    }
    return n;
}

TEST(FoxfireEffect, PuffsPerRadiusAndNewbornPuffsSkipped) {
    EXPECT_EQ(FoxfireEffect::puffsFor(29.9), 9);
    EXPECT_EQ(FoxfireEffect::puffsFor(30), 15);

    // Every sprite that passes the glow thresholds is drawn, in the pass of its wisp, in its layer.
    FoxfireEffect effect;
    for (const double r : {29.9, 30.0}) {
        for (const double t : {0.6, 2.35}) {
            const int n = FoxfireEffect::puffsFor(r);
            int expected = 0;
            for (int i = 0; i < 3; ++i) {
                const Placed head = FoxfireEffect::at(kCentre, i, r, t);
                const bool front = head.depth >= 0;
                const double v = 0.75 + 0.25 * head.depth;
                for (int k = 1; k <= 4; ++k) {
                    const double a =
                        (1 - k / 5.0) * 0.6 * (0.5 + 0.5 * std::sin(2 * k + 9 * t + i)) * (front ? 1 : 0.6);
                    expected += a > 0.004 ? 1 : 0;
                }
                for (int j = 0; j < n; ++j) {
                    const auto puff = FoxfireEffect::puff(kCentre, i, j, n, r, t, v, front);
                    expected += puff.alpha > 0.004 && puff.radius > 0.05 ? 1 : 0;
                }
                ++expected;  // the head
            }
            CallLogCanvas log;
            effect.paintBack(log, kCentre, r, t);
            effect.paintFront(log, kCentre, r, t);
            EXPECT_EQ(glowsDrawn(log), expected) << r << " " << t;
            const auto layers = log.named(QStringLiteral("saveLayer"));
            ASSERT_EQ(layers.size(), 2u);
            const double half = 1.8 * r + 8;
            EXPECT_EQ(layers[0].bounds, QRectF(kCentre.x() - half, kCentre.y() - half, 2 * half, 2 * half));
        }
    }

    // Wisp 0's first puff at the moment of its birth.
    const double g = hash01(0, 140);
    const double t = 0.55 * (2 - g / 9);
    const auto born = FoxfireEffect::puff(kCentre, 0, 0, 9, 20, t, 1, true);
    EXPECT_LE(born.alpha, 0.004);
    const auto late = FoxfireEffect::puff(kCentre, 0, 0, 9, 20, t - 0.0005, 1, true);
    EXPECT_LT(late.radius, 0.05);
    EXPECT_LT(late.alpha, 0.05);
}

TEST(FairyDustEffect, GoldBeforeLilacTheBackPassDimmerAndNoLayerForAnEmptySide) {
    FairyDustEffect effect;
    const double r = 40;
    const auto bodies = [&](CallLogCanvas& log) {
        // The fairies' bodies: the opaque-colour circles without a shader.
        std::vector<Color> out;
        for (const CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
            if (!call.shader) {
                out.push_back(call.color);
            }
        }
        return out;
    };
    const auto& palettes = FairyDustEffect::palettes();
    int both = 0;
    int back = 0;
    for (int k = 0; k < 600; ++k) {
        const double t = k * 0.031;
        const bool front0 = FairyDustEffect::at(kCentre, 0, r, t).depth >= 0;
        const bool front1 = FairyDustEffect::at(kCentre, 1, r, t).depth >= 0;
        CallLogCanvas front;
        effect.paintFront(front, kCentre, r, t);
        CallLogCanvas behind;
        effect.paintBack(behind, kCentre, r, t);
        const auto f = bodies(front);
        const auto b = bodies(behind);
        ASSERT_EQ(f.size(), std::size_t(front0) + std::size_t(front1));
        ASSERT_EQ(b.size(), 2 - f.size());
        // A side without a fairy opens no layer.
        EXPECT_EQ(front.named(QStringLiteral("saveLayer")).size(), std::size_t(front0 || front1));
        EXPECT_EQ(behind.named(QStringLiteral("saveLayer")).size(), std::size_t(!front0 || !front1));
        if (front0 && front1) {
            ++both;
            EXPECT_EQ(f[0], palettes[0].deep.withOpacity(0.35));
            EXPECT_EQ(f[1], palettes[1].deep.withOpacity(0.35));
        }
        if (!front0) {
            ++back;
            EXPECT_EQ(b[0], palettes[0].deep.withOpacity(0.6 * 0.35));
        }
    }
    EXPECT_GT(both, 10);
    EXPECT_GT(back, 10);

    // The small-avatar floors: the wing outline keeps 0.5.
    CallLogCanvas log;
    effect.paintFront(log, kCentre, 4, 0.5);
    effect.paintBack(log, kCentre, 4, 0.5);
    for (const CanvasCall& call : log.named(QStringLiteral("drawPath"))) {
        if (call.style == canvas::PaintStyle::Stroke) {
            EXPECT_EQ(call.strokeWidth, 0.5);
        }
    }
}

// Both passes of the fairies composed by hand on a raster canvas against their shapes replayed
// from a recording: whole and fractional ratios, sub-pixel centres, clear and coloured grounds,
// hairline wing strokes and wider ones, times with a fairy on each side and both on one.
TEST(FairyDustEffect, PassesComposedByHandMatchTheirShapes) {
    const struct {
        double r;
        double ratio;
        QPointF centre;
        QRgb ground;
    } cases[] = {{24, 1, {200, 200}, 0},
                 {24, 1.25, {200.3, 199.6}, 0xFF336699},
                 {54, 2, {200.5, 200.25}, 0},
                 {40, 1, {199.8, 200.1}, 0xFFF0E8D8}};
    for (const auto& k : cases) {
        FairyDustEffect effect;
        for (double t : {0.5, 1.37, 2.9, 4.45, 7.1}) {
            for (bool front : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "r " << k.r << " ratio " << k.ratio << " t " << t << " front " << front);
                QImage ground = canvas::testing::blank(int(std::ceil(400 * k.ratio)),
                                                       int(std::ceil(400 * k.ratio)), k.ground);
                ground.setDevicePixelRatio(k.ratio);
                const auto paint = [&](canvas::Canvas& c) {
                    if (front) {
                        effect.paintFront(c, k.centre, k.r, t);
                    } else {
                        effect.paintBack(c, k.centre, k.r, t);
                    }
                };
                const QImage shapes = canvas::testing::paintedOn(ground, true, paint);
                const QImage composed = canvas::testing::paintedOn(ground, false, paint);
                EXPECT_LE(canvas::testing::maxDifference(shapes, composed), 6);
            }
        }
    }
}

TEST(CatEarsEffect, TwitchTimingAndMirroredEars) {
    for (int i = 0; i < 2; ++i) {
        const auto [lo, hi] = CatEarsEffect::turns(i);
        EXPECT_NEAR(lo, -0.1284, 5e-5);
        EXPECT_NEAR(hi, 0.2974, 5e-5);
    }
    EXPECT_NEAR(CatEarsEffect::twitch(0, 0.2), 0.0773, 5e-5);
    EXPECT_EQ(CatEarsEffect::twitch(1, 0.2), 0);
    EXPECT_DOUBLE_EQ(CatEarsEffect::angleAt(1, 0.2), 0.5 + 0.03 * std::sin(1.2 * 0.2));
    EXPECT_NEAR(CatEarsEffect::twitch(0, 0.7), 0, 1e-12);  // sin 3π
    for (double t = 0.75; t < 3.7; t += 0.05) {
        EXPECT_EQ(CatEarsEffect::twitch(0, t), 0) << t;
        EXPECT_EQ(CatEarsEffect::twitch(1, t), 0) << t;
        EXPECT_EQ(CatEarsEffect::angleAt(0, t), -CatEarsEffect::angleAt(1, t)) << t;
    }
    EXPECT_GT(CatEarsEffect::twitch(1, 3.8), 0);
    EXPECT_EQ(CatEarsEffect::twitch(0, 3.8), 0);
    EXPECT_EQ(CatEarsEffect::twitch(1, 4.41), 0);

    // Drawn in the back pass only, one ear after the other.
    CatEarsEffect effect;
    CallLogCanvas log;
    effect.paintFront(log, kCentre, 40, 0.2);
    EXPECT_TRUE(log.calls().empty());
    effect.paintBack(log, kCentre, 40, 0.2);
    EXPECT_EQ(log.count(QStringLiteral("drawPath")), 6);
    EXPECT_EQ(log.saveCount(), 1);
}

// How many pixels of `a` and `b` differ by more than `levels` in some channel.
int pixelsOff(const QImage& a, const QImage& b, int levels) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = canvas::testing::px(a, x, y);
            const QRgb q = canvas::testing::px(b, x, y);
            count += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > levels;
        }
    }
    return count;
}

// On a raster canvas the ears are filled from lines cut once per scale within a 256th of a pixel of
// their curves and blended by hand, the moon's two back glows are blended by hand, and so is the
// fairies' layer, each ghost, each bat the clip leaves whole and the orbit's lines, dots and glows where
// its lines are filled (of a bat the rim runs across only the glow: the rest is drawn under the canvas's
// clip); QPainter drawing the same backs recorded as vectors (the ears' own far finer cut) gives their
// pixels within six levels on a few edge pixels, within two on the rest. Under a clip a pass lends (the disc, or what lies
// outside it, as the decoration pass lends them) each shape is cut by the clip's coverage as the canvas's
// clip cuts it: shapes stacked across the rim blend there as under the clip, on clear and coloured ground
// alike. The fairies' layer, opened under the clip, is laid through it again, so its pixels on the rim take
// the clip's coverage twice.
TEST(CatEarsEffect, BacksLaidByHandUnderALentClipMatchTheirVectorDrawing) {
    enum class Clip { none, disc, outside, knockOut };
    struct Art {
        const char* name;
        std::function<std::unique_ptr<AvatarArt>()> make;
        std::vector<double> times;
    };
    // At the fairies' times the gold one flies behind the head, its glow and trail across the rim.
    const Art arts[] = {
        {"cat ears", [] { return std::make_unique<CatEarsEffect>(); }, {0.3, 2.9, 3.8}},
        {"moon phases", [] { return std::make_unique<MoonPhasesEffect>(); }, {0.3, 2.9, 3.8}},
        {"fairies", [] { return std::make_unique<FairyDustEffect>(); }, {1.6, 2.9, 3.6}},
        {"orbit", [] { return std::make_unique<OrbitEffect>(); }, {0.7, 1.35, 2.35, 4.1}},
        // A ghost behind the head at each of these times, across the rim.
        {"ghosts", [] { return std::make_unique<GhostsEffect>(); }, {4.0, 5.0, 6.5}},
        // A bat behind the head at each of these times, across the rim.
        {"bats", [] { return std::make_unique<BatSwarmEffect>(); }, {2.8, 3.9, 6.6}},
    };
    for (const auto& [name, make, times] : arts) {
        for (const double r : {16.0, 24.0, 54.0}) {
            for (const double ratio : {1.0, 1.25, 2.0}) {
                for (const double t : times) {
                    for (const Clip clip : {Clip::none, Clip::disc, Clip::outside, Clip::knockOut}) {
                        for (const QRgb ground : {0x00000000u, 0xFF3050A0u}) {
                            SCOPED_TRACE(::testing::Message()
                                         << name << " " << r << " @" << ratio << " t " << t << " clip "
                                         << int(clip) << " ground " << std::hex << ground);
                            // Room for the fairies' layer square (1.6 r + 6 about the centre).
                            const QPointF c(1.6 * r + 6.37, 1.6 * r + 6.61);
                            const int side = int(std::ceil((3.2 * r + 13) * ratio)) + 2;
                            QImage blank = canvas::testing::blank(side, side, ground);
                            blank.setDevicePixelRatio(ratio);
                            canvas::Path disc;
                            disc.addCircle(c, r);
                            AvatarArt::BackClip lent;
                            if (clip == Clip::disc) {
                                lent = {&disc, QPointF()};
                            } else if (clip == Clip::outside) {
                                lent = {&outsideOf(r), c};
                            } else if (clip == Clip::knockOut) {
                                lent = {&outsideOf(r - 0.5), c};
                            }
                            const std::unique_ptr<AvatarArt> art = make();
                            ASSERT_TRUE(art->takesBackClip());
                            const auto paint = [&](canvas::Canvas& canvas) {
                                const AvatarArt::BackClipLoan loan(*art, lent);
                                art->paintBack(canvas, c, r, t);
                            };
                            const QImage laid = canvas::testing::paintedOn(blank, false, paint);
                            const QImage vector = canvas::testing::paintedOn(blank, true, paint);
                            ASSERT_FALSE(canvas::testing::sameBytes(vector, blank));
                            EXPECT_LE(canvas::testing::maxDifference(laid, vector), 6);
                            EXPECT_LE(pixelsOff(laid, vector, 2), pixelsOff(vector, blank, 0) / 16);
                        }
                    }
                }
            }
        }
    }
}

TEST(CatEarsEffect, HeadRoomPerRadius) {
    CatEarsEffect::clearRooms();
    CatEarsEffect effect;
    const auto room = effect.headRoom(60);
    EXPECT_EQ(effect.headRoom(60), room);
    EXPECT_FALSE(room->crossings.empty());
    for (int i = 0; i < 2; ++i) {
        const QPointF base = CatEarsEffect::baseOf(QPointF(0, 0), i, 60);
        EXPECT_NEAR(std::hypot(base.x(), base.y()), 48, 1e-9);
        EXPECT_NEAR(std::atan2(base.y(), base.x()), (i == 0 ? -0.62 : 0.62) - M_PI / 2, 1e-12);
    }
    // The room keeps every pose clear: the ear tips at both ends of the twitch range are blocked.
    for (const double a : {0.5 - 0.1, 0.5 + 0.26}) {
        const QPointF tip = CatEarsEffect::baseOf(QPointF(0, 0), 1, 60) +
                            QPointF(std::sin(a), -std::cos(a)) * 0.6 * 0.66 * 60;
        EXPECT_TRUE(room->touches(tip, 1)) << a;
        EXPECT_TRUE(room->touches(QPointF(-tip.x(), tip.y()), 1)) << a;
    }
    EXPECT_FALSE(room->touches(QPointF(0, 70), 1));

    CatEarsEffect::clearRooms();
    for (int k = 0; k < 34; ++k) {
        effect.headRoom(10 + k);
    }
    EXPECT_EQ(CatEarsEffect::roomsEmptied(), 1);
    EXPECT_EQ(CatEarsEffect::roomsHeld(), 1);
    CatEarsEffect::clearRooms();

    // The outline's 64 samples start at the left end of the base.
    ASSERT_EQ(CatEarsEffect::earPoints().size(), 64u);
    EXPECT_NEAR(CatEarsEffect::earPoints()[0].x(), -0.5, 1e-9);
    EXPECT_NEAR(CatEarsEffect::earPoints()[0].y(), 0, 1e-9);
}

TEST(CreatureEffects, CountsFloorsAndPasses) {
    EXPECT_EQ(BatSwarmEffect::countFor(29.9), 2);
    EXPECT_EQ(BatSwarmEffect::countFor(30), 4);
    EXPECT_EQ(GhostsEffect::countFor(29.9), 1);
    EXPECT_EQ(GhostsEffect::countFor(30), 2);
    double smallest = 1e9;
    for (int i = 0; i < 4; ++i) {
        smallest = std::min(smallest, BatSwarmEffect::sizeOf(i, 2, -1));
    }
    EXPECT_GE(smallest, 3.105);
    EXPECT_LT(smallest, 3.105 * 1.2);
    EXPECT_DOUBLE_EQ(GhostsEffect::sizeOf(2, -1), 0.8 * 4.6);

    EXPECT_EQ(BatSwarmEffect::bodyAngle(QPointF(5, 5), QPointF(5, 9)), 0);
    EXPECT_EQ(BatSwarmEffect::bodyAngle(QPointF(5, 5), QPointF(5.0000005, 9)), 0);
    EXPECT_DOUBLE_EQ(BatSwarmEffect::bodyAngle(QPointF(0, 0), QPointF(2, 1)), 0.4 * std::atan(0.5));
    EXPECT_EQ(BatSwarmEffect::bodyAngle(QPointF(0, 0), QPointF(0.01, 9)), 0.4);

    // Back plus front list every creature once, each pass farthest first.
    BatSwarmEffect bats;
    GhostsEffect ghosts;
    int pairs = 0;
    for (const double r : {20.0, 40.0}) {
        for (int k = 0; k < 300; ++k) {
            const double t = k * 0.173;
            CallLogCanvas log;
            std::multiset<int> seen;
            const auto check = [&](const std::vector<std::pair<double, int>>& list, bool front) {
                for (std::size_t j = 0; j < list.size(); ++j) {
                    seen.insert(list[j].second);
                    EXPECT_EQ(list[j].first >= 0, front);
                    if (j > 0) {
                        ++pairs;
                        EXPECT_LE(list[j - 1].first, list[j].first);
                    }
                }
            };
            bats.paintBack(log, kCentre, r, t);
            check(bats.drawn(), false);
            bats.paintFront(log, kCentre, r, t);
            check(bats.drawn(), true);
            EXPECT_EQ(seen.size(), std::size_t(BatSwarmEffect::countFor(r)));
            EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size());
            seen.clear();
            ghosts.paintBack(log, kCentre, r, t);
            check(ghosts.drawn(), false);
            ghosts.paintFront(log, kCentre, r, t);
            check(ghosts.drawn(), true);
            EXPECT_EQ(seen.size(), std::size_t(GhostsEffect::countFor(r)));
            EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size());
            EXPECT_EQ(log.saveCount(), 1);
        }
    }
    EXPECT_GT(pairs, 100);

    // The ghosts' wave, spin and blink windows.
    EXPECT_EQ(GhostsEffect::waveAt(0, 0), 0);
    EXPECT_EQ(GhostsEffect::waveAt(0, 1), 1);  // min(2.2 sin²(π/2), 1)
    EXPECT_EQ(GhostsEffect::waveAt(0, 2.5), 0);
    EXPECT_NEAR(GhostsEffect::turnAt(0, 6.7 + 0.75), 0.5, 1e-12);
    EXPECT_EQ(GhostsEffect::turnAt(0, 0), 0);
    EXPECT_NEAR(GhostsEffect::blinkAt(0, 0.08), 1, 1e-12);
    EXPECT_EQ(GhostsEffect::blinkAt(0, 0.2), 0);
}

using MapSource = zt::testing::MapAssetSource;

QByteArray webp(int side) {
    return zt::testing::pictureFile(QSize(side, side), 0xFFEEEEDD, "webp");
}

// The moon pictures from a source of our own, loaded before the test draws.
class MoonPhases : public ::testing::Test {
protected:
    void SetUp() override {
        source.files.insert(QStringLiteral("assets/cosmetics/effects/moon_card.webp"), webp(40));
        source.files.insert(QStringLiteral("assets/cosmetics/effects/moon_chat.webp"), webp(20));
        EffectPictures::reset();
        EffectPictures::useSource(&source);
    }
    void TearDown() override {
        EffectPictures::useSource(nullptr);
        EffectPictures::reset();
    }
    void load() {
        EffectPictures::image(QStringLiteral("moon_card"));
        EffectPictures::image(QStringLiteral("moon_chat"));
        for (int i = 0; i < 20; ++i) {
            testing::drainSprites();
            QCoreApplication::processEvents();
        }
        source.asked.clear();
    }
    static std::vector<CanvasCall> shadows(const CallLogCanvas& log) {
        std::vector<CanvasCall> out;
        for (const CanvasCall& call : log.named(QStringLiteral("drawVertices"))) {
            if (call.vertexCount == 76) {
                out.push_back(call);
            }
        }
        return out;
    }
    MapSource source;
};

TEST_F(MoonPhases, PhasesShadowAndRim) {
    load();
    MoonPhasesEffect effect;
    EXPECT_DOUBLE_EQ(MoonPhasesEffect::phaseAt(0), M_PI);
    EXPECT_NEAR(MoonPhasesEffect::litAt(2.8), 0.727, 5e-4);
    EXPECT_EQ(MoonPhasesEffect::moonRadius(18), 6.4);
    EXPECT_DOUBLE_EQ(MoonPhasesEffect::moonRadius(30), 0.34 * 30);

    const double r = 40;
    const double c = MoonPhasesEffect::moonRadius(r);
    {
        CallLogCanvas log;
        effect.paintFront(log, kCentre, r, 0);
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
        EXPECT_TRUE(shadows(log).empty());
        EXPECT_EQ(log.count(QStringLiteral("drawArc")), 0);
        // The picture's square inside its 2-pixel margin, onto the disc.
        const auto image = log.named(QStringLiteral("drawImageRect")).at(0);
        const QPointF p = MoonPhasesEffect::centreAt(kCentre, r, 0);
        EXPECT_NEAR(image.bounds.width(), 2 * c, 1e-9);
        EXPECT_NEAR(image.bounds.center().x(), p.x(), 1e-9);
    }
    // Equator row (j = 9) of the mesh: x of its four vertices in the mesh frame.
    const auto equator = [&](double t) {
        CallLogCanvas log(1, true);
        effect.paintFront(log, kCentre, r, t);
        const auto meshes = shadows(log);
        EXPECT_EQ(meshes.size(), 1u);
        std::vector<double> xs;
        if (meshes.size() == 1) {
            EXPECT_EQ(meshes[0].indexCount, 324);
            EXPECT_EQ(meshes[0].vertexMode, canvas::BlendMode::Modulate);
            for (int k = 0; k < 4; ++k) {
                xs.push_back(meshes[0].vertices->positions()[std::size_t(36 + k)].x());
            }
        }
        const auto arcs = log.named(QStringLiteral("drawArc"));
        EXPECT_EQ(arcs.size(), 1u);
        return std::pair{xs, arcs.empty() ? Color() : arcs[0].color};
    };
    const double o = 1.002 * c;
    {
        // New: dark to just before the right limb, the rim at its brightest.
        const auto [xs, rim] = equator(8);
        ASSERT_EQ(xs.size(), 4u);
        EXPECT_NEAR(xs[0], -o, 1e-4);
        EXPECT_NEAR(xs[1], c - 0.16 * c, 1e-4);
        EXPECT_NEAR(xs[2], c, 1e-4);
        EXPECT_NEAR(xs[3], o, 1e-4);
        EXPECT_EQ(rim.alpha(), Color(0xFFAAC0F0).withOpacity(0.32).alpha());
    }
    {
        // Half lit, waning: the terminator through the centre, the shadow on the right.
        const auto [xs, rim] = equator(4);
        ASSERT_EQ(xs.size(), 4u);
        EXPECT_NEAR(xs[0], o, 1e-4);
        EXPECT_NEAR(xs[1], 0.16 * c, 1e-4);
        EXPECT_NEAR(xs[2], 0, 1e-4);
        EXPECT_NEAR(xs[3], -0.16 * c, 1e-4);
        EXPECT_EQ(rim.alpha(), Color(0xFFAAC0F0).withOpacity(0.32 * std::sqrt(0.5)).alpha());
    }
}

TEST_F(MoonPhases, DustStaysOutsideTheAvatar) {
    load();
    MoonPhasesEffect effect;
    for (const double r : {12.0, 40.0}) {
        int most = 0;
        for (int k = 0; k < 200; ++k) {
            const double t = -3 + k * 0.117;
            CallLogCanvas log(1, true);
            effect.paintFront(log, kCentre, r, t);
            for (const CanvasCall& call : log.named(QStringLiteral("drawVertices"))) {
                if (call.vertexCount == 76) {
                    continue;
                }
                ASSERT_EQ(call.vertexCount % SparkleBatch::kVertices, 0);
                const int n = call.vertexCount / SparkleBatch::kVertices;
                most = std::max(most, n);
                for (int s = 0; s < n; ++s) {
                    const QPointF p = call.vertices->positions()[std::size_t(s * SparkleBatch::kVertices)];
                    EXPECT_GE(std::hypot(p.x() - kCentre.x(), p.y() - kCentre.y()), r + 2 - 1e-3);
                }
            }
        }
        EXPECT_LE(most, 7);
        EXPECT_GE(most, 4);  // the stream is full from the start
    }
}

TEST_F(MoonPhases, CardPictureFromNinetyOnePointTwoDevicePixels) {
    MoonPhasesEffect effect;
    const auto asked = [&](double c) {
        source.asked.clear();
        EffectPictures::reset();
        CallLogCanvas log;
        effect.paintFront(log, kCentre, c / 0.34, 0);
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 0);  // still loading
        return source.asked;
    };
    EXPECT_EQ(asked(91.25 / 2), QStringList{QStringLiteral("assets/cosmetics/effects/moon_card.webp")});
    EXPECT_EQ(asked(91.15 / 2), QStringList{QStringLiteral("assets/cosmetics/effects/moon_chat.webp")});
}

TEST_F(MoonPhases, WithoutPicturesOnlyGlowsAndDust) {
    source.files.clear();
    load();
    MoonPhasesEffect effect;
    CallLogCanvas log;
    effect.paintBack(log, kCentre, 40, 2.8);
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 2);
    log.clear();
    effect.paintFront(log, kCentre, 40, 2.8);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 0);
    EXPECT_TRUE(shadows(log).empty());
    EXPECT_EQ(log.count(QStringLiteral("drawVertices")), 1);  // the dust
    EXPECT_EQ(log.calls().size(), 1u);
    // A failed load is not tried again.
    source.asked.clear();
    effect.paintFront(log, kCentre, 40, 2.8);
    EXPECT_TRUE(source.asked.isEmpty());
}

}  // namespace
}  // namespace zt::cosmetics
