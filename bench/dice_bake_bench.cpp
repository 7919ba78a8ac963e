// A cold bake of the default theme's d20 face atlas at tile 384 (the relief labels, each face recorded
// head-on through the material program, rasterised, and the levels halved), against filling an image of
// the same size (1920 × 1536) with 20 drawImage calls of a face-sized sprite. The theme's material is
// made once beforehand: the texture cache keeps materials for the process, so later bakes of a theme
// never make it again.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "bench/bench_support.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "libs/canvas/raster_canvas.h"

namespace {

using namespace zt;

constexpr int kTile = 384;

DiceFaceAtlasKey d20Key(const DiceThemeSpec& theme) {
    return DiceFaceAtlasKey{DiceFaceAtlasKey::themeKeyOf(theme), 20, std::nullopt, kTile};
}

void BM_ColdBake(benchmark::State& state) {
    const DiceThemeSpec theme = resolveDiceTheme(QString());
    QCoro::waitFor(DiceTextureCache::instance().materialMipsFor(theme));
    for (auto _ : state) {
        DiceFaceAtlasCache::instance().resetForTests();
        DiceGlyphCache::instance().resetForTests();
        const auto atlas = QCoro::waitFor(DiceFaceAtlasCache::instance().atlasFor(d20Key(theme), theme));
        benchmark::DoNotOptimize(atlas.get());
    }
    if (!DiceShaderProgram::instance().loaded()) {
        state.SkipWithError("the material program did not load");
    }
}
BENCHMARK(BM_ColdBake)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

// The floor: the same image filled with one sprite per face, each as large as a face's span.
void BM_SpriteFill(benchmark::State& state) {
    const int span = int(0.90625 * kTile);
    QImage sprite(span, span, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(0xFFE8E2D4);
    for (auto _ : state) {
        QImage image(5 * kTile, 4 * kTile, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        canvas::RasterCanvas canvas(image);
        for (int f = 0; f < 20; ++f) {
            canvas.drawImage(
                sprite,
                QPointF((f % 5) * kTile + (kTile - span) / 2.0, (f / 5) * kTile + (kTile - span) / 2.0),
                canvas::Paint());
        }
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SpriteFill)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Read by the CPU time of the whole process: the bake runs on the pool's threads while the UI
    // thread waits, and by the wall clock the same bake read 92 ms in one run and 176 ms in the next
    // on a loaded machine, with the CPU it cost about the same in both.
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_ColdBake", "BM_SpriteFill");
}
