// The card frame view and its thumbnail: the card grown by the 10 px overhang with the content at
// (10, 10), the passes over the whole of it and transparent to taps; the frame made once per id text
// and kept through changes of the rest; a frame that may not move drawn at its still time with no
// clock attached (animate off, motion off); a clock scope's time while it moves; and the sample's
// radius, scale and plain card.

#include "core/cosmetics/card_frame_decoration.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/cosmetics/card_frame_sample.h"
#include "core/cosmetics/card_test_support.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/prefs/preferences.h"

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

}  // namespace
}  // namespace zt::cosmetics
