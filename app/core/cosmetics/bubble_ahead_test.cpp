// Bubbles drawn one clock step ahead on workers: every registered bubble shows the same bytes with
// drawing ahead on and off, over consecutive steps, at both chat sizes, light and dark, mirrored or
// not, at pixel ratios 1 and 2, and the frames were taken from the workers; a jump of the clock, a new
// colour or size, a sprite the worker did not find and an art that keeps to the UI thread all draw on
// the UI thread and stay right; a sprite arriving redraws only what went without it; a bubble
// destroyed while its render is out waits for it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "core/cosmetics/art_painters.h"
#include "core/cosmetics/bubble_decoration.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt::cosmetics {
namespace {

constexpr double kStep = 1 / 60.0;

class BubbleAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ahead::enabled()) {
            GTEST_SKIP() << "no worker thread on this machine";
        }
    }
    void TearDown() override { ahead::setEnabled(true); }
};

const auto kContent = [](QPainter& p) { p.fillRect(QRectF(12, 10, 60, 6), QColor(0x55000000)); };

// One bubble's layers painting frames over a ground at a pixel ratio.
struct Shown {
    BubbleLayers layers;
    double ratio;
    explicit Shown(std::shared_ptr<BubbleArt> art, double ratio = 1) : ratio(ratio) {
        layers.setArt(std::move(art));
    }
    QImage paint(const BubbleLook& look, double t, std::optional<double> next) {
        const QSize ground(int(std::ceil((look.size.width() + 40) * ratio)),
                           int(std::ceil((look.size.height() + 40) * ratio)));
        QImage out(ground, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(ratio);
        out.fill(0xFF808890u);
        QPainter p(&out);
        layers.paint(p, QPointF(20, 20), look, t, 1, kContent, nullptr, next);
        return out;
    }
};

// `steps` consecutive clock steps from `from`, each paint told the next step's time. Between steps
// the UI thread rests a little, as it does while a frame shows, so workers draw the frames ahead
// (one a worker has not started yet is drawn by the UI thread when it takes it, which is right too).
std::vector<QImage> run(Shown& shown, const BubbleLook& look, double from, int steps) {
    std::vector<QImage> frames;
    for (int i = 0; i < steps; ++i) {
        frames.push_back(shown.paint(look, from + i * kStep, from + (i + 1) * kStep));
        if (ahead::enabled()) {
            QThread::msleep(2);
        }
    }
    return frames;
}

TEST_F(BubbleAheadTest, EveryBubbleShowsTheSameBytesWithFramesDrawnAheadAsWithout) {
    constexpr int kSteps = 4;
    int checked = 0;
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (!entry.make) {
            continue;
        }
        for (const QSizeF size : {QSizeF(120, 34), QSizeF(304, 85)}) {
            for (const QColor& colour : {QColor(0xE4E8FF), QColor(0x2B2D42)}) {
                for (bool mirrored : {false, true}) {
                    for (double ratio : {1.0, 2.0}) {
                        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2x%3 %4%5 ratio %6")
                                                    .arg(entry.id)
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(colour.name(), mirrored ? " mirrored" : "")
                                                    .arg(ratio)));
                        const BubbleLook look{size, colour, 12, mirrored};
                        const double from = 1.0 + 0.37 * checked;
                        ahead::setEnabled(false);
                        {
                            // Every sprite the art asks for is made first, so workers find them.
                            Shown warm(entry.make(), ratio);
                            run(warm, look, from, kSteps);
                            testing::drainSprites();
                        }
                        Shown direct(entry.make(), ratio);
                        const std::vector<QImage> expected = run(direct, look, from, kSteps);
                        ahead::setEnabled(true);
                        Shown drawnAhead(entry.make(), ratio);
                        const std::vector<QImage> shown = run(drawnAhead, look, from, kSteps);
                        for (int i = 0; i < kSteps; ++i) {
                            EXPECT_TRUE(canvas::testing::sameBytes(shown[size_t(i)], expected[size_t(i)]))
                                << "step " << i;
                        }
                        EXPECT_EQ(direct.layers.framesTakenAhead(), 0);
                        EXPECT_EQ(drawnAhead.layers.framesTakenAhead(), kSteps - 1);
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GE(checked, 24 * 16);
}

TEST_F(BubbleAheadTest, WhatTheFrameAheadWasNotMadeForIsDrawnOnTheUiThread) {
    const BubbleLook base{QSizeF(304, 85), QColor(0xE4E8FF), 12, false};
    BubbleLook darker = base, wider = base, mirrored = base;
    darker.color = QColor(0x2B2D42);
    wider.size = QSizeF(240, 60);
    mirrored.mirrored = true;
    struct Case {
        const char* name;
        double t;
        BubbleLook look;
    };
    const double t0 = 3.0;
    const QString id = QStringLiteral("bubble.neon");
    for (const Case& c : {Case{"clock jump", t0 + 10 * kStep, base}, Case{"backwards", t0 - kStep, base},
                          Case{"colour", t0 + kStep, darker}, Case{"size", t0 + kStep, wider},
                          Case{"mirrored", t0 + kStep, mirrored}}) {
        SCOPED_TRACE(c.name);
        Shown shown(bubbleArtFor(id));
        shown.paint(base, t0, t0 + kStep);
        const QImage image = shown.paint(c.look, c.t, std::nullopt);
        EXPECT_EQ(shown.layers.framesTakenAhead(), 0);
        ahead::setEnabled(false);
        Shown direct(bubbleArtFor(id));
        direct.paint(base, t0, std::nullopt);
        EXPECT_TRUE(canvas::testing::sameBytes(image, direct.paint(c.look, c.t, std::nullopt)));
        ahead::setEnabled(true);
    }
}

TEST_F(BubbleAheadTest, AFrameDrawnAheadForAStepTheClockSkippedShowsWhileAtMostATenthLate) {
    const BubbleLook look{QSizeF(304, 85), QColor(0xE4E8FF), 12, false};
    const QString id = QStringLiteral("bubble.neon");
    const double t0 = 3.0;
    ahead::setEnabled(false);
    Shown direct(bubbleArtFor(id));
    direct.paint(look, t0, std::nullopt);
    const QImage madeFor = direct.paint(look, t0 + kStep, std::nullopt);
    ahead::setEnabled(true);
    struct Case {
        int skipped;  // steps of 1/60 s past the one the frame was made for
        bool taken;
    };
    for (const Case& c : {Case{2, true}, Case{5, true}, Case{8, false}}) {
        SCOPED_TRACE(c.skipped);
        Shown shown(bubbleArtFor(id));
        shown.paint(look, t0, t0 + kStep);
        const QImage image = shown.paint(look, t0 + (1 + c.skipped) * kStep, std::nullopt);
        EXPECT_EQ(shown.layers.framesTakenAhead(), c.taken ? 1 : 0);
        EXPECT_EQ(canvas::testing::sameBytes(image, madeFor), c.taken);
    }
}

// Draws a sprite from the registry in its moving front pass, or a plain square while there is none.
class SpriteArt final : public BubbleArt {
public:
    explicit SpriteArt(QString key) : key_(std::move(key)) {}
    void paintFront(canvas::Canvas& c, const BubbleShape& s, double t) override {
        const auto sprite = ShaderImages::instance().get(key_, 8, 8, [](canvas::Canvas& on) {
            on.drawRect(QRectF(0, 0, 8, 8), canvas::Paint::fill(0xFF00FF00u));
        });
        if (ahead::onWorker()) {
            ++workerRuns;
        }
        const double x = std::fmod(t * 40, s.w() - 8);
        if (sprite) {
            c.drawImage(sprite->image(), QPointF(x, 0), canvas::Paint());
        } else {
            c.drawRect(QRectF(x, 0, 8, 8), canvas::Paint::fill(0xFFFF0000u));
        }
    }

    // Waits until a worker has drawn `runs` frames (at most a few seconds).
    void awaitWorkerRuns(int runs) const {
        for (int i = 0; i < 2000 && workerRuns.load() < runs; ++i) {
            QThread::msleep(1);
        }
    }
    std::atomic<int> workerRuns = 0;

private:
    QString key_;
};

TEST_F(BubbleAheadTest, AFrameWhoseSpriteTheWorkerDidNotFindIsDrawnOnTheUiThread) {
    const BubbleLook look{QSizeF(120, 34), QColor(0xE4E8FF), 12, false};
    const QString key = QStringLiteral("bubble-ahead-test:sprite");
    auto art = std::make_shared<SpriteArt>(key);
    Shown shown(art);
    shown.paint(look, 1.0, 1.0 + kStep);  // asks for the sprite: it is being made
    art->awaitWorkerRuns(1);
    ASSERT_EQ(art->workerRuns.load(), 1);
    const QImage second = shown.paint(look, 1.0 + kStep, 1.0 + 2 * kStep);
    EXPECT_EQ(shown.layers.framesTakenAhead(), 0);
    ahead::setEnabled(false);
    Shown direct(std::make_shared<SpriteArt>(key));
    EXPECT_TRUE(canvas::testing::sameBytes(second, direct.paint(look, 1.0 + kStep, std::nullopt)));
    ahead::setEnabled(true);
    // Once it is there, the worker finds it and its frame is taken.
    testing::drainSprites();
    shown.layers.invalidate();
    const int before = art->workerRuns.load();
    shown.paint(look, 2.0, 2.0 + kStep);
    art->awaitWorkerRuns(before + 1);
    shown.paint(look, 2.0 + kStep, 2.0 + 2 * kStep);
    EXPECT_EQ(shown.layers.framesTakenAhead(), 1);
}

// A sprite that arrives changes only what was drawn without it: a bubble that had every sprite keeps
// its still, its frame and the frame drawn ahead for the next step; one whose frame went without its
// sprite draws that frame again, now with it.
TEST_F(BubbleAheadTest, ASpriteArrivingRedrawsOnlyWhatWentWithoutIt) {
    const BubbleLook look{QSizeF(304, 85), QColor(0xE4E8FF), 12, false};
    const double t0 = 3.0;
    int arrivals = 0;
    // Another sprite made and stored, as a row elsewhere in the list asks for one.
    const auto oneArrives = [&arrivals] {
        const quint64 before = ShaderImages::instance().readyCount();
        ShaderImages::instance().get(
            QStringLiteral("bubble-ahead-test:elsewhere-%1").arg(++arrivals), 8, 8,
            [](canvas::Canvas& on) { on.drawRect(QRectF(0, 0, 8, 8), canvas::Paint::fill(0xFF336699u)); });
        testing::drainSprites();
        return ShaderImages::instance().readyCount() != before;
    };
    {
        SCOPED_TRACE("whole");
        const QString id = QStringLiteral("bubble.neon");
        ahead::setEnabled(false);
        {
            Shown warm(bubbleArtFor(id));
            warm.paint(look, t0, std::nullopt);
            warm.paint(look, t0 + kStep, std::nullopt);
            testing::drainSprites();
        }
        Shown direct(bubbleArtFor(id));
        direct.paint(look, t0, std::nullopt);
        const QImage expected = direct.paint(look, t0 + kStep, std::nullopt);
        ahead::setEnabled(true);
        Shown shown(bubbleArtFor(id));
        shown.paint(look, t0, t0 + kStep);
        QThread::msleep(2);
        ASSERT_TRUE(oneArrives());
        const QImage image = shown.paint(look, t0 + kStep, t0 + 2 * kStep);
        EXPECT_EQ(shown.layers.stillRenders(), 1);
        EXPECT_EQ(shown.layers.framesTakenAhead(), 1);
        EXPECT_TRUE(canvas::testing::sameBytes(image, expected));
        ASSERT_TRUE(oneArrives());
        shown.paint(look, t0 + kStep, std::nullopt);
        EXPECT_EQ(shown.layers.frameRenders(), 2) << "the frame shown had every sprite";
    }
    {
        SCOPED_TRACE("lacking");
        const QString key = QStringLiteral("bubble-ahead-test:lacking");
        Shown shown(std::make_shared<SpriteArt>(key));
        const QImage without = shown.paint(look, t0, std::nullopt);  // asks for the sprite
        testing::drainSprites();
        const QImage with = shown.paint(look, t0, std::nullopt);
        EXPECT_EQ(shown.layers.frameRenders(), 2);
        EXPECT_EQ(shown.layers.stillRenders(), 1) << "the still had every sprite";
        EXPECT_FALSE(canvas::testing::sameBytes(with, without));
        Shown direct(std::make_shared<SpriteArt>(key));
        EXPECT_TRUE(canvas::testing::sameBytes(with, direct.paint(look, t0, std::nullopt)));
    }
}

// Counts where its moving front pass ran.
class ThreadArt final : public BubbleArt {
public:
    explicit ThreadArt(bool ahead) : ahead_(ahead) {}
    bool drawsAhead() const override { return ahead_; }
    void paintFront(canvas::Canvas& c, const BubbleShape& s, double t) override {
        (QThread::currentThread() == qApp->thread() ? onUi : onWorker)++;
        c.drawRect(QRectF(std::fmod(t * 40, s.w()), 0, 2, 2), canvas::Paint::fill(0xFF0000FFu));
    }
    std::atomic<int> onUi = 0, onWorker = 0;

private:
    bool ahead_;
};

TEST_F(BubbleAheadTest, AnArtThatKeepsToTheUiThreadIsNeverDrawnOnAWorker) {
    const BubbleLook look{QSizeF(120, 34), QColor(0xE4E8FF), 12, false};
    for (bool drawsAhead : {true, false}) {
        SCOPED_TRACE(drawsAhead);
        auto art = std::make_shared<ThreadArt>(drawsAhead);
        {
            Shown shown(art);
            run(shown, look, 1.0, 4);
            EXPECT_EQ(shown.layers.framesTakenAhead(), drawsAhead ? 3 : 0);
        }
        if (!drawsAhead) {
            EXPECT_EQ(art->onWorker.load(), 0);
            EXPECT_EQ(art->onUi.load(), 4);
        }
    }
    // The picture items' bubbles load and keep their pictures on the UI thread.
    EXPECT_FALSE(ArtBubble(ArtItem{}).drawsAhead());
}

// A soft ring moving along the bubble: the drawing kit sizes its images by the canvas's raster scale.
class RingArt final : public BubbleArt {
public:
    void paintFront(canvas::Canvas& c, const BubbleShape& s, double t) override {
        SoftRing::draw(c, QPointF(8 + std::fmod(t * 40, s.w() - 16), s.h() / 2), 0xFFFFAA33u, 6, 2, 1.2);
    }
};

TEST_F(BubbleAheadTest, AWorkerPaintsAtTheWindowRatioTheUiThreadSees) {
    // An image without a ratio of its own is sized by the first window's; the worker has no window and
    // is handed this thread's.
    const BubbleLook look{QSizeF(120, 34), QColor(0x2B2D42), 12, false};
    for (double window : {1.0, 2.0}) {
        SCOPED_TRACE(window);
        const PictureImages::WorkerRatio ratio(window);
        ahead::setEnabled(false);
        Shown direct(std::make_shared<RingArt>());
        const std::vector<QImage> expected = run(direct, look, 1.0, 4);
        ahead::setEnabled(true);
        Shown shown(std::make_shared<RingArt>());
        const std::vector<QImage> frames = run(shown, look, 1.0, 4);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(canvas::testing::sameBytes(frames[i], expected[i])) << "step " << i;
        }
        EXPECT_EQ(shown.layers.framesTakenAhead(), 3);
    }
}

// Its moving pass takes a while and reads its own state; its destructor notes whether a pass was
// still running.
class SlowArt final : public BubbleArt {
public:
    explicit SlowArt(std::shared_ptr<std::atomic<int>> brokenDestructions)
        : broken_(std::move(brokenDestructions)) {}
    ~SlowArt() override {
        if (running_) {
            ++*broken_;
        }
    }
    void paintFront(canvas::Canvas& c, const BubbleShape&, double t) override {
        running_ = true;
        QThread::msleep(15);
        c.drawRect(QRectF(t, 0, 2, 2), canvas::Paint::fill(0xFF0000FFu));
        running_ = false;
    }

private:
    std::shared_ptr<std::atomic<int>> broken_;
    std::atomic<bool> running_ = false;
};

TEST_F(BubbleAheadTest, ABubbleDestroyedWhileItsFrameIsOutWaitsForIt) {
    const BubbleLook look{QSizeF(120, 34), QColor(0xE4E8FF), 12, false};
    auto broken = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 5; ++i) {
        auto layers = std::make_unique<Shown>(std::make_shared<SlowArt>(broken));
        layers->paint(look, 1.0, 1.0 + kStep);
        if (i % 2 == 1) {
            QThread::msleep(5);  // let a worker start on it
        }
        layers.reset();  // the art goes with the layers, after the render
    }
    EXPECT_EQ(broken->load(), 0);
}

}  // namespace
}  // namespace zt::cosmetics
