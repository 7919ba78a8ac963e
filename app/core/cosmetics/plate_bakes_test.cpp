// First paints of nameplates made on a worker: the decoration shows the plate's plain form (its calm
// colour) while the bake is out, repaints with the baked plate when it arrives and lays nothing out
// itself; a new size bakes again and a bake for a size no longer shown is given up; and for every
// built-in plate the plate painted with its baked object gives exactly the pixels of painting it on
// the UI thread, light and dark rows, pixel ratios 1 and 2, at rest and moving.

#include "core/cosmetics/plate_bakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt {
namespace {

constexpr QRgb kCalm = 0xFFC03030u;
constexpr QRgb kStill = 0xFF30C030u;
const QString kBaking = QStringLiteral("nameplate.baking");

// A plate that bakes on a worker: a flat still, and a count of the sizes it was laid out for (on any
// thread) whenever it draws.
class BakingPlate final : public NameplateArt {
public:
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override {
        layOut(shape);
        canvas.drawRect(shape.rect(), canvas::Paint::fill(kStill));
    }
    bool layered() const override { return false; }
    void paintMoving(canvas::Canvas&, const PlateShape& shape, double) override { layOut(shape); }
    canvas::Color calm() const override { return kCalm; }
    bool isDark() const override { return true; }
    QString cacheKey() const override { return QStringLiteral("BakingPlate"); }
    bool bakesOnWorker() const override { return true; }

    std::optional<QSizeF> laidOutFor;
    std::atomic<int> layouts = 0;

private:
    void layOut(const PlateShape& shape) {
        if (laidOutFor != shape.size) {
            laidOutFor = shape.size;
            ++layouts;
        }
    }
};

// Counts the paints a widget receives.
class Paints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// Bakes held until the test runs and delivers them.
class PlateBakesByHand : public ::testing::Test {
protected:
    struct Held {
        PlateBakes::Work work;
        PlateBakes::Deliver deliver;
    };

    void SetUp() override {
        debugNameplateArts().insert(kBaking, [this] {
            auto plate = std::make_unique<BakingPlate>();
            made.push_back(plate.get());
            return plate;
        });
        PlateBakes::setExecutor([this](PlateBakes::Work work, PlateBakes::Deliver deliver) {
            held.push_back({std::move(work), std::move(deliver)});
        });
    }
    void TearDown() override {
        PlateBakes::setExecutor(nullptr);
        debugNameplateArts().clear();
        PlateImages::clear();
    }

    // A pixel of the plate past its scrim.
    static QRgb middleOf(QWidget& widget) {
        const QImage shot = widget.grab().toImage();
        return shot.pixel(shot.width() * 9 / 10, shot.height() / 2);
    }

    // Objects the registry made for the test plate, in order (the decoration's own first).
    std::vector<BakingPlate*> made;
    std::vector<Held> held;
};

TEST_F(PlateBakesByHand, TheDecorationShowsThePlainPlateUntilItsBakeArrivesAndThenRepaintsWithIt) {
    QWidget window;
    window.resize(260, 80);
    auto* decoration = new NameplateDecoration(new QWidget, kBaking, QMarginsF(), 8.0, true, false, &window);
    decoration->setGeometry(10, 10, 200, 40);
    Paints paints;
    decoration->installEventFilter(&paints);
    QSignalSpy baked(decoration, &NameplateDecoration::baked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(middleOf(*decoration), kCalm);
    EXPECT_EQ(middleOf(*decoration), kCalm);
    ASSERT_EQ(held.size(), 1u) << "one bake for one size, however often it paints";
    EXPECT_TRUE(decoration->waitingForBake());
    ASSERT_EQ(made.size(), 2u);  // the decoration's plate and the fresh one sent to be baked
    EXPECT_EQ(made[0]->layouts + made[1]->layouts, 0) << "nothing laid out on the UI thread";

    const std::shared_ptr<NameplateArt> result = held[0].work();
    EXPECT_EQ(result.get(), made[1]);
    EXPECT_EQ(made[1]->laidOutFor, QSizeF(200, 40));
    EXPECT_EQ(middleOf(*decoration), kCalm) << "baked but not yet delivered";

    const int before = paints.count;
    held[0].deliver(result);
    EXPECT_EQ(baked.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > before; }, 2000)) << "the window repaints it";
    EXPECT_FALSE(decoration->waitingForBake());
    EXPECT_EQ(middleOf(*decoration), kStill);
    EXPECT_EQ(made[1]->layouts, 1) << "the baked plate is drawn, not laid out again";
    EXPECT_EQ(made[0]->layouts, 0);
    EXPECT_EQ(held.size(), 1u);
}

TEST_F(PlateBakesByHand, ANewSizeBakesAgainAndABakeForASizeNoLongerShownIsGivenUp) {
    QWidget window;
    window.resize(300, 80);
    auto* decoration = new NameplateDecoration(new QWidget, kBaking, QMarginsF(), 8.0, true, false, &window);
    decoration->setGeometry(0, 0, 200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    middleOf(*decoration);
    ASSERT_EQ(held.size(), 1u);
    held[0].deliver(held[0].work());
    ASSERT_EQ(middleOf(*decoration), kStill);

    decoration->resize(220, 40);
    EXPECT_EQ(middleOf(*decoration), kCalm) << "plain again until the new size is baked";
    decoration->resize(240, 44);
    middleOf(*decoration);
    ASSERT_EQ(held.size(), 3u);

    // The size it passed through is not shown any more: its bake gives up before it begins.
    EXPECT_EQ(held[1].work(), nullptr);
    held[1].deliver(nullptr);
    EXPECT_EQ(middleOf(*decoration), kCalm);
    const std::shared_ptr<NameplateArt> newest = held[2].work();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(static_cast<BakingPlate*>(newest.get())->laidOutFor, QSizeF(240, 44));
    held[2].deliver(newest);
    EXPECT_EQ(middleOf(*decoration), kStill);
    EXPECT_EQ(held.size(), 3u);

    // A bake of an id since replaced is not drawn: the new id's plate is baked for itself.
    decoration->resize(200, 40);
    middleOf(*decoration);
    ASSERT_EQ(held.size(), 4u);
    debugNameplateArts().insert(QStringLiteral("nameplate.other"),
                                [] { return std::make_unique<BakingPlate>(); });
    decoration->setNameplateId(QStringLiteral("nameplate.other"));
    EXPECT_EQ(held[3].work(), nullptr);
    EXPECT_EQ(middleOf(*decoration), kCalm);
    ASSERT_EQ(held.size(), 5u);
    held[4].deliver(held[4].work());
    EXPECT_EQ(middleOf(*decoration), kStill);
}

TEST_F(PlateBakesByHand, RowsOfOnePlateAndSizeWaitForOneBakeAndTheirWaitersAreTold) {
    QStringList told;
    BakedPlates bakes([&](const QStringList& waiters) { told += waiters; });
    BakingPlate shared;
    PlateBakeInputs inputs;
    inputs.size = QSizeF(260, 24);
    inputs.radius = 12;
    EXPECT_EQ(bakes.plateFor(kBaking, shared, inputs, QStringLiteral("a")), nullptr);
    EXPECT_EQ(bakes.plateFor(kBaking, shared, inputs, QStringLiteral("b")), nullptr);
    EXPECT_EQ(bakes.plateFor(kBaking, shared, inputs, QStringLiteral("a")), nullptr);
    ASSERT_EQ(held.size(), 1u);
    PlateBakeInputs wider = inputs;
    wider.size = QSizeF(300, 24);
    EXPECT_EQ(bakes.plateFor(kBaking, shared, wider, QStringLiteral("c")), nullptr);
    ASSERT_EQ(held.size(), 2u) << "a new size is a bake of its own";
    EXPECT_EQ(bakes.baking(), 2);

    held[0].deliver(held[0].work());
    EXPECT_EQ(told, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    NameplateArt* baked = bakes.plateFor(kBaking, shared, inputs, QStringLiteral("a"));
    ASSERT_NE(baked, nullptr);
    EXPECT_NE(baked, &shared);
    EXPECT_EQ(static_cast<BakingPlate*>(baked)->laidOutFor, QSizeF(260, 24));
    EXPECT_EQ(bakes.baking(), 1);

    // A plate that does not bake on a worker is painted with the shared object at once.
    class Quick final : public NameplateArt {
    public:
        void paintStill(canvas::Canvas&, const PlateShape&) override {}
        bool layered() const override { return false; }
        void paintMoving(canvas::Canvas&, const PlateShape&, double) override {}
        canvas::Color calm() const override { return kCalm; }
        bool isDark() const override { return false; }
        QString cacheKey() const override { return QStringLiteral("Quick"); }
    } quick;
    EXPECT_EQ(bakes.plateFor(QStringLiteral("quick"), quick, inputs), &quick);
    EXPECT_EQ(held.size(), 2u);
}

// Every built-in plate, baked on a thread of its own and then painted on the UI thread, against the
// same plate painted on the UI thread alone (its rasters made there).
class EveryPlateBaked : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        PlateBakes::setExecutor([](PlateBakes::Work work, PlateBakes::Deliver deliver) {
            std::shared_ptr<NameplateArt> baked;
            std::thread([&] { baked = work(); }).join();
            deliver(std::move(baked));
        });
    }
    void TearDown() override {
        PlateBakes::setExecutor(nullptr);
        PlateImages::clear();
    }
};

QImage rowOf(QSizeF size, double ratio, QRgb background, NameplateArt& art, std::optional<double> seconds) {
    return zt::testing::plateRow(size + QSizeF(12, 8), ratio, background, [&](QPainter& painter) {
        NameplateDecoration::paintRowPlate(painter, QRectF(QPointF(6, 4), size), art, seconds,
                                           std::min(12.0, size.height() / 2), true, ratio);
    });
}

TEST_P(EveryPlateBaked, PaintedWithItsBakedObjectItIsThePlatePaintedOnTheUiThread) {
    const QString id = QLatin1String(GetParam());
    const double t = 3.2;
    for (const QSizeF size : {QSizeF(300, 64), QSizeF(260, 24)}) {
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(
                qPrintable(QStringLiteral("%1x%2 @%3").arg(size.width()).arg(size.height()).arg(ratio)));
            PlateImages::clear();
            const std::unique_ptr<NameplateArt> shared = nameplateArtFor(id);
            ASSERT_TRUE(shared);
            ASSERT_TRUE(shared->bakesOnWorker());
            BakedPlates bakes(nullptr);
            PlateBakeInputs inputs;
            inputs.size = size;
            inputs.radius = std::min(12.0, size.height() / 2);
            inputs.pixelRatio = ratio;
            inputs.seconds = t;
            NameplateArt* baked = bakes.plateFor(id, *shared, inputs);
            ASSERT_NE(baked, nullptr);
            ASSERT_NE(baked, shared.get());
            const PlateShape shape{size, inputs.radius, ratio};
            EXPECT_TRUE(PlateImages::contains(shared->layerKey(shape, QStringLiteral("still"), size)))
                << "the still was rasterised by the bake";
            std::vector<QImage> viaBake;
            for (const QRgb background : {0xFFF6F3F9u, 0xFF1C1A22u}) {
                viaBake.push_back(rowOf(size, ratio, background, *baked, std::nullopt));
                viaBake.push_back(rowOf(size, ratio, background, *baked, t));
            }

            PlateImages::clear();
            const std::unique_ptr<NameplateArt> here = nameplateArtFor(id);
            std::vector<QImage> onUiThread;
            for (const QRgb background : {0xFFF6F3F9u, 0xFF1C1A22u}) {
                onUiThread.push_back(rowOf(size, ratio, background, *here, std::nullopt));
                onUiThread.push_back(rowOf(size, ratio, background, *here, t));
            }
            for (size_t i = 0; i < viaBake.size(); ++i) {
                EXPECT_EQ(canvas::testing::maxDifference(viaBake[i], onUiThread[i]), 0)
                    << (i < 2 ? "light" : "dark") << (i % 2 == 0 ? " at rest" : " moving");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlateBakes, EveryPlateBaked, ::testing::ValuesIn(zt::testing::plateIds()),
                         zt::testing::plateTestName);

}  // namespace
}  // namespace zt
