// The animal ears: the spine walk and the strip against the page (a rest pose reproduces the page,
// the hard step of a late bend, a strip starting inside the head), the passes before and after the
// pages (nothing drawn before, the full region all along, the puppy's still roots and moving flaps),
// the keep-clear region's cache and the puppy's two gaps, the one load of the pages from small
// fixture files with its two failures, the chat/card switch at 120 device pixels, and the kinds'
// timing rules.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <cmath>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/animal_ears/ear_kinds.h"
#include "core/cosmetics/animal_ears/ear_pages.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "testing/support/test_support.h"

namespace zt::cosmetics {
namespace {

using MapSource = zt::testing::MapAssetSource;

QByteArray png(QSize size, QRgb colour) {
    return zt::testing::pictureFile(size, colour, "png");
}

const QStringList kFiles = {QStringLiteral("ears_card.webp"), QStringLiteral("ears_chat.webp"),
                            QStringLiteral("ears_puppy_card.webp"), QStringLiteral("ears_puppy_chat.webp")};

QStringList* gLog = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (gLog) {
        *gLog << message;
    }
}

// The pages decode on the pool: the load ends when its worker is done, after any number of turns.
void drain() {
    zt::testing::spinUntil(
        [] { return EarPages::finished() && ShaderImages::instance().pendingCount() == 0; });
}

class AnimalEars : public ::testing::Test {
protected:
    // Loads the fixture pages (without the names in `missing`, or with garbage for `broken`).
    void addFiles(const QStringList& missing = {}, const QStringList& broken = {}) {
        for (const QString& name : kFiles) {
            if (!missing.contains(name)) {
                source_.files.insert(EarPages::kFolder + name, broken.contains(name)
                                                                   ? QByteArray("not a picture")
                                                                   : png({16, 12}, 0xFF808080));
            }
        }
    }

    QStringList loadPages(const QStringList& missing = {}, const QStringList& broken = {}) {
        addFiles(missing, broken);
        QStringList log;
        gLog = &log;
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        EarPages::load();
        drain();
        qInstallMessageHandler(previous);
        gLog = nullptr;
        EXPECT_TRUE(EarPages::finished());
        // Rasterise the pages at both sizes.
        for (int page = 0; page < 2; ++page) {
            EarPages::pageFor(page, 50);
            EarPages::pageFor(page, 500);
        }
        drain();
        return log;
    }

    void SetUp() override {
        zt::cosmetics::testing::drainSprites();
        EarPages::reset();
        ShaderImages::instance().clear();
        EarPages::useSource(&source_);
    }
    void TearDown() override {
        zt::cosmetics::testing::drainSprites();
        EarPages::useSource(nullptr);
        EarPages::reset();
        ShaderImages::instance().clear();
    }

    MapSource source_;
};

int meshes(AnimalEarsEffect& ears, bool front, double r, double t) {
    canvas::CallLogCanvas log;
    if (front) {
        ears.paintFront(log, QPointF(100, 100), r, t);
    } else {
        ears.paintBack(log, QPointF(100, 100), r, t);
    }
    return log.count(QStringLiteral("drawVertices"));
}

TEST_F(AnimalEars, NothingIsDrawnBeforeThePagesButTheRegionIsWhole) {
    addFiles();
    WolfEarsEffect early;
    {
        // The pages decode on the pool: held, so the paint that starts the load is surely before them.
        testing::HeldPool held;
        EXPECT_EQ(meshes(early, false, 40, 0.4), 0);  // starts the load
    }
    const auto before = early.headRoom(40);
    ASSERT_FALSE(before->isEmpty());
    // The tip of the resting left ear is kept clear.
    QPointF tip;
    AnimalEarsEffect::spine(EarSprite::ear(EarKind::Wolf, 0), QPointF(), EarPose::rest(), 40,
                            [&](int, const EarSample&, QPointF at, double) { tip = at; });
    EXPECT_TRUE(before->touches(tip, 1));
    EXPECT_EQ(EarPages::loadsStarted(), 1);

    loadPages();
    WolfEarsEffect later;
    EXPECT_EQ(meshes(later, false, 40, 0.4), 1);
    EXPECT_EQ(meshes(later, true, 40, 0.4), 0);
    EXPECT_EQ(later.headRoom(40), before);
}

TEST_F(AnimalEars, ThePuppyKeepsItsRootsStillBehindAndMovesItsFlapsInFront) {
    loadPages();
    PuppyEarsEffect puppy;
    EXPECT_TRUE(puppy.inFront());
    const auto backAt = [&](double t) {
        canvas::CallLogCanvas log;
        puppy.paintBack(log, QPointF(), 40, t);
        return puppy.backStrips().positions();
    };
    EXPECT_EQ(backAt(0), backAt(7.33));
    EXPECT_EQ(meshes(puppy, true, 40, 1.5), 1);
    canvas::CallLogCanvas a, b;
    puppy.paintFront(a, QPointF(), 40, 1.45);
    const auto first = puppy.frontStrips().positions();
    puppy.paintFront(b, QPointF(), 40, 1.6);
    EXPECT_NE(first, puppy.frontStrips().positions());
    FoxEarsEffect fox;
    BunnyEarsEffect bunny;
    EXPECT_EQ(meshes(fox, true, 40, 1.5), 0);
    EXPECT_EQ(meshes(bunny, true, 40, 1.5), 0);
}

TEST_F(AnimalEars, ARestPoseReproducesThePageTurnedAboutTheAnchor) {
    loadPages();
    const EarSprite& ear = EarSprite::ear(EarKind::Fox, 1);
    const double r = 200;  // the card page
    for (const double turn : {0.0, 0.3}) {
        SCOPED_TRACE(turn);
        FoxEarsEffect fox;
        EarStrips strips;
        EarPose pose;
        pose.set(0, 0.45, turn);
        canvas::CallLogCanvas log;
        strips.draw(log, QPointF(), EarSprite::ear(EarKind::Fox, 0), pose, ear, pose, r);
        ASSERT_EQ(log.count(QStringLiteral("drawVertices")), 1);
        const auto& pos = strips.positions();
        const auto& tex = strips.textureCoordinates();
        const size_t n = ear.samples.size();
        const QPointF anchor = ear.anchor * r;
        const double spin = ear.side * turn;
        for (size_t v = 2 * n; v < 4 * n; ++v) {
            // Page pixels back to avatar pixels: the offset from the root, scaled by r / 180, turned.
            const QPointF d = (QPointF(tex[2 * v], tex[2 * v + 1]) - ear.cardRoot) * (r / 180);
            const QPointF expected = anchor + QPointF(d.x() * std::cos(spin) - d.y() * std::sin(spin),
                                                      d.x() * std::sin(spin) + d.y() * std::cos(spin));
            EXPECT_NEAR(pos[2 * v], expected.x(), 1e-2);
            EXPECT_NEAR(pos[2 * v + 1], expected.y(), 1e-2);
        }
    }
}

TEST_F(AnimalEars, SpineAnglesAndWalk) {
    const EarSprite& wolf = EarSprite::ear(EarKind::Wolf, 0);
    EarPose pose;
    pose.set(0.5, 1.0, 0.1);
    // A bend from 1 or beyond is a hard step: only samples at or past it bend.
    EXPECT_DOUBLE_EQ(AnimalEarsEffect::angle(wolf, pose, 0.99), wolf.restAngle - 0.1);
    EXPECT_DOUBLE_EQ(AnimalEarsEffect::angle(wolf, pose, 1.0), wolf.restAngle - 0.6);
    EXPECT_EQ(AnimalEarsEffect::smooth(1.2, 1, 1.1), 0);
    EXPECT_EQ(AnimalEarsEffect::smooth(1.2, 1, 1.2), 1);
    EXPECT_NEAR(AnimalEarsEffect::smooth(0, 2, 1), 0.5, 1e-12);

    // The strip starts inside the head, and every sample below along 0 takes the angle of along 0.
    pose.set(0.4, -0.5, 0.1);
    std::vector<std::pair<QPointF, double>> walked;
    AnimalEarsEffect::spine(wolf, QPointF(), pose, 50,
                            [&](int, const EarSample&, QPointF at, double a) { walked.emplace_back(at, a); });
    ASSERT_EQ(walked.size(), 20u);
    const double atZero = AnimalEarsEffect::angle(wolf, pose, 0);
    EXPECT_DOUBLE_EQ(walked[0].second, atZero);
    const QPointF anchor = wolf.anchor * 50;
    EXPECT_LT(std::hypot(walked[0].first.x(), walked[0].first.y()), std::hypot(anchor.x(), anchor.y()));
}

TEST_F(AnimalEars, RegionsPerKindAndRadiusAndThePuppysTwoGaps) {
    AnimalEarsEffect::clearRooms();
    FoxEarsEffect fox;
    const auto first = fox.headRoom(30);
    for (int i = 0; i < 64; ++i) {
        fox.headRoom(1 + 0.25 * i);  // small radii keep the regions cheap
    }
    EXPECT_EQ(AnimalEarsEffect::roomCount(), 65);
    EXPECT_EQ(fox.headRoom(30), first);
    fox.headRoom(300);  // the 66th pair empties the cache first
    EXPECT_EQ(AnimalEarsEffect::roomCount(), 1);
    const auto again = fox.headRoom(30);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->crossings, first->crossings);

    PuppyEarsEffect puppy;
    const auto room = puppy.headRoom(40);
    ASSERT_EQ(room->crossings.size(), 2u);
    EXPECT_LT(room->crossings[0].second, room->crossings[1].first);
    EXPECT_FALSE(puppy.roomPoses(0).empty());
    // A flap hangs in front: it blocks inside the avatar circle too.
    QPointF flap;
    AnimalEarsEffect::spine(EarSprite::ear(EarKind::Puppy, 0), QPointF(), EarPose::rest(), 40,
                            [&](int i, const EarSample&, QPointF at, double) {
                                if (i == 8) {
                                    flap = at;
                                }
                            });
    ASSERT_LT(std::hypot(flap.x(), flap.y()), 40);
    EXPECT_TRUE(room->touches(flap, 0.5));
}

TEST_F(AnimalEars, ChatPagesBelow120DevicePixels) {
    loadPages();
    const auto small = EarPages::pageFor(0, 119.9);
    const auto large = EarPages::pageFor(0, 120);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->perUnit, 96);
    EXPECT_EQ(large->perUnit, 180);
    EXPECT_NE(small->image, large->image);

    // The strips rebind their shader only when the page changes.
    WolfEarsEffect wolf;
    for (double r : {40.0, 41.0, 200.0, 201.0, 40.0}) {
        meshes(wolf, false, r, 0.4);
    }
    EXPECT_EQ(wolf.backStrips().shaderChanges(), 3);
}

TEST_F(AnimalEars, AFailedPageStopsTheLoadWithOneLine) {
    const QStringList log = loadPages({}, {QStringLiteral("ears_card.webp")});
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Animal ears: "))) << log[0].toStdString();
    EXPECT_EQ(source_.asked.size(), 1);
    for (int page = 0; page < 2; ++page) {
        EXPECT_FALSE(EarPages::pageFor(page, 50));
        EXPECT_FALSE(EarPages::pageFor(page, 500));
    }
    EarPages::load();
    EXPECT_EQ(EarPages::loadsStarted(), 1);
}

TEST_F(AnimalEars, OnlyThePuppysChatPageMissing) {
    const QStringList log = loadPages({QStringLiteral("ears_puppy_chat.webp")});
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(EarPages::pageFor(0, 50) && EarPages::pageFor(0, 500));
    EXPECT_TRUE(EarPages::pageFor(1, 500));
    EXPECT_FALSE(EarPages::pageFor(1, 50));
}

// The pages the build ships, read through the content bundle: four pages of the sizes the art
// generator draws, and a wolf drawn from them.
TEST(ShippedEarPages, LoadAndDraw) {
    zt::cosmetics::testing::freshImages();
    EarPages::reset();
    WolfEarsEffect wolf;
    {
        testing::HeldPool held;  // the pages surely come after the paint that asks for them
        EXPECT_EQ(meshes(wolf, false, 40, 0.4), 0);
    }
    drain();
    ASSERT_TRUE(EarPages::finished());
    EXPECT_EQ(EarPages::decoded(0, true).size(), QSize(1420, 345));
    EXPECT_EQ(EarPages::decoded(0, false).size(), QSize(770, 192));
    EXPECT_EQ(EarPages::decoded(1, true).size(), QSize(340, 262));
    EXPECT_EQ(EarPages::decoded(1, false).size(), QSize(190, 146));
    EXPECT_EQ(meshes(wolf, false, 40, 0.4), 1);
    EarPages::reset();
}

TEST(EarKinds, StillTimesAndLeadInsOnlySway) {
    PuppyEarsEffect puppy;
    WolfEarsEffect wolf;
    FoxEarsEffect fox;
    BunnyEarsEffect bunny;
    const struct {
        AnimalEarsEffect* kind;
        double period;
    } kinds[] = {{&puppy, 3.1}, {&wolf, 4.6}, {&fox, 3.3}, {&bunny, 4.2}};
    for (const auto& [kind, period] : kinds) {
        // The still time, and a second into a cycle (before every kind's event), negative cycles too.
        for (double t : {kind->stillTime(), 1.0, -3 * period + 1, 7 * period + 0.2}) {
            for (int side = 0; side < 2; ++side) {
                EarPose p;
                kind->pose(side, p, t);
                SCOPED_TRACE(qPrintable(earKindName(kind->kind()) + QString::number(t)));
                EXPECT_EQ(p.narrow, 1);
                EXPECT_NEAR(p.bend, 0, 1e-12);
                EXPECT_LT(std::abs(p.turn), 0.05);
            }
        }
    }
}

TEST(EarKinds, WolfHashesPickTheSwivellingEars) {
    // Over many cycles: both ears above 0.82, the left below 0.41, the right in between.
    int seen[3] = {0, 0, 0};
    for (std::int64_t c = 0; c < 60; ++c) {
        const double h = hash01(c, 211);
        const double t = 4.6 * double(c) + 1.4 + 0.5;
        const bool left = WolfEarsEffect::swivel(0, t) != 0, right = WolfEarsEffect::swivel(1, t) != 0;
        const int which = h > 0.82 ? 2 : h < 0.41 ? 0 : 1;
        ++seen[which];
        EXPECT_EQ(left, which != 1) << c;
        EXPECT_EQ(right, which != 0) << c;
    }
    EXPECT_GT(seen[0] * seen[1] * seen[2], 0);
}

TEST(EarKinds, FoxFlattensInsteadOfTwitchingEveryFourthCycle) {
    FoxEarsEffect fox;
    for (std::int64_t c : {3, 7, -1}) {
        for (double x : {0.1, 0.3, 0.6}) {
            for (int side = 0; side < 2; ++side) {
                EarPose p;
                fox.pose(side, p, 3.3 * double(c) + 1.1 + x);
                EXPECT_EQ(p.bend, 0);
                EXPECT_LT(p.narrow, 1);
            }
        }
    }
}

TEST(EarKinds, TheBunnysFirstWobbleStartsHalfASecondIn) {
    // The tip is the root's motion 0.13 s late plus a wobble that starts 0.37 s after that.
    const auto tipMinusLateRoot = [](double x) {
        return BunnyEarsEffect::event(0, 0, x).second - BunnyEarsEffect::event(0, 0, x - 0.13).first;
    };
    EXPECT_EQ(tipMinusLateRoot(0.49), 0);
    EXPECT_NE(tipMinusLateRoot(0.52), 0);
    EXPECT_EQ(BunnyEarsEffect::event(1, 0, 0.5), (std::pair<double, double>{0, 0}));
}

}  // namespace
}  // namespace zt::cosmetics
