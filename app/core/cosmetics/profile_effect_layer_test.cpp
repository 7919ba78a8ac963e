// The profile effect layer and its painter: the fade band (clamped to half the shortest side less
// one, none for a side below 2, nothing for an empty size), the card rectangle and frame fields set
// on the scene, the scene's own layer, the faded pixels of a flat scene (half at f/2 from an edge,
// the corners multiplied, a new band at the same size); the layer filling its parent and letting input
// through, keeping its scene while effects are hidden, a new scene only for a new id, and never ticking on a
// clock scope's clock; a scene's first paint baked on the bake worker (the card plain until it arrives, a
// bake for a size no longer wanted given up, a new size or id baked again, a still picture retaken).

#include "core/cosmetics/profile_effect_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/scene_bakes.h"
#include "core/cosmetics/step_image.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/prefs/preferences.h"
#include "testing/support/paint_count.h"

namespace zt::cosmetics {
namespace {

using namespace Qt::StringLiterals;

// Fills the whole paint area: white on a dark surface, black on a light one.
class FlatScene final : public SceneArt {
public:
    explicit FlatScene(bool layer = false) : layer_(layer) {}
    bool needsLayer() const override { return layer_; }
    void paint(canvas::Canvas& c, QSizeF size, double t) override {
        seen.push_back(cardRect);
        times.push_back(t);
        c.drawRect(QRectF(QPointF(0, 0), size), canvas::Paint::fill(onDark() ? 0xFFFFFFFF : 0xFF000000));
    }
    std::vector<std::optional<QRectF>> seen;
    std::vector<double> times;

private:
    bool layer_;
};

TEST(ScenePainter, TheFadeBandAndTheFrameFields) {
    struct Case {
        double edgeFade;
        QSizeF size;
        double fade;
    };
    for (const Case& c :
         {Case{24, {340, 480}, 24}, Case{0, {340, 480}, 0}, Case{-5, {340, 480}, 0}, Case{500, {100, 60}, 29},
          Case{24, {1, 1}, 0}, Case{24, {1.9, 400}, 0}, Case{24, {2, 400}, 0}, Case{24, {44, 44}, 21}}) {
        EXPECT_EQ(ScenePainter::fadeFor(c.edgeFade, c.size), c.fade)
            << c.edgeFade << " on " << c.size.width();
    }

    FlatScene scene;
    CosmeticClock clock(7.25);
    ScenePainter painter;
    painter.scene = &scene;
    painter.clock = &clock;
    painter.edgeFade = 24;
    painter.cornerRadius = 24;
    painter.surface = canvas::Color(0xFFFFFFFF);
    painter.pixelRatio = 2;
    canvas::CallLogCanvas log;
    painter.paint(log, QSizeF(340, 480));
    ASSERT_EQ(scene.seen.size(), 1u);
    EXPECT_EQ(scene.seen[0], QRectF(24, 24, 292, 432));
    EXPECT_EQ(scene.cornerRadius, 24);
    EXPECT_EQ(scene.pixelRatio, 2);
    EXPECT_FALSE(scene.onDark());
    EXPECT_EQ(scene.times[0], scene.stillTime());  // not animating
    const auto masks = log.named(u"drawRect"_s);
    ASSERT_EQ(masks.size(), 5u);  // the scene, then the masks' four edge strips
    for (size_t i = 1; i < masks.size(); ++i) {
        EXPECT_EQ(masks[i].blendMode, canvas::BlendMode::DstIn);
    }
    EXPECT_EQ(log.count(u"saveLayer"_s), 1);
    EXPECT_EQ(painter.fadeSize(), QSizeF(340, 480));

    painter.animating = true;
    painter.edgeFade = 0;
    log.clear();
    painter.paint(log, QSizeF(340, 480));
    EXPECT_EQ(scene.seen[1], std::nullopt);
    EXPECT_EQ(scene.times[1], 7.25);
    EXPECT_EQ(log.count(u"clipRect"_s), 1);
    EXPECT_EQ(log.count(u"saveLayer"_s), 0);

    FlatScene layered(true);
    painter.scene = &layered;
    log.clear();
    painter.paint(log, QSizeF(340, 480));
    EXPECT_EQ(log.count(u"saveLayer"_s), 1);
    log.clear();
    painter.paint(log, QSizeF(0, 480));
    EXPECT_TRUE(log.calls().empty());

    ScenePainter same = painter;
    EXPECT_FALSE(same.shouldRepaint(painter));
    same.surface.reset();
    EXPECT_TRUE(same.shouldRepaint(painter));
}

TEST(ScenePainter, EdgesFadeLinearlyAndCornersMultiply) {
    FlatScene scene;
    ScenePainter painter;
    painter.scene = &scene;
    painter.edgeFade = 20;
    QImage image = canvas::testing::blank(100, 100);
    {
        canvas::RasterCanvas c(image);
        painter.paint(c, QSizeF(100, 100));
    }
    auto alphaAt = [&](int x, int y) { return qAlpha(canvas::testing::px(image, x, y)); };
    EXPECT_EQ(alphaAt(50, 50), 255);
    EXPECT_NEAR(alphaAt(10, 50), 128, 8);  // f / 2 from the left edge
    EXPECT_NEAR(alphaAt(89, 50), 128, 8);
    EXPECT_NEAR(alphaAt(50, 10), 128, 8);
    EXPECT_NEAR(alphaAt(10, 10), 64, 8);  // ½ × ½ in the corner
    EXPECT_LE(alphaAt(0, 50), 8);

    QImage one = canvas::testing::blank(1, 1);
    {
        canvas::RasterCanvas c(one);
        painter.paint(c, QSizeF(1, 1));
    }
    EXPECT_EQ(qAlpha(canvas::testing::px(one, 0, 0)), 255);  // too small to fade

    // A new band at the size faded before fades by the new band, as a fresh painter does.
    painter.edgeFade = 6;
    ScenePainter fresh;
    fresh.scene = &scene;
    fresh.edgeFade = 6;
    QImage narrowed = canvas::testing::blank(100, 100);
    QImage expected = canvas::testing::blank(100, 100);
    {
        canvas::RasterCanvas c(narrowed);
        painter.paint(c, QSizeF(100, 100));
    }
    {
        canvas::RasterCanvas c(expected);
        fresh.paint(c, QSizeF(100, 100));
    }
    EXPECT_TRUE(canvas::testing::sameBytes(narrowed, expected));
    EXPECT_EQ(qAlpha(canvas::testing::px(narrowed, 10, 50)), 255);
}

// A faded frame drawn into the image its scene keeps has the pixels of the same frame through a layer
// (a recording played back goes that way), frame after frame at another size, ratio or band.
TEST(ScenePainter, AFadedFrameHasThePixelsOfItsLayerAtEachSizeRatioAndBandInTurn) {
    struct Case {
        QSizeF size;
        double ratio;
        double fade;
    };
    std::unique_ptr<SceneArt> scene = profileEffectArtFor(u"profile.fireflies"_s);
    ASSERT_NE(scene, nullptr);
    ScenePainter painter;
    painter.scene = scene.get();
    painter.cornerRadius = 24;
    painter.surface = canvas::Color(0xFF141218);
    for (const Case& c :
         {Case{{340, 480}, 2, 24}, Case{{200, 300}, 2, 24}, Case{{200, 300}, 1, 24}, Case{{200, 300}, 1, 10},
          Case{{340, 480}, 1.5, 24}, Case{{100, 100}, 2, 20}, Case{{340, 480}, 2, 24}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " @" << c.ratio << " fade " << c.fade);
        painter.edgeFade = c.fade;
        painter.pixelRatio = c.ratio;
        const auto frame = [&](bool recorded) {
            QImage image = canvas::testing::blank(int(std::ceil(c.size.width() * c.ratio)),
                                                  int(std::ceil(c.size.height() * c.ratio)));
            image.setDevicePixelRatio(c.ratio);
            canvas::RasterCanvas target(image);
            if (recorded) {
                canvas::PictureRecorder recorder;
                painter.paintAt(recorder.beginRecording(), c.size, 4.1);
                recorder.endRecording().playback(target);
            } else {
                painter.paintAt(target, c.size, 4.1);
            }
            target.end();
            return image;
        };
        const QImage kept = frame(false);
        EXPECT_LE(canvas::testing::maxDifference(kept, frame(true)), 2);
        EXPECT_EQ(scene->faded.size, c.size);
        EXPECT_EQ(scene->faded.band, c.fade);
    }
}

class ProfileEffectLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArtItem still;
        still.id = u"profile.picture"_s;
        still.kind = CosmeticKind::profileEffect;
        still.picture = u"assets/cosmetics/art/p.webp"_s;
        still.width = 340;
        still.height = 332;
        ArtItem other = still;
        other.id = u"profile.other"_s;
        ArtItems::use({still, other});
        card.resize(340, 480);
    }
    void TearDown() override { ArtItems::use({}); }

    QWidget card;
};

TEST_F(ProfileEffectLayerTest, FillsItsParentKeepsItsSceneAndLetsInputThrough) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    CosmeticEffects effects(preferences);
    CosmeticEffectsScope scope(&card, false, &effects);
    auto* layer = new ProfileEffectLayer(u"profile.picture"_s, true, 0, 24, &card);
    card.show();
    EXPECT_EQ(layer->geometry(), card.rect());
    card.resize(300, 400);
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 300, 400));
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(card.childAt(QPoint(50, 50)), nullptr);

    SceneArt* scene = layer->scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(layer->draws());
    EXPECT_TRUE(layer->ticking().animating());
    effects.set(true);
    EXPECT_FALSE(layer->draws());
    EXPECT_FALSE(layer->ticking().animating());
    effects.set(false);
    EXPECT_EQ(layer->scene(), scene);  // the same scene object is shown again
    EXPECT_TRUE(layer->ticking().animating());

    layer->setAnimate(false);
    EXPECT_EQ(layer->scene(), scene);
    EXPECT_FALSE(layer->ticking().animating());
    layer->setEffectId(u"profile.other"_s);
    EXPECT_NE(layer->scene(), nullptr);
    EXPECT_NE(layer->scene(), scene);
    layer->setEffectId(u"profile.unknown"_s);
    EXPECT_EQ(layer->scene(), nullptr);
    EXPECT_FALSE(layer->draws());

    EXPECT_TRUE(ProfileEffectLayer::draws(u"profile.picture"_s));
    EXPECT_FALSE(ProfileEffectLayer::draws(u"profile.unknown"_s));
    EXPECT_FALSE(ProfileEffectLayer::draws(std::nullopt));
}

TEST_F(ProfileEffectLayerTest, NeverTicksOnAClockScope) {
    CosmeticClockScope clockScope(&card);
    auto* layer = new ProfileEffectLayer(u"profile.picture"_s, true, 24, 24, &card);
    card.show();
    EXPECT_TRUE(layer->ticking().animating());
    EXPECT_EQ(clockScope.shared().retains(), 0);
    EXPECT_FALSE(layer->ticking().retained());
    EXPECT_TRUE(layer->ticking().ownTickerRunning());
}

// Bakes held until the test runs and delivers them; the layer over a dark card.
class SceneBakesByHand : public ::testing::Test {
protected:
    struct Held {
        SceneBakes::Work work;
        SceneBakes::Deliver deliver;
    };

    void SetUp() override {
        SceneBakes::setExecutor([this](SceneBakes::Work work, SceneBakes::Deliver deliver) {
            held.push_back({std::move(work), std::move(deliver)});
        });
        card.resize(200, 260);
        card.setAutoFillBackground(true);
        card.setPalette(QPalette(kCard));
    }
    void TearDown() override { SceneBakes::setExecutor(nullptr); }

    ProfileEffectLayer* shown(const QString& id) {
        auto* layer = new ProfileEffectLayer(id, false, 0, 24, &card);
        card.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&card));
        return layer;
    }
    // True when nothing but the card's own colour shows.
    bool plain() {
        const QImage shot = card.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) != kCard.rgba()) {
                    return false;
                }
            }
        }
        return true;
    }

    const QColor kCard = QColor(0x2B2930);
    QWidget card;
    std::vector<Held> held;
};

TEST_F(SceneBakesByHand, TheCardShowsPlainWhileTheBakeIsOutAndTheBakedSceneOnceItArrives) {
    ProfileEffectLayer* layer = shown(u"profile.snow"_s);
    QSignalSpy baked(layer, &ProfileEffectLayer::baked);
    EXPECT_TRUE(plain());
    EXPECT_TRUE(plain());
    ASSERT_EQ(held.size(), 1u) << "one bake for one card, however often it paints";
    EXPECT_TRUE(layer->waitingForBake());
    SceneArt* before = layer->scene();

    const std::shared_ptr<SceneArt> result = held[0].work();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result.get(), before) << "a fresh instance, held by no one else, is baked";
    EXPECT_EQ(result->cardRect, std::nullopt);
    EXPECT_EQ(result->cornerRadius, 24) << "painted for the layer's values";
    EXPECT_TRUE(plain()) << "baked but not yet delivered";

    held[0].deliver(result);
    EXPECT_EQ(baked.count(), 1);
    EXPECT_EQ(layer->scene(), result.get());
    EXPECT_FALSE(layer->waitingForBake());
    EXPECT_FALSE(plain());
    EXPECT_EQ(held.size(), 1u) << "the baked scene is drawn, not baked again";
}

TEST_F(SceneBakesByHand, AMovingSceneDoesNotRepaintOnItsTicksWhileItsBakeIsOut) {
    auto* layer = new ProfileEffectLayer(u"profile.snow"_s, true, 0, 24, &card);
    PaintCount paints(layer);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    QTest::qWait(50);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_TRUE(layer->ticking().animating());
    const int waiting = paints.paints;
    QTest::qWait(150);
    EXPECT_EQ(paints.paints, waiting) << "nothing to show, so nothing repainted, however often it ticks";

    held[0].deliver(held[0].work());
    QTest::qWait(150);
    EXPECT_GT(paints.paints, waiting + 1) << "the baked scene moves";
}

TEST_F(SceneBakesByHand, ASizeNoLongerWantedIsGivenUpAndANewSizeOrIdBakesAgain) {
    ProfileEffectLayer* layer = shown(u"profile.snow"_s);
    plain();
    ASSERT_EQ(held.size(), 1u);
    held[0].deliver(held[0].work());
    ASSERT_FALSE(plain());

    card.resize(180, 240);
    EXPECT_TRUE(plain()) << "plain again until the new size is baked";
    card.resize(160, 220);
    plain();
    ASSERT_EQ(held.size(), 3u);
    // The newest arrives first; the one it overtook is given up before it bakes and changes nothing.
    const std::shared_ptr<SceneArt> newest = held[2].work();
    held[2].deliver(newest);
    EXPECT_EQ(held[1].work(), nullptr);
    held[1].deliver(nullptr);
    EXPECT_EQ(layer->scene(), newest.get());
    EXPECT_FALSE(plain());

    // Back at the baked size before a bake for another arrived: that bake is given up.
    card.resize(150, 200);
    plain();
    ASSERT_EQ(held.size(), 4u);
    card.resize(160, 220);
    EXPECT_FALSE(plain());
    EXPECT_FALSE(layer->waitingForBake());
    EXPECT_EQ(held[3].work(), nullptr);

    // A bake of an id since replaced is not drawn; the new id is baked.
    card.resize(150, 200);
    plain();
    ASSERT_EQ(held.size(), 5u);
    layer->setEffectId(u"profile.rain"_s);
    held[4].deliver(held[4].work());
    EXPECT_NE(layer->scene(), newest.get());
    EXPECT_TRUE(plain());
    ASSERT_EQ(held.size(), 6u);
    const std::shared_ptr<SceneArt> rain = held[5].work();
    held[5].deliver(rain);
    EXPECT_EQ(layer->scene(), rain.get());
    EXPECT_FALSE(plain());
}

TEST_F(SceneBakesByHand, AStillPictureOfTheSceneIsTakenAgainWhenTheBakeArrives) {
    auto* box = new QWidget;
    box->setFixedSize(72, 60);
    new ProfileEffectLayer(u"profile.snow"_s, false, 0, 10, box);
    StillSnapshotView view(box, box->size());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.grab();
    ASSERT_TRUE(view.snapshot().hasSnapshot());
    ASSERT_EQ(held.size(), 1u);
    held[0].deliver(held[0].work());
    EXPECT_FALSE(view.snapshot().hasSnapshot()) << "the plain picture is dropped";
}

// A picture scene's pictures are the UI thread's: it paints there at once, as before.
TEST_F(ProfileEffectLayerTest, APictureSceneIsNotBaked) {
    std::vector<int> sent;
    SceneBakes::setExecutor([&](SceneBakes::Work, SceneBakes::Deliver) { sent.push_back(1); });
    auto* layer = new ProfileEffectLayer(u"profile.picture"_s, false, 0, 24, &card);
    card.show();
    card.grab();
    SceneBakes::setExecutor(nullptr);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(layer->waitingForBake());
}

}  // namespace
}  // namespace zt::cosmetics
