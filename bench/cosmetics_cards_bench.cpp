// Card frames. For every registered frame, one animated frame of both passes round a 340 × 480
// profile card (with its avatar and three actions kept clear) at pixel ratio 2, after the first paint
// has laid the frame out and baked its still layers, against a plain QPainter fill of the 360 × 500
// pass area. First come the hand-offs ("handoff/" + id: what the UI thread does before a first paint,
// making the fresh frame that goes to the worker) and the first paints ("first/" + id: a new frame laid
// out, baked and drawn once, bake included, which the view now leaves to a worker) against the same
// fill, in table order; then the animated frames from the fastest to the slowest, so "ratio=" of the
// slowest animated frame is last. Every card frame issue reruns it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/card_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace {

using namespace zt;
using namespace zt::cosmetics;

constexpr double kRatio = 2;
const QSizeF kCard(340, 480);

QImage passImage() {
    QImage image(int(std::ceil((kCard.width() + 20) * kRatio)),
                 int(std::ceil((kCard.height() + 20) * kRatio)), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

void plainFill(benchmark::State& state) {
    QImage image = passImage();
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromRgba(0x80FF8040));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void paintOnce(QImage& image, CardArt& art, const KeepClear& keepClear, double t) {
    canvas::RasterCanvas canvas(image);
    canvas.scale(kRatio);
    review::paintCard(canvas, art, QRectF(QPointF(10, 10), kCard), QColor(0xFFFBFE), keepClear, t);
    canvas.end();
}

void frame(benchmark::State& state, const review::ReviewedCard& entry) {
    QImage image = passImage();
    const KeepClear keepClear = review::profileKeepClear(kCard.width());
    auto art = entry.make();
    paintOnce(image, *art, keepClear, 0);
    review::drainSprites();
    int step = 0;
    for (auto _ : state) {
        image.fill(0);
        paintOnce(image, *art, keepClear, 1.0 + step++ / 30.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A fresh frame's first paint, with the sprites it draws from ready, as they are for every card after
// the first (they are the process's, made once on a worker and kept): one paint and the sprites it
// asked for before the timing. Without it the repetitions that came before the sprites were ready
// drew their glows the slow way and read three or four times the rest.
void firstPaint(benchmark::State& state, const review::ReviewedCard& entry) {
    QImage image = passImage();
    const KeepClear keepClear = review::profileKeepClear(kCard.width());
    {
        auto warm = entry.make();
        paintOnce(image, *warm, keepClear, 1.0);
        review::drainSprites();
    }
    for (auto _ : state) {
        image.fill(0);
        auto art = entry.make();
        paintOnce(image, *art, keepClear, 1.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// What the UI thread spends on a frame's first paint: the fresh frame for the worker's bake.
void handOff(benchmark::State& state, const review::ReviewedCard& entry) {
    for (auto _ : state) {
        auto art = entry.make();
        benchmark::DoNotOptimize(art.get());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string fill = "plain_fill/360x500@2";
    benchmark::RegisterBenchmark(fill.c_str(), plainFill)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    std::vector<std::pair<std::string, std::string>> firsts, pairs;
    for (const review::ReviewedCard& entry : review::cardArts()) {
        const std::string handoff = "handoff/" + entry.id.toStdString();
        benchmark::RegisterBenchmark(handoff.c_str(), [entry](benchmark::State& s) {
            handOff(s, entry);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        firsts.emplace_back(handoff, fill);
    }
    for (const review::ReviewedCard& entry : review::cardArts()) {
        const std::string first = "first/" + entry.id.toStdString() + "/340x480@2";
        benchmark::RegisterBenchmark(first.c_str(), [entry](benchmark::State& s) {
            firstPaint(s, entry);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        firsts.emplace_back(first, fill);
    }
    for (const review::ReviewedCard& entry : review::cardArts()) {
        const std::string name = entry.id.toStdString() + "/340x480@2";
        benchmark::RegisterBenchmark(name.c_str(), [entry](benchmark::State& s) {
            frame(s, entry);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        pairs.emplace_back(name, fill);
    }
    zt::bench::timeByCpu();
    return zt::bench::runWithRatiosRankedLast(argc, argv, firsts, pairs);
}
