// The profile effect layer and its painter: the fade band (clamped to half the shortest side less
// one, none for a side below 2, nothing for an empty size), the card rectangle and frame fields set
// on the scene, the scene's own layer, the faded pixels of a flat scene (half at f/2 from an edge,
// the corners multiplied, a new band at the same size); the layer filling its parent and letting input through, keeping its
// scene while effects are hidden, a new scene only for a new id, and never ticking on a clock
// scope's clock.

#include "core/cosmetics/profile_effect_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/prefs/preferences.h"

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

}  // namespace
}  // namespace zt::cosmetics
