// One settled frame of every registered scene (and the kit's test scene) as the profile effect layer
// paints it on a 340 × 480 card at pixel ratio 2 with a fade of 24, each against a plain fill of the
// same area. First come, for every scene, the hand-offs ("handoff/" + id: what the UI thread does
// for a first paint, making the fresh scene that goes to the bake worker) and the first paints
// ("first/" + id: a fresh scene's first frame with the process-wide caches it builds on emptied, the
// sunbeams' clouds and the dandelion's stamps, which the views now leave to the bake worker), against
// the same fill, in table order. Scene issues rerun it; "ratio=" of the slowest settled frame last.
// The rosefall's frames are read on one core (onOneCore() says why).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/dandelion.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/sunbeams.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/decoration_review.h"

namespace {

using namespace zt::cosmetics;

const QSizeF kCard(340, 480);
constexpr double kRatio = 2;

QImage card() {
    QImage image(int(kCard.width() * kRatio), int(kCard.height() * kRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(0);
    return image;
}

void plainFill(benchmark::State& state) {
    QImage image = card();
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(QRectF(QPointF(0, 0), kCard), QColor::fromRgba(0x80FF8040));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The scenes whose frames are read on one core. The rosefall maps its petals through a perspective
// and QPainter hands those draws to Qt's pool: over every core its first frame read 0.96 to 1.36 ms
// of CPU (and 0.78 to 1.06 ms by the wall clock) where one core does the same in 0.48 to 0.50 ms, the
// pool's hand-offs costing what the idle cores make them (countOnOneCore() says why).
bool onOneCore(const review::ReviewedScene& entry) {
    return entry.id == QStringLiteral("profile.rosefall");
}

void frame(benchmark::State& state, const review::ReviewedScene& entry) {
    std::optional<zt::bench::OnOneCore> oneCore;
    if (onOneCore(entry)) {
        oneCore.emplace();
    }
    QImage image = card();
    auto scene = entry.make();
    review::settleScene([&] {
        zt::canvas::RasterCanvas warm(image);
        review::paintSceneFrame(warm, *scene, kCard, review::kDarkSurface, 24, 1.0);
    });
    int index = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas c(image);
        review::paintSceneFrame(c, *scene, kCard, review::kDarkSurface, 24, 1.0 + index++ / 30.0);
        c.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A fresh scene's first frame with the shared caches emptied before it (the sprites stay ready).
void firstFrame(benchmark::State& state, const review::ReviewedScene& entry) {
    std::optional<zt::bench::OnOneCore> oneCore;
    if (onOneCore(entry)) {
        oneCore.emplace();
    }
    QImage image = card();
    {
        auto warm = entry.make();
        review::settleScene([&] {
            zt::canvas::RasterCanvas c(image);
            review::paintSceneFrame(c, *warm, kCard, review::kDarkSurface, 24, 1.0);
        });
    }
    for (auto _ : state) {
        state.PauseTiming();
        SunbeamsScene::dropClouds();
        SeedStamps::forgetAll();
        auto scene = entry.make();
        image.fill(0);
        state.ResumeTiming();
        zt::canvas::RasterCanvas c(image);
        review::paintSceneFrame(c, *scene, kCard, review::kDarkSurface, 24, 1.0);
        c.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// What the UI thread spends on a scene's first paint: the fresh scene for the worker's bake.
void handOff(benchmark::State& state, const review::ReviewedScene& entry) {
    for (auto _ : state) {
        std::shared_ptr<SceneArt> scene = entry.make();
        benchmark::DoNotOptimize(scene.get());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<review::ReviewedScene> scenes = review::sceneArts();
    scenes.push_back(review::probeScene());
    const std::string fill = "plain_fill/340x480@2";
    benchmark::RegisterBenchmark(fill.c_str(), plainFill)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    std::vector<std::pair<std::string, std::string>> first;
    for (const review::ReviewedScene& entry : scenes) {
        const std::string name = "handoff/" + entry.id.toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [entry](benchmark::State& s) {
            handOff(s, entry);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        first.emplace_back(name, fill);
    }
    for (const review::ReviewedScene& entry : scenes) {
        const std::string name = "first/" + entry.id.toStdString() + "/340x480@2";
        benchmark::RegisterBenchmark(name.c_str(), [entry](benchmark::State& s) {
            firstFrame(s, entry);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        first.emplace_back(name, fill);
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const review::ReviewedScene& entry : scenes) {
        const std::string name = entry.id.toStdString() + "/340x480@2";
        benchmark::RegisterBenchmark(name.c_str(), [entry](benchmark::State& s) {
            frame(s, entry);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        pairs.emplace_back(name, fill);
    }
    zt::bench::timeByCpu();
    return zt::bench::runWithRatiosRankedLast(argc, argv, first, pairs);
}
