// Plates of painted rows drawn one clock step ahead: every built-in plate, composed from a frame made
// on a worker, gives the pixels of painting it straight onto the row (within 2/255, light and dark
// rows, two sizes, pixel ratios 1 and 2, several steps; at any clock time, between device pixels and
// under a painter's clip); rows of the same plate, size and time share
// one frame; a jump of the clock, a new size, a missing sprite, a clock that does not step, drawing
// ahead off and a painter that scales or fades all paint straight onto the row.

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/canvas_test_support.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt {
namespace {

constexpr double kStep = 1.0 / 30;
const QRgb kLight = 0xFFF6F3F9u;
const QRgb kDark = 0xFF1C1A22u;

class AheadOn : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cosmetics::ahead::enabled()) {
            GTEST_SKIP() << "no worker thread to draw ahead on";
        }
    }
    void TearDown() override {
        cosmetics::ahead::setEnabled(true);
        debugNameplateArts().clear();
        PlateImages::clear();
    }
};

class EveryPlate : public AheadOn, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryPlate, ComposedFromAFrameDrawnAheadItIsThePlatePaintedOntoTheRow) {
    const QString id = QLatin1String(GetParam());
    const QSizeF sizes[] = {{300, 64}, {260, 24}};
    for (const QSizeF size : sizes) {
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(
                qPrintable(QStringLiteral("%1x%2 @%3").arg(size.width()).arg(size.height()).arg(ratio)));
            const std::unique_ptr<NameplateArt> shared = nameplateArtFor(id);
            ASSERT_TRUE(shared);
            const bool ahead = shared->drawsAhead();
            const QRectF plate(QPointF(6, 4), size);
            const QSizeF rowSize = size + QSizeF(12, 8);
            const double radius = std::min(12.0, size.height() / 2);
            NameplateRowAhead rows;
            const auto viaRows = [&](QRgb background, double t) {
                return zt::testing::plateRow(rowSize, ratio, background, [&](QPainter& p) {
                    rows.paint(p, plate, id, *shared, t, t + kStep, radius, true, ratio);
                });
            };
            const auto direct = [&](QRgb background, double t) {
                return zt::testing::plateRow(rowSize, ratio, background, [&](QPainter& p) {
                    NameplateDecoration::paintRowPlate(p, plate, *shared, t, radius, true, ratio);
                });
            };
            double t = 3.0;
            viaRows(kDark, t);  // asks for every sprite the plate draws with
            cosmetics::review::drainSprites();
            for (int step = 1; step <= 4; ++step) {
                t += kStep;
                SCOPED_TRACE(step);
                // The dark row shares the light row's frame.
                for (const QRgb background : {kLight, kDark}) {
                    EXPECT_LE(canvas::testing::maxDifference(viaRows(background, t), direct(background, t)),
                              2);
                }
            }
            if (ahead) {
                // The first step's frame may have been drawn before the sprites arrived.
                EXPECT_GE(rows.taken(), 3);
                EXPECT_EQ(rows.composed(), 2 * rows.taken());
            } else {
                EXPECT_EQ(rows.taken(), 0);
            }
        }
    }
}

// A plate drawn ahead shows what painting it straight shows at the same time and place: early and
// late clock times, pixel ratios 1 and 2, a place between device pixels and a size of fractional
// logical pixels, under a painter clipped to a rectangle of whole pixels (a list's exposed rows) or to a
// shape (a card's rounded outline, which a frame drawn ahead cannot stand for: it paints straight).
TEST_P(EveryPlate, DrawnAheadAtAnyTimePlaceAndClipItIsThePlatePaintedStraight) {
    const QString id = QLatin1String(GetParam());
    enum class Clip { None, Rect, Shape };
    struct Case {
        QSizeF size;
        QPointF origin;
        double ratio;
        double start;
        Clip clip;
    };
    const Case cases[] = {
        {{300, 64}, {6.5, 4.25}, 1, 3.0, Clip::None},
        {{300, 64}, {6.5, 4.25}, 2, 761.2, Clip::None},
        {{343.5, 132.25}, {6.3, 4.7}, 1, 86400.4, Clip::Rect},
        {{343.5, 132.25}, {6.3, 4.7}, 2, 3.0, Clip::Rect},
        {{343.5, 132.25}, {6.3, 4.7}, 1, 761.2, Clip::Shape},
        {{300, 64}, {6, 4}, 2, 86400.4, Clip::Shape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1x%2 at %3,%4 @%5 from t=%6, clip %7")
                                    .arg(c.size.width())
                                    .arg(c.size.height())
                                    .arg(c.origin.x())
                                    .arg(c.origin.y())
                                    .arg(c.ratio)
                                    .arg(c.start)
                                    .arg(int(c.clip))));
        const std::unique_ptr<NameplateArt> shared = nameplateArtFor(id);
        ASSERT_TRUE(shared);
        const QRectF plate(c.origin, c.size);
        const QSizeF rowSize = c.size + QSizeF(14, 10);
        const double radius = std::min(12.0, c.size.height() / 2);
        const QRect rect(0, 0, int(rowSize.width()) - 40, int(rowSize.height()) - 9);
        QPainterPath shape;
        shape.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        NameplateRowAhead rows;
        const auto row = [&](double t, bool ahead) {
            return zt::testing::plateRow(rowSize, c.ratio, kDark, [&](QPainter& p) {
                if (c.clip == Clip::Rect) {
                    p.setClipRect(rect);
                } else if (c.clip == Clip::Shape) {
                    p.setClipPath(shape);
                }
                if (ahead) {
                    rows.paint(p, plate, id, *shared, t, t + kStep, radius, true, c.ratio);
                } else {
                    NameplateDecoration::paintRowPlate(p, plate, *shared, t, radius, true, c.ratio);
                }
            });
        };
        double t = c.start;
        row(t, true);  // asks for every sprite the plate draws with
        cosmetics::review::drainSprites();
        for (int step = 1; step <= 3; ++step) {
            t += kStep;
            SCOPED_TRACE(step);
            EXPECT_LE(canvas::testing::maxDifference(row(t, true), row(t, false)), 2);
        }
        if (shared->drawsAhead() && c.clip != Clip::Shape) {
            EXPECT_GE(rows.taken(), 2);
        } else {
            EXPECT_EQ(rows.taken(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NameplateRowAhead, EveryPlate, ::testing::ValuesIn(zt::testing::plateIds()),
                         zt::testing::plateTestName);

// A plate that counts its moving paints (on any thread) and draws a bar that moves with t; with
// `sprite` it draws the bar from a sprite of the registry, and nothing while it is missing.
class CountingPlate final : public NameplateArt {
public:
    explicit CountingPlate(std::atomic<int>* moving, bool sprite = false)
        : moving_(moving), sprite_(sprite) {}

    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override {
        canvas.drawRect(shape.rect(), canvas::Paint::fill(0xFF305080u));
    }
    bool layered() const override { return false; }
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override {
        ++*moving_;
        const QRectF bar(std::fmod(t * 40, shape.width()), 0, 6, shape.height());
        if (!sprite_) {
            canvas.drawRect(bar, canvas::Paint::fill(0xFFFFD040u));
            return;
        }
        const auto image = shaderTexture(
            shape, QStringLiteral("bar"), QSizeF(6, shape.height()),
            [](canvas::Canvas& c) { c.drawRect(QRectF(0, 0, 6, 400), canvas::Paint::fill(0xFFFFD040u)); });
        if (image) {
            drawImageOver(canvas, image->image(), bar);
        }
    }
    canvas::Color calm() const override { return 0xFF101820u; }
    bool isDark() const override { return true; }
    QString cacheKey() const override {
        return sprite_ ? QStringLiteral("CountingSpritePlate") : QStringLiteral("CountingPlate");
    }
    bool drawsAhead() const override { return true; }

private:
    std::atomic<int>* moving_;
    bool sprite_;
};

class RowAhead : public AheadOn {
protected:
    void SetUp() override {
        AheadOn::SetUp();
        debugNameplateArts().insert(QStringLiteral("nameplate.counting"),
                                    [this] { return std::make_unique<CountingPlate>(&moving); });
        debugNameplateArts().insert(QStringLiteral("nameplate.sprite"),
                                    [this] { return std::make_unique<CountingPlate>(&moving, true); });
        zt::cosmetics::testing::freshImages();
    }

    // Four rows of the plate at `t` (two of them at another height when `mixed`), and the same rows
    // painted straight.
    struct Frame {
        QImage viaRows;
        QImage direct;
    };
    Frame paintRows(const QString& id, double t, std::optional<double> next, bool mixed = false,
                    double ratio = 1, QPointF origin = {}) {
        const auto art = shared(id);
        const auto draw = [&](QPainter& p, bool ahead) {
            for (int i = 0; i < 4; ++i) {
                const QRectF plate(origin + QPointF(4, 4 + 40 * i), QSizeF(200, mixed && i % 2 ? 30 : 24));
                if (ahead) {
                    rows.paint(p, plate, id, *art, t, next, 12, true, ratio);
                } else {
                    NameplateDecoration::paintRowPlate(p, plate, *art, t, 12, true, ratio);
                }
            }
        };
        Frame f;
        f.viaRows =
            zt::testing::plateRow(QSizeF(220, 170), ratio, kDark, [&](QPainter& p) { draw(p, true); });
        f.direct =
            zt::testing::plateRow(QSizeF(220, 170), ratio, kDark, [&](QPainter& p) { draw(p, false); });
        return f;
    }
    NameplateArt* shared(const QString& id) {
        auto& art = arts[id];
        if (!art) {
            art = nameplateArtFor(id);
        }
        return art.get();
    }

    std::atomic<int> moving{0};
    std::map<QString, std::unique_ptr<NameplateArt>> arts;
    NameplateRowAhead rows;
};

TEST_F(RowAhead, RowsOfOnePlateSizeAndTimeShareOneFrameDrawnAhead) {
    const QString id = QStringLiteral("nameplate.counting");
    paintRows(id, 1, 1 + kStep);  // straight onto the rows: the first frame
    EXPECT_EQ(rows.taken(), 0);
    for (int step = 1; step <= 4; ++step) {
        const double t = 1 + step * kStep;
        const Frame f = paintRows(id, t, step < 4 ? std::optional<double>(t + kStep) : std::nullopt);
        EXPECT_LE(canvas::testing::maxDifference(f.viaRows, f.direct), 2);
        EXPECT_EQ(rows.taken(), step);
        EXPECT_EQ(rows.composed(), 4 * step);
    }
    // The first frame's four rows, one frame drawn ahead per step, and the reference's four rows
    // of every frame.
    EXPECT_EQ(moving.load(), 4 + 4 + 5 * 4);
    EXPECT_EQ(rows.kinds(), 1);

    // Rows of another height are another kind, with a frame of their own.
    const double t = 1 + 4 * kStep;
    paintRows(id, t, t + kStep, true);
    const Frame f = paintRows(id, t + kStep, t + 2 * kStep, true);
    EXPECT_LE(canvas::testing::maxDifference(f.viaRows, f.direct), 2);
    EXPECT_EQ(rows.kinds(), 2);
    EXPECT_EQ(rows.composed(), 4 * 4 + 2 + 4);  // the new height's first frame was painted straight
}

TEST_F(RowAhead, AJumpOfTheClockOrAClockThatDoesNotStepPaintsStraightOntoTheRows) {
    const QString id = QStringLiteral("nameplate.counting");
    paintRows(id, 1, 1 + kStep);
    paintRows(id, 1 + kStep, 1 + 2 * kStep);
    ASSERT_EQ(rows.taken(), 1);
    // The frame made for 1 + 2 steps is not the one for 9.
    Frame f = paintRows(id, 9, 9 + kStep);
    EXPECT_EQ(rows.taken(), 1);
    EXPECT_TRUE(canvas::testing::sameBytes(f.viaRows, f.direct));
    f = paintRows(id, 9 + kStep, std::nullopt);
    EXPECT_EQ(rows.taken(), 2);
    EXPECT_LE(canvas::testing::maxDifference(f.viaRows, f.direct), 2);
    // Nothing was handed out for a clock that did not step.
    const int before = moving.load();
    f = paintRows(id, 9 + 2 * kStep, std::nullopt);
    EXPECT_EQ(rows.taken(), 2);
    EXPECT_EQ(moving.load() - before, 8);
    EXPECT_TRUE(canvas::testing::sameBytes(f.viaRows, f.direct));
}

TEST_F(RowAhead, AFrameThatMissedASpriteIsDroppedUntilTheSpriteArrives) {
    const QString id = QStringLiteral("nameplate.sprite");
    paintRows(id, 1, 1 + kStep);  // asks for the sprite; the frame ahead finds it missing
    // A frame no worker has started yet is made on the spot, on the UI thread, which draws its plain
    // form without marking it (the pixels are the same): wait until a worker has made this one.
    cosmetics::ahead::pool().waitForDone();
    Frame f = paintRows(id, 1 + kStep, 1 + 2 * kStep);
    EXPECT_EQ(rows.taken(), 0);
    EXPECT_TRUE(canvas::testing::sameBytes(f.viaRows, f.direct));
    cosmetics::review::drainSprites();
    f = paintRows(id, 1 + 2 * kStep, 1 + 3 * kStep);  // the sprite's arrival drops the frame out
    f = paintRows(id, 1 + 3 * kStep, 1 + 4 * kStep);
    EXPECT_EQ(rows.taken(), 1);
    EXPECT_LE(canvas::testing::maxDifference(f.viaRows, f.direct), 2);
    // The bar is there.
    EXPECT_FALSE(canvas::testing::sameBytes(
        f.viaRows, zt::testing::plateRow(QSizeF(220, 170), 1, kDark, [&](QPainter& p) {
            NameplateDecoration::paintRowPlate(p, QRectF(4, 4, 200, 24), *shared(id), std::nullopt, 12, true,
                                               1);
        })));
}

TEST_F(RowAhead, DrawingAheadOffOrAPainterThatScalesOrFadesPaintsStraightOntoTheRows) {
    const QString id = QStringLiteral("nameplate.counting");
    cosmetics::ahead::setEnabled(false);
    for (int step = 0; step < 3; ++step) {
        const Frame f = paintRows(id, 1 + step * kStep, 1 + (step + 1) * kStep);
        EXPECT_TRUE(canvas::testing::sameBytes(f.viaRows, f.direct));
    }
    EXPECT_EQ(rows.taken(), 0);
    EXPECT_EQ(rows.kinds(), 0);
    cosmetics::ahead::setEnabled(true);

    const std::function<void(QPainter&)> unfit[] = {
        [](QPainter& p) { p.scale(1.5, 1.5); },
        [](QPainter& p) { p.setOpacity(0.5); },
        [](QPainter& p) { p.rotate(3); },
        [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); },
    };
    for (const auto& setUp : unfit) {
        for (int step = 0; step < 3; ++step) {
            const double t = 1 + step * kStep;
            const auto draw = [&](QPainter& p, bool ahead) {
                setUp(p);
                const QRectF plate(4, 4, 200, 24);
                if (ahead) {
                    rows.paint(p, plate, id, *shared(id), t, t + kStep, 12, true, 1);
                } else {
                    NameplateDecoration::paintRowPlate(p, plate, *shared(id), t, 12, true, 1);
                }
            };
            EXPECT_TRUE(canvas::testing::sameBytes(
                zt::testing::plateRow(QSizeF(220, 40), 1, kDark, [&](QPainter& p) { draw(p, true); }),
                zt::testing::plateRow(QSizeF(220, 40), 1, kDark, [&](QPainter& p) { draw(p, false); })));
        }
    }
    EXPECT_EQ(rows.taken(), 0);
}

TEST_F(RowAhead, PlatesBetweenDevicePixelsAndAtFractionalRatiosComposeTheirPixels) {
    for (const char* id : {"nameplate.aurora", "nameplate.sakura"}) {
        for (const double ratio : {1.0, 1.5}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 @%2").arg(QLatin1String(id)).arg(ratio)));
            const QString plateId = QLatin1String(id);
            const QPointF origin(0.5, 0.25);
            paintRows(plateId, 2, 2 + kStep, false, ratio, origin);
            cosmetics::review::drainSprites();
            const int before = rows.taken();
            for (int step = 1; step <= 3; ++step) {
                const double t = 2 + step * kStep;
                const Frame f = paintRows(plateId, t, t + kStep, false, ratio, origin);
                EXPECT_LE(canvas::testing::maxDifference(f.viaRows, f.direct), 2);
            }
            EXPECT_GE(rows.taken() - before, 2);
        }
    }
}

TEST_F(RowAhead, KeepsTheMostRecentlyPaintedKindsOfRow) {
    const QString id = QStringLiteral("nameplate.counting");
    const auto art = shared(id);
    QImage image = canvas::testing::blank(300, 80);
    QPainter painter(&image);
    for (int i = 0; i <= NameplateRowAhead::kCapacity; ++i) {
        rows.paint(painter, QRectF(0, 0, 100 + i, 24), id, *art, 1, 1 + kStep, 12, true, 1);
    }
    EXPECT_EQ(rows.kinds(), NameplateRowAhead::kCapacity);
}

}  // namespace
}  // namespace zt
