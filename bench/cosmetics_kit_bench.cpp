// The drawing kit's marks, each against a plain QPainter fill of the same 512 × 512 area: 1,000
// glows in one glow batch, 1,000 sparkles in one sparkle batch, a soft line of 500 points and 100
// soft rings. Prints one ratio per mark and the soft rings' "ratio=" last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_line.h"
#include "core/cosmetics/soft_ring.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace {

using namespace zt::cosmetics;
using zt::canvas::RasterCanvas;

constexpr int kSide = 512;

// Opaque ground, made once per benchmark. The timed loops don't clear it, so marks pile up from
// one iteration to the next and no clearing cost enters the figures.
QImage surface() {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF14161F);
    return image;
}

// Uses two seeds, seed for x and seed + 1 for y, so a caller's other hashes must skip both: the
// glows take spots from 1 and 2, then sizes from 3. The margin of 16 exceeds the largest glow
// radius, 12.
QPointF spot(int i, int seed) {
    return {hashRange(i, seed, 16, kSide - 16), hashRange(i, seed + 1, 16, kSide - 16)};
}

void BM_PlainFill(benchmark::State& state) {
    QImage image = surface();
    for (auto _ : state) {
        QPainter p(&image);
        // Half-transparent, so the floor pays for blending every pixel rather than for a plain
        // overwrite.
        p.fillRect(QRect(0, 0, kSide, kSide), QColor::fromRgba(0x80FF8040));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
// Process CPU time counts the work of all threads, not just the one running the loop.
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_Glows1000(benchmark::State& state) {
    QImage image = surface();
    const GlowRamp ramp({0x00FF6A14, 0xFFFFAE48, 0xFFFFFBF2});
    GlowBatch batch(ramp);
    {
        RasterCanvas warm(image);
        // Nothing is added or flushed here; the scope then closes this canvas before the timed
        // ones open on the same image.
        batch.begin(warm, lightPaint());  // asks for the sprite
    }
    // Must come after the request above and before the loop, or the first iterations would be
    // timed without the sprite.
    review::drainSprites();
    for (auto _ : state) {
        RasterCanvas canvas(image);
        batch.begin(canvas, lightPaint());
        for (int i = 0; i < 1000; ++i) {
            batch.add(spot(i, 1), hashRange(i, 3, 3, 12), hash01(i, 4), 0.8);
        }
        batch.flush();
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Glows1000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_Sparkles1000(benchmark::State& state) {
    QImage image = surface();
    SparkleBatch batch;
    for (auto _ : state) {
        RasterCanvas canvas(image);
        for (int i = 0; i < 1000; ++i) {
            batch.add(spot(i, 5), hashRange(i, 7, 0, 1.5), hashRange(i, 8, 2, 9), 0xFFFFFFFF, 0.5);
        }
        // The canvas is handed over here, whereas the glow batch gets it in begin.
        batch.flush(canvas);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Sparkles1000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_SoftLine500(benchmark::State& state) {
    QImage image = surface();
    SoftLine line;
    std::vector<QPointF> points;
    for (int i = 0; i < 500; ++i) {
        // Six turns outward from radius 40: point 250 has angle 6π and radius 140, so it lies at
        // (396, 256). The last radius is 239.6, which keeps the spiral inside the 512 square.
        const double a = 12 * M_PI * i / 500;
        points.push_back(QPointF(256, 256) + QPointF(std::cos(a), std::sin(a)) * (40 + 200.0 * i / 500));
    }
    zt::canvas::Paint paint = fillPaint();
    SoftLine::Options options;
    options.capped = true;
    for (auto _ : state) {
        RasterCanvas canvas(image);
        // Dividing by 499, the last index, makes bump run over exactly 0 to 1 along the line.
        line.draw(
            canvas, paint, points, 500, 0xFFFF2BD6, [](int i) { return 1.5 + 2 * bump(i / 499.0); }, 1.5,
            options);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SoftLine500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_SoftRings100(benchmark::State& state) {
    QImage image = surface();
    for (auto _ : state) {
        RasterCanvas canvas(image);
        for (int i = 0; i < 100; ++i) {
            // Ten geometries, as borders of a few avatar sizes would ask for.
            const double r = 20 + 6 * (i % 10);
            // Radii run from 20 to 74 in steps of 6, so i = 13 gives 38; larger rings may cross
            // the image's edge.
            SoftRing::draw(canvas, spot(i, 9), zt::canvas::Color(0xFFFFB449).withOpacity(0.6), r, 4, 2);
        }
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SoftRings100)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::timeByCpu();
    // The BENCHMARK macros registered everything before main; these strings must match the
    // function names given there.
    return zt::bench::runWithRatios(argc, argv,
                                    {{"BM_Glows1000", "BM_PlainFill"},
                                     {"BM_Sparkles1000", "BM_PlainFill"},
                                     {"BM_SoftLine500", "BM_PlainFill"},
                                     {"BM_SoftRings100", "BM_PlainFill"}});
}
