// The card frame view and its thumbnail: the card grown by the 10 px overhang with the content at
// (10, 10), the passes over the whole of it and transparent to taps; the frame made once per id text
// and kept through changes of the rest; a frame that may not move drawn at its still time with no
// clock attached (animate off, motion off); a clock scope's time while it moves; and the sample's
// radius, scale and plain card; frames that bake on a worker shown plain until their bake arrives
// (through an executor the test runs by hand), a bake per card and the newest bake winning, and a
// moving baked frame drawing its own fronts ahead from the step after its bake arrived.

#include "core/cosmetics/card_frame_decoration.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>

#include "core/cosmetics/card_ahead.h"
#include "core/cosmetics/card_bakes.h"
#include "core/cosmetics/card_frame_sample.h"
#include "core/cosmetics/card_test_support.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/step_image.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/prefs/preferences.h"
#include "testing/support/paint_count.h"

namespace zt::cosmetics {
namespace {

using testing::SpyCard;

// Counts the presses that reach it.
class Pad : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

class CardFrames : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* id : {"card.spy", "card.other"}) {
            debugCardArts().insert(QString::fromLatin1(id), [this] {
                ++made;
                auto spy = std::make_shared<SpyCard>();
                spy->still = 1.25;
                spies.push_back(spy);
                return spy;
            });
        }
    }
    void TearDown() override { debugCardArts().clear(); }

    // A 150 × 180 card in a window.
    CardFrameDecoration* framed(QWidget& window, const QString& id, bool animate,
                                QWidget** content = nullptr) {
        auto* child = new Pad();
        child->setFixedSize(150, 180);
        if (content != nullptr) {
            *content = child;
        }
        auto* decoration =
            new CardFrameDecoration(child, id, QColor(0xF4F1EA), 24, CardBox{QColor(0xFFFFFF), 24, {}},
                                    std::make_shared<const std::vector<QRectF>>(), animate);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(decoration);
        return decoration;
    }

    int made = 0;
    std::vector<std::shared_ptr<SpyCard>> spies;
};

TEST_F(CardFrames, TheViewIsTheCardGrownByTheOverhangAndLetsTapsThrough) {
    Pad window;
    QWidget* content = nullptr;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.spy"), false, &content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(decoration->size(), QSize(170, 200));
    EXPECT_EQ(content->geometry(), QRect(10, 10, 150, 180));
    EXPECT_EQ(decoration->cardRect(), QRectF(10, 10, 150, 180));
    for (bool front : {false, true}) {
        EXPECT_EQ(decoration->pass(front)->geometry(), QRect(0, 0, 170, 200));
        EXPECT_TRUE(decoration->pass(front)->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    const QObjectList order = decoration->children();
    EXPECT_LT(order.indexOf(decoration->pass(false)), order.indexOf(content));
    EXPECT_GT(order.indexOf(decoration->pass(true)), order.indexOf(content));

    auto* pad = static_cast<Pad*>(content);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      QPoint(85, 100));  // on the card, under the front pass
    EXPECT_EQ(pad->presses, 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(4, 100));  // in the overhang
    EXPECT_EQ(window.presses, 1);
    EXPECT_EQ(pad->presses, 1);
}

TEST_F(CardFrames, TheFrameIsMadeOnceAndReplacedOnlyByAnotherIdText) {
    QWidget window;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.spy"), false);
    EXPECT_EQ(made, 0);  // not before it shows
    window.show();
    ASSERT_EQ(made, 1);
    CardArt* first = decoration->art();
    ASSERT_NE(first, nullptr);

    const KeepClear badge =
        std::make_shared<const std::vector<QRectF>>(std::vector<QRectF>{QRectF(60, -20, 30, 30)});
    decoration->setKeepClear(badge);
    decoration->setSurface(QColor(0x1C1B1F));
    decoration->setRadius(12);
    decoration->setAnimate(true);
    decoration->setFrameId(QStringLiteral("card.spy"));
    EXPECT_EQ(decoration->art(), first);
    EXPECT_EQ(made, 1);
    for (bool front : {false, true}) {
        EXPECT_EQ(decoration->painter(front).keepClear, badge);
        EXPECT_EQ(decoration->painter(front).radius, 12);
        EXPECT_EQ(decoration->painter(front).front, front);
    }
    decoration->grab();
    ASSERT_FALSE(spies[0]->shapes.empty());
    EXPECT_EQ(spies[0]->shapes.back().keepClearList(), badge);
    EXPECT_TRUE(spies[0]->shapes.back().isDark());

    decoration->setFrameId(QStringLiteral("card.other"));
    EXPECT_EQ(made, 2);
    EXPECT_NE(decoration->art(), first);
    decoration->setFrameId(QStringLiteral("card.none"));
    EXPECT_EQ(decoration->art(), nullptr);
    EXPECT_FALSE(decoration->animating());
    EXPECT_FALSE(decoration->ticking().ownTickerRunning());
    // The card box stays.
    const QImage shot = decoration->grab().toImage();
    EXPECT_EQ(shot.pixelColor(85, 100), QColor(0xFFFFFF));
}

TEST_F(CardFrames, AFrameThatMayNotMoveIsDrawnAtItsStillTimeWithoutAClock) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    CosmeticMotion motion(preferences);
    for (const bool motionOn : {false, true}) {
        for (const bool animate : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "motion " << motionOn << " animate " << animate);
            motion.set(motionOn);
            QWidget window;
            new CosmeticMotionScope(&window, &motion, nullptr);
            auto* root = new QWidget(&window);
            async::FakeClock clock;
            new CosmeticClockScope(root, 30, clock);
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(root);
            QWidget* content = nullptr;
            CardFrameDecoration* decoration = framed(*root, QStringLiteral("card.spy"), animate, &content);
            window.show();
            const bool moves = motionOn && animate;
            EXPECT_EQ(decoration->animating(), moves);
            EXPECT_EQ(decoration->ticking().retained(), moves);
            EXPECT_FALSE(decoration->ticking().ownTickerRunning());
            EXPECT_EQ(decoration->painter(true).animating, moves);
            spies.back()->times.clear();
            decoration->grab();
            ASSERT_FALSE(spies.back()->times.empty());
            if (!moves) {
                EXPECT_EQ(spies.back()->times.back(), 1.25);
            } else {
                EXPECT_EQ(spies.back()->times.back(), decoration->ticking().clock().value());
            }
            EXPECT_GE(spies.back()->backs, 1);
        }
    }
}

TEST_F(CardFrames, TurningMotionOffWhileShownGoesBackToTheStillTime) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    CosmeticMotion motion(preferences);
    motion.set(true);
    QWidget window;
    new CosmeticMotionScope(&window, &motion, nullptr);
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.spy"), true);
    window.show();
    ASSERT_TRUE(decoration->painter(true).animating);
    motion.set(false);
    EXPECT_FALSE(decoration->painter(true).animating);
    EXPECT_FALSE(decoration->painter(false).animating);
    decoration->grab();
    EXPECT_EQ(spies.back()->times.back(), 1.25);
}

TEST_F(CardFrames, WithoutAFrameOnlyTheBoxAndTheContentShow) {
    QWidget window;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.unknown"), true);
    window.show();
    EXPECT_EQ(decoration->art(), nullptr);
    EXPECT_FALSE(decoration->animating());
    EXPECT_EQ(decoration->painter(true).art, nullptr);
}

// What stands over a card that does not move (an animated border on it) repaints a small rectangle
// on every step: the frame and the box are then served from their stills, drawn again only when the
// card changes, and what a partial repaint leaves is what a whole one draws.
TEST_F(CardFrames, AStillFrameIsDrawnOnceAndAPartialRepaintLeavesWhatAWholeOneDraws) {
    QWidget window;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.spy"), false);
    decoration->setCard(CardBox{QColor(0xFFFFFF), 24, {BoxShadow{QColor(0, 0, 0, 51), QPointF(0, 4), 8, 0}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage whole = decoration->grab().toImage();
    ASSERT_FALSE(spies.empty());
    const int backs = spies.back()->backs;
    const size_t fronts = spies.back()->times.size();
    ASSERT_GE(backs, 1);

    const QRect part(40, 60, 50, 50);
    QImage stepped = whole.copy();
    decoration->render(&stepped, part.topLeft(), QRegion(part));
    EXPECT_EQ(spies.back()->backs, backs) << "the back pass is served from its still";
    EXPECT_EQ(spies.back()->times.size(), fronts) << "so is the front pass";
    EXPECT_EQ(stepped, whole);
    EXPECT_EQ(decoration->grab().toImage(), whole) << "a whole repaint from the stills draws the same";

    decoration->setKeepClear(
        std::make_shared<const std::vector<QRectF>>(std::vector<QRectF>{{20, 20, 10, 10}}));
    decoration->grab();
    EXPECT_GT(spies.back()->backs, backs) << "a new configuration draws the frame again";
    decoration->setCard(CardBox{QColor(0x202020), 24, {}});
    EXPECT_NE(decoration->grab().toImage().pixel(85, 100), whole.pixel(85, 100)) << "a new box shows";
}

TEST(CardFrameSample, ScalesTheMiniatureCardToFitItsBox) {
    EXPECT_NEAR(CardFrameSample::cornerRadius(1), 10.588235294117647, 1e-12);
    EXPECT_EQ(CardFrameSample::cornerRadius(0), 0);
    EXPECT_DOUBLE_EQ(CardFrameSample::fitScale(QSizeF(44, 44)), 0.22);
    EXPECT_DOUBLE_EQ(CardFrameSample::fitScale(QSizeF(72, 64)), 0.32);
    EXPECT_DOUBLE_EQ(CardFrameSample::fitScale(QSizeF(170, 200)), 1);
}

// The widget's own painting on a transparent image (no window background).
QImage shotOf(QWidget& widget) {
    QImage image = canvas::testing::blank(widget.width(), widget.height());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(CardFrames, TheSampleFramesItsCardAtTheStillTimeWithNothingKeptClear) {
    CardFrameSample sample(QStringLiteral("card.spy"), false);
    sample.resize(72, 64);
    sample.show();
    const QImage shot = shotOf(sample);
    ASSERT_EQ(made, 1);
    ASSERT_FALSE(spies[0]->times.empty());
    EXPECT_EQ(spies[0]->times.back(), 1.25);
    const CardShape& shape = spies[0]->shapes.back();
    EXPECT_EQ(shape.size(), QSizeF(150, 180));
    EXPECT_TRUE(shape.keepClear().empty());
    EXPECT_NEAR(shape.radius(), CardFrameSample::cornerRadius(zt(&sample).radiusScale), 1e-9);
    // Centred: 170 × 200 at 0.32 is 54.4 wide, so the sides stay empty.
    EXPECT_EQ(qAlpha(shot.pixel(3, 32)), 0);
    EXPECT_NE(qAlpha(shot.pixel(36, 32)), 0);
    // The header shows above the card's plain body (card (75, 20) and (75, 150)).
    EXPECT_NE(shot.pixel(36, 9), shot.pixel(36, 51));
    EXPECT_EQ(QColor(shot.pixel(36, 51)), ThemeScope::of(&sample)->scheme.surface);

    CardFrameSample plain(QStringLiteral("card.unknown"), false);
    plain.resize(72, 64);
    const QImage card = shotOf(plain);
    EXPECT_EQ(plain.decoration()->art(), nullptr);
    EXPECT_NE(qAlpha(card.pixel(36, 32)), 0);  // the plain card with its box
}

// A frame that bakes on a worker: it lays itself out once per card size (counted), marks the
// overhang's top-left corner green in its front pass and its bottom-right corner blue in its back
// pass (whose paints are counted).
class BakingCard final : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override {
        layOut(shape);
        ++backPaints;
        canvas.drawRect(QRectF(shape.size().width() + 6, shape.size().height() + 6, 4, 4),
                        canvas::Paint::fill(0xFF0000FFu));
    }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double) override {
        layOut(shape);
        canvas.drawRect(QRectF(-10, -10, 4, 4), canvas::Paint::fill(0xFF00FF00u));
    }

    int layouts = 0;
    std::atomic<int> backPaints = 0;
    std::optional<QSizeF> laidOutFor;

private:
    void layOut(const CardShape& shape) {
        if (laidOutFor != shape.size()) {
            laidOutFor = shape.size();
            ++layouts;
        }
    }
};

// Bakes held until the test runs and delivers them.
class CardBakesByHand : public CardFrames {
protected:
    struct Held {
        CardBakes::Work work;
        CardBakes::Deliver deliver;
    };

    void SetUp() override {
        CardFrames::SetUp();
        debugCardArts().insert(QStringLiteral("card.baking"), [this] {
            auto art = std::make_shared<BakingCard>();
            baking.push_back(art);
            return art;
        });
        CardBakes::setExecutor([this](CardBakes::Work work, CardBakes::Deliver deliver) {
            held.push_back({std::move(work), std::move(deliver)});
        });
    }
    void TearDown() override {
        CardBakes::setExecutor(nullptr);
        CardFrames::TearDown();
    }

    static bool green(const QImage& shot) { return shot.pixel(1, 1) == 0xFF00FF00u; }

    // A window whose cosmetics move, on a clock the test steps.
    struct MovingWindow {
        MovingWindow() : preferences(dir.filePath(QStringLiteral("prefs.json"))), motion(preferences) {
            motion.set(true);
            new CosmeticMotionScope(&window, &motion, nullptr);
            root = new QWidget(&window);
            scope = new CosmeticClockScope(root, 30, fake);
            (new QVBoxLayout(&window))->addWidget(root);
        }
        CosmeticClock& clock() { return scope->shared().clock(); }

        QTemporaryDir dir;
        prefs::Preferences preferences;
        CosmeticMotion motion;
        QWidget window;
        QWidget* root = nullptr;
        async::FakeClock fake;
        CosmeticClockScope* scope = nullptr;
    };

    std::vector<std::shared_ptr<BakingCard>> baking;
    std::vector<Held> held;
};

TEST_F(CardBakesByHand, TheCardShowsPlainUntilItsBakeArrivesAndThenTheBakedFrame) {
    QWidget window;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.baking"), false);
    QSignalSpy baked(decoration, &CardFrameDecoration::baked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_FALSE(green(shotOf(*decoration)));
    EXPECT_FALSE(green(shotOf(*decoration)));
    ASSERT_EQ(held.size(), 1u) << "one bake for one card, however often it paints";
    EXPECT_TRUE(decoration->waitingForBake());
    ASSERT_EQ(baking.size(), 2u);  // the view's frame and the fresh one sent to be baked
    EXPECT_EQ(baking[0]->layouts + baking[1]->layouts, 0) << "nothing laid out on the UI thread";

    const std::shared_ptr<CardArt> result = held[0].work();
    EXPECT_EQ(result, baking[1]);
    EXPECT_EQ(baking[1]->laidOutFor, QSizeF(150, 180));
    EXPECT_FALSE(green(shotOf(*decoration))) << "baked but not yet delivered";

    held[0].deliver(result);
    EXPECT_EQ(baked.count(), 1);
    EXPECT_EQ(decoration->art(), baking[1].get());
    EXPECT_FALSE(decoration->waitingForBake());
    EXPECT_TRUE(green(shotOf(*decoration)));
    EXPECT_EQ(baking[1]->layouts, 1) << "the baked frame is drawn, not laid out again";
    EXPECT_EQ(held.size(), 1u);
}

// The bake paints the back pass the card then keeps: once the frame shows it is not painted again on
// the UI thread, until a picture that arrives may change it.
TEST_F(CardBakesByHand, TheBackPassPaintedInTheBakeIsTheStillTheCardKeeps) {
    QWidget window;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.baking"), false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shotOf(*decoration);
    ASSERT_EQ(held.size(), 1u);
    const std::shared_ptr<CardArt> result = held[0].work();
    auto* baked = static_cast<BakingCard*>(result.get());
    EXPECT_EQ(baked->backPaints, 1);
    held[0].deliver(result);

    const auto blue = [](const QImage& shot) {
        return shot.pixel(shot.width() - 2, shot.height() - 2) == 0xFF0000FFu;
    };
    EXPECT_TRUE(blue(shotOf(*decoration)));
    EXPECT_TRUE(blue(shotOf(*decoration)));
    EXPECT_EQ(baked->backPaints, 1) << "the bake's back pass is the still";

    Q_EMIT ShaderImages::instance().ready();
    EXPECT_TRUE(blue(shotOf(*decoration)));
    EXPECT_EQ(baked->backPaints, 2) << "a picture arrived: painted again";
}

TEST_F(CardBakesByHand, ANewCardSizeBakesAgainAndOnlyTheNewestBakeIsKept) {
    QWidget window;
    CardFrameDecoration* decoration = framed(window, QStringLiteral("card.baking"), false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shotOf(*decoration);
    ASSERT_EQ(held.size(), 1u);
    held[0].deliver(held[0].work());
    ASSERT_TRUE(green(shotOf(*decoration)));

    decoration->resize(190, 200);
    EXPECT_FALSE(green(shotOf(*decoration))) << "plain again until the new card is baked";
    decoration->resize(200, 210);
    shotOf(*decoration);
    ASSERT_EQ(held.size(), 3u);

    // The newest arrives first; the one it overtook is given up before it bakes and changes nothing.
    const std::shared_ptr<CardArt> newest = held[2].work();
    held[2].deliver(newest);
    EXPECT_EQ(held[1].work(), nullptr);
    held[1].deliver(nullptr);
    EXPECT_EQ(decoration->art(), newest.get());
    EXPECT_EQ(static_cast<BakingCard*>(newest.get())->laidOutFor, QSizeF(180, 190));
    EXPECT_TRUE(green(shotOf(*decoration)));

    // A bake of an id since replaced is not drawn.
    decoration->resize(170, 200);
    shotOf(*decoration);
    ASSERT_EQ(held.size(), 4u);
    decoration->setFrameId(QStringLiteral("card.spy"));
    held[3].deliver(held[3].work());
    EXPECT_EQ(decoration->art(), spies.back().get());
}

TEST_F(CardBakesByHand, AfterALateStepTheBakedFrameShowsAtTheStepItsFirstFrontWasDrawnFor) {
    MovingWindow moving;
    QWidget& window = moving.window;
    CardFrameDecoration* decoration = framed(*moving.root, QStringLiteral("card.baking"), true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CosmeticClock& clock = moving.clock();
    double t = 1;
    clock.setSeconds(t);
    shotOf(*decoration);
    ASSERT_EQ(held.size(), 1u);
    // A late step (two at once): the clock guesses its next one two steps on.
    t += 2.0 / 30;
    clock.setSeconds(t);
    QCoreApplication::processEvents();
    const std::shared_ptr<CardArt> result = held[0].work();
    held[0].deliver(result);
    ASSERT_TRUE(decoration->waitingForBake());

    // It steps one: the front out is of the step after, so the card stays plain, nothing drawn here.
    t += 1.0 / 30;
    clock.setSeconds(t);
    EXPECT_FALSE(green(shotOf(*decoration)));
    EXPECT_TRUE(decoration->waitingForBake());
    t += 1.0 / 30;
    clock.setSeconds(t);
    EXPECT_TRUE(green(shotOf(*decoration))) << "shown at the step its first front was drawn for";
    EXPECT_FALSE(decoration->waitingForBake());
    EXPECT_EQ(decoration->frontFrames().framesTakenAhead(), 1) << "that front was the one drawn ahead";
}

TEST_F(CardBakesByHand, WhileItMovesTheBakedFrameDrawsItsOwnFrontsAheadFromTheStepAfterItArrives) {
    MovingWindow moving;
    QWidget& window = moving.window;
    CardFrameDecoration* decoration = framed(*moving.root, QStringLiteral("card.baking"), true);
    QSignalSpy baked(decoration, &CardFrameDecoration::baked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CosmeticClock& clock = moving.clock();
    double t = 1;
    clock.setSeconds(t);
    auto step = [&] {
        t += 1.0 / 30;
        clock.setSeconds(t);
        return shotOf(*decoration);
    };
    shotOf(*decoration);
    ASSERT_EQ(held.size(), 1u) << "one bake: no second instance is baked for drawing ahead";

    // Both passes draw nothing while the bake is out: the clock's steps do not repaint them.
    PaintCount back(decoration->pass(false));
    PaintCount front(decoration->pass(true));
    for (int i = 0; i < 3; ++i) {
        t += 1.0 / 30;
        clock.setSeconds(t);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(back.paints + front.paints, 0);

    const std::shared_ptr<CardArt> result = held[0].work();
    auto* frame = static_cast<BakingCard*>(result.get());
    held[0].deliver(result);
    EXPECT_EQ(decoration->art(), frame);
    EXPECT_TRUE(decoration->waitingForBake()) << "its first front is being drawn ahead";
    EXPECT_EQ(baked.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(back.paints + front.paints, 0) << "adopted, the bake repaints nothing until it shows";
    EXPECT_FALSE(green(shotOf(*decoration))) << "plain until the step that front is for";

    EXPECT_TRUE(green(step())) << "shown from the clock's next step";
    EXPECT_FALSE(decoration->waitingForBake());
    EXPECT_EQ(baked.count(), 1);
    EXPECT_EQ(decoration->frontFrames().framesTakenAhead(), 1) << "its first front was drawn ahead";
    EXPECT_TRUE(green(step()));
    EXPECT_TRUE(green(step()));
    EXPECT_EQ(decoration->frontFrames().framesTakenAhead(), 3) << "and every one after it";
    EXPECT_EQ(frame->layouts, 1) << "laid out by its bake alone";
    EXPECT_EQ(held.size(), 1u);

    // The back pass drawn again (a picture arrived, say) waits for the front out and keeps it.
    decoration->pass(false)->update();
    EXPECT_TRUE(green(step()));
    EXPECT_EQ(decoration->frontFrames().framesTakenAhead(), 4);

    // A new id: what was drawn ahead is the old id's; a frame quick to lay out draws ahead with a
    // second instance of its own.
    decoration->setFrameId(QStringLiteral("card.spy"));
    EXPECT_TRUE(green(step()));
    EXPECT_EQ(decoration->frontFrames().framesTakenAhead(), 4);
    EXPECT_EQ(spies.size(), 2u) << "the spy drawn and a second instance for drawing ahead";
    EXPECT_TRUE(green(step()));
    EXPECT_EQ(decoration->frontFrames().framesTakenAhead(), 5);
    EXPECT_EQ(spies[0]->times, std::vector<double>{t - 1.0 / 30}) << "only the frame not taken";
}

TEST_F(CardBakesByHand, AStillPictureOfTheCardIsTakenAgainWhenTheBakeArrives) {
    auto* sample = new CardFrameSample(QStringLiteral("card.baking"), false);
    sample->setFixedSize(72, 64);
    StillSnapshotView view(sample, sample->size());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.grab();
    ASSERT_TRUE(view.snapshot().hasSnapshot());
    ASSERT_EQ(held.size(), 1u);
    held[0].deliver(held[0].work());
    EXPECT_FALSE(view.snapshot().hasSnapshot()) << "the plain picture is dropped";
}

}  // namespace
}  // namespace zt::cosmetics
