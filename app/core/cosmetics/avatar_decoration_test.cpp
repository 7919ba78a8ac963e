// The avatar decoration view: the child alone (no overlay, no ticking) without painters; the two
// pass overlays round the avatar's box, stacked under and over it, letting clicks through to what
// lies under them; hiding effects keeps the border and keys its still pictures "+null"; what makes
// the view resolve its painters again (ids and radius, not `animate`); the still passes replayed
// from the still cache under two keys; the glitch never still-cached and its box over the picture;
// the row entry keyed by the avatar's box, not the row's place; animating, the avatar with what is
// inside it is shown from one picture, so the passes' ticks repaint none of its pieces.

#include "core/cosmetics/avatar_decoration.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>

#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/decoration_pass.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/prefs/preferences.h"

namespace zt::cosmetics {
namespace {

using namespace Qt::StringLiterals;

// A ring that counts its passes.
class CountingRing final : public AvatarArt {
public:
    void paintBack(canvas::Canvas&, QPointF, double, double) override { ++backs; }
    void paintFront(canvas::Canvas& c, QPointF centre, double r, double t) override {
        ++fronts;
        times.push_back(t);
        c.drawCircle(centre, r + 2, canvas::Paint::stroke(3, 0xFF3070F0));
    }
    double stillTime() const override { return 0.35; }
    int backs = 0;
    int fronts = 0;
    std::vector<double> times;
};

class AvatarDecorationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharedAvatarArts::clear();
        StillDecorations::clear();
        parent.resize(300, 300);
    }
    void TearDown() override {
        SharedAvatarArts::clear();
        StillDecorations::clear();
    }

    // A ring known to the pair cache under "border.ring" (with and without the glitch) at `radius`.
    std::shared_ptr<CountingRing> wearRing(double radius, std::optional<QString> effect = std::nullopt,
                                           std::shared_ptr<AvatarArt> effectArt = nullptr) {
        auto ring = std::make_shared<CountingRing>();
        SharedAvatarArts::use(u"border.ring"_s, effect, radius, {ring, std::move(effectArt)});
        return ring;
    }

    QWidget* avatar() {
        auto* child = new QWidget;
        child->setFixedSize(48, 48);
        return child;
    }

    QWidget parent;
};

TEST_F(AvatarDecorationTest, WithoutPaintersOnlyTheChildIsThere) {
    for (auto ids : {std::pair<std::optional<QString>, std::optional<QString>>{std::nullopt, std::nullopt},
                     {u"border.unknown"_s, u"avatar.unknown"_s}}) {
        auto* view = new AvatarDecoration(avatar(), 24, ids.first, ids.second, true, true, &parent);
        parent.show();
        EXPECT_FALSE(view->hasArt());
        EXPECT_EQ(view->backPass(), nullptr);
        EXPECT_EQ(view->frontPass(), nullptr);
        EXPECT_EQ(view->glitchBox(), nullptr);
        EXPECT_FALSE(view->ticking().animating());
        EXPECT_FALSE(view->ticking().ownTickerRunning());
        EXPECT_FALSE(view->ticking().counted());
        EXPECT_EQ(view->child()->parentWidget(), view);
        delete view;
    }
    EXPECT_FALSE(AvatarDecoration::drawsBorder(u"border.unknown"_s));
    EXPECT_FALSE(AvatarDecoration::drawsEffect(std::nullopt));
    EXPECT_TRUE(AvatarDecoration::drawsEffect(u"avatar.glitch"_s));
}

TEST_F(AvatarDecorationTest, OverlaysCoverTheReachAndLetClicksThrough) {
    wearRing(24);
    auto* under = new QWidget(&parent);  // what lies beside the avatar
    under->setGeometry(0, 0, 300, 300);
    auto* view = new AvatarDecoration(avatar(), 24, u"border.ring"_s, std::nullopt, false, false, &parent);
    view->setGeometry(100, 100, 48, 48);
    parent.show();
    QApplication::processEvents();
    ASSERT_NE(view->backPass(), nullptr);
    ASSERT_NE(view->frontPass(), nullptr);
    const int g = view->overlayGrowth();
    EXPECT_EQ(g, 24);  // ceil(0.75 × 24 + 6)
    EXPECT_EQ(view->frontPass()->geometry(), QRect(100 - g, 100 - g, 48 + 2 * g, 48 + 2 * g));
    EXPECT_EQ(view->backPass()->geometry(), view->frontPass()->geometry());
    const QObjectList& order = parent.children();
    EXPECT_LT(order.indexOf(view->backPass()), order.indexOf(view));
    EXPECT_GT(order.indexOf(view->frontPass()), order.indexOf(view));

    // Beyond the box the overlays are not there for input; inside it the avatar is.
    EXPECT_EQ(parent.childAt(QPoint(90, 90)), under);
    EXPECT_EQ(parent.childAt(QPoint(120, 120)), view->child());

    view->move(50, 60);
    EXPECT_EQ(view->frontPass()->pos(), QPoint(50 - g, 60 - g));
    view->hide();
    EXPECT_FALSE(view->frontPass()->isVisible());
    EXPECT_FALSE(view->backPass()->isVisible());
    view->show();
    EXPECT_TRUE(view->frontPass()->isVisible());
}

TEST_F(AvatarDecorationTest, HiddenEffectsKeepTheBorderAndResolveAgainWhenShown) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    CosmeticEffects effects(preferences);
    effects.set(true);
    CosmeticEffectsScope scope(&parent, false, &effects);
    auto ring = wearRing(24);
    auto glitchRing = std::make_shared<CountingRing>();
    SharedAvatarArts::use(u"border.ring"_s, u"avatar.glitch"_s, 24,
                          {glitchRing, avatarEffectArtFor(u"avatar.glitch"_s)});

    auto* view =
        new AvatarDecoration(avatar(), 24, u"border.ring"_s, u"avatar.glitch"_s, false, true, &parent);
    EXPECT_EQ(view->shown(), false);
    EXPECT_EQ(view->border(), ring.get());
    EXPECT_EQ(view->effect(), nullptr);
    EXPECT_EQ(view->stillKey(), u"border.ring+null"_s);
    EXPECT_EQ(view->glitchBox(), nullptr);

    effects.set(false);
    EXPECT_EQ(view->shown(), true);
    EXPECT_EQ(view->border(), glitchRing.get());
    EXPECT_TRUE(view->glitch());
    EXPECT_EQ(view->stillKey(), std::nullopt);  // the glitch is never replayed from a still picture
    EXPECT_NE(view->glitchBox(), nullptr);
}

TEST_F(AvatarDecorationTest, OnlyIdsAndTheRadiusResolveThePairAgain) {
    wearRing(24);
    wearRing(30);
    auto* view = new AvatarDecoration(avatar(), 24, u"border.ring"_s, std::nullopt, false, false, &parent);
    SharedAvatarArts::of(u"border.other"_s, std::nullopt, 24);  // now the most recent key
    const AvatarArt* before = view->border();

    view->set(24, u"border.ring"_s, std::nullopt, true, true);
    EXPECT_EQ(SharedAvatarArts::keys().last(), u"border.other|null|24.0"_s);
    EXPECT_EQ(view->border(), before);

    view->set(30, u"border.ring"_s, std::nullopt, true, true);
    EXPECT_EQ(SharedAvatarArts::keys().last(), u"border.ring|null|30.0"_s);
    EXPECT_NE(view->border(), before);
}

TEST_F(AvatarDecorationTest, StillPassesComeFromTheStillCacheUnderTwoKeys) {
    auto ring = wearRing(24);
    auto* view = new AvatarDecoration(avatar(), 24, u"border.ring"_s, std::nullopt, false, true, &parent);
    view->setGeometry(100, 100, 48, 48);
    parent.show();
    EXPECT_FALSE(view->animating());
    EXPECT_EQ(view->stillKey(), u"border.ring+null"_s);
    view->frontPass()->grab();
    view->backPass()->grab();
    view->frontPass()->grab();
    const QStringList keys = StillDecorations::keys();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_TRUE(keys[0].startsWith(u"border.ring+null|back|24.0|"_s));
    EXPECT_TRUE(
        keys[1].startsWith(u"border.ring+null|front|24.0|"_s));  // the front, drawn again, is the newest
    EXPECT_EQ(ring->fronts, 1);                                  // the second front paint was an image
    EXPECT_EQ(ring->times, std::vector<double>{0.35});

    // Not a still picture: the pass is drawn at once, at the art's still time.
    view->set(24, u"border.ring"_s, std::nullopt, false, false);
    EXPECT_EQ(view->stillKey(), std::nullopt);
    view->frontPass()->grab();
    EXPECT_EQ(ring->fronts, 2);
}

TEST_F(AvatarDecorationTest, TheGlitchBoxSitsOverThePictureUnderTheFrontPass) {
    auto* view = new AvatarDecoration(avatar(), 24, std::nullopt, u"avatar.glitch"_s, false, true, &parent);
    view->setGeometry(100, 100, 48, 48);
    parent.show();
    QApplication::processEvents();
    GlitchBox* box = view->glitchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->child(), view->child());
    EXPECT_EQ(box->geometry(), QRect(88, 88, 72, 72));
    const QObjectList& order = parent.children();
    EXPECT_GT(order.indexOf(box), order.indexOf(view));
    EXPECT_LT(order.indexOf(box), order.indexOf(view->frontPass()));
    EXPECT_EQ(parent.childAt(QPoint(92, 92)), nullptr);  // the box takes no input
    EXPECT_EQ(view->stillKey(), std::nullopt);
    EXPECT_FALSE(view->pictureCached());
}

// A red avatar picture that counts its own paints.
class RedPicture final : public QWidget {
public:
    RedPicture() { setFixedSize(48, 48); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::red);
    }
};

TEST_F(AvatarDecorationTest, WhileAListScrollsTheWholeDecorationIsOneHeldImage) {
    CosmeticClockScope scope(&parent);
    wearRing(24);
    auto* picture = new RedPicture;
    auto* view = new AvatarDecoration(picture, 24, u"border.ring"_s, std::nullopt, true, false, &parent);
    view->setGeometry(100, 100, 48, 48);
    parent.show();
    QApplication::processEvents();
    ASSERT_TRUE(view->animating());
    EXPECT_FALSE(view->held());
    EXPECT_TRUE(view->pictureCached());
    EXPECT_EQ(view->stillKey(), std::nullopt);  // animating: no still pictures

    scope.scrolled(12);
    ASSERT_TRUE(view->held());
    EXPECT_FALSE(view->pictureCached());
    const int g = view->overlayGrowth();
    const QImage front = view->frontPass()->grab().toImage();
    EXPECT_EQ(front.pixel(g + 24, g + 24), QColor(Qt::red).rgba());  // the picture is in the held image
    EXPECT_EQ(qBlue(front.pixel(g + 24, g + 24 + 26)), 0xF0);        // and so is the ring
    const int paints = picture->paints;
    picture->grab();
    EXPECT_EQ(picture->paints, paints);  // held, the picture does not paint itself
    const QImage back = view->backPass()->grab().toImage();
    EXPECT_EQ(qAlpha(back.pixel(g + 24, g + 24 + 26)), 0);
}

TEST_F(AvatarDecorationTest, WhileItAnimatesWhatIsInsideTheAvatarIsShownFromItsPicture) {
    CosmeticClockScope scope(&parent);
    wearRing(24);
    // An avatar whose photo is a widget inside it, as the app's avatars are.
    auto* face = new QWidget;
    face->setFixedSize(48, 48);
    auto* photo = new RedPicture;
    photo->setParent(face);
    auto* view = new AvatarDecoration(face, 24, u"border.ring"_s, std::nullopt, true, false, &parent);
    view->setGeometry(100, 100, 48, 48);
    parent.show();
    QApplication::processEvents();
    ASSERT_TRUE(view->pictureCached());
    const auto step = [&](double t) {
        scope.shared().clock().setSeconds(t);
        view->frontPass()->repaint();
    };
    step(0.1);  // the first tick takes the picture
    const int paints = photo->paints;
    for (int i = 2; i < 6; ++i) {
        step(0.1 * i);
    }
    EXPECT_EQ(photo->paints, paints) << "the passes repaint over the picture, not over the photo";
    const QImage shown = parent.grab().toImage();
    EXPECT_EQ(shown.pixel(124, 124), QColor(Qt::red).rgba()) << "the photo still shows";

    // A photo added later is part of the picture too.
    auto* later = new RedPicture;
    later->setParent(photo);
    later->show();
    step(0.7);
    const int laterPaints = later->paints;
    step(0.8);
    step(0.9);
    EXPECT_EQ(later->paints, laterPaints);
}

TEST_F(AvatarDecorationTest, RowsAreKeyedByTheAvatarBoxNotTheRowPlace) {
    auto ring = wearRing(24);
    QImage row(400, 200, QImage::Format_ARGB32_Premultiplied);
    row.fill(0);
    AvatarDecoration::RowDecoration d;
    d.radius = 24;
    d.borderId = u"border.ring"_s;
    int avatars = 0;
    {
        QPainter painter(&row);
        for (double top : {10.0, 73.5, 140.0}) {
            AvatarDecoration::paintInRow(painter, QRectF(30, top, 48, 48), d, [&](QPainter& p) {
                ++avatars;
                p.fillRect(QRectF(0, 0, 48, 48), Qt::gray);  // the avatar, box-local
            });
        }
    }
    EXPECT_EQ(avatars, 3);
    EXPECT_EQ(StillDecorations::count(), 2);  // one front and one back image for every row
    EXPECT_EQ(ring->fronts, 1);
    EXPECT_EQ(qAlpha(row.pixel(30 + 24, 73 + 24 + 26)), 255);  // the ring of the middle row, below its avatar

    // The glitch in a row: never from a still picture, and the avatar redrawn with the split.
    StillDecorations::clear();
    d.borderId.reset();
    d.effectId = u"avatar.glitch"_s;
    QImage glitched(100, 100, QImage::Format_ARGB32_Premultiplied);
    glitched.fill(0);
    {
        QPainter painter(&glitched);
        AvatarDecoration::paintInRow(painter, QRectF(26, 26, 48, 48), d, [](QPainter& p) {
            p.fillRect(QRectF(0, 0, 48, 48), QColor(0x40, 0x40, 0x40));
        });
    }
    EXPECT_EQ(StillDecorations::count(), 0);
    // Left of the box, away from the rings, only the red copy reaches (0.095 r to the left).
    const QRgb left = glitched.pixel(25, 28);
    EXPECT_GT(qRed(left), 0);
    EXPECT_EQ(qGreen(left), 0);
    // Hidden effects: the avatar alone.
    d.effectsShown = false;
    QImage plain(100, 100, QImage::Format_ARGB32_Premultiplied);
    plain.fill(0);
    {
        QPainter painter(&plain);
        AvatarDecoration::paintInRow(painter, QRectF(26, 26, 48, 48), d, [](QPainter& p) {
            p.fillRect(QRectF(0, 0, 48, 48), QColor(0x40, 0x40, 0x40));
        });
    }
    EXPECT_EQ(qAlpha(plain.pixel(25, 28)), 0);
    EXPECT_EQ(plain.pixel(50, 50), QColor(0x40, 0x40, 0x40).rgba());
}

}  // namespace
}  // namespace zt::cosmetics
